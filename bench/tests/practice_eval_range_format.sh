#!/usr/bin/env bash
# practice_eval range's output is what range checks parse: 220 Hz every 10 ms from 0.00 to
# 1.00 s, then an unvoiced frame. The note counts at 1.0 s (57 as both ends, too narrow to be
# valid); the first frame entry starts the run.
set -euo pipefail
exe=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
for k in $(seq 0 100); do printf '%d.%02d 220\n' $((k / 100)) $((k % 100)); done >"$dir/frames.txt"
printf '1.01 -\n' >>"$dir/frames.txt"
out=$("$exe" range "$dir/frames.txt")
pattern='^\{"lowest":57,"highest":57,"valid":false,"voice_type":null,"frames":\[\{"time_s":0\.0,"in_run":true,"run_mean":57,"misses":0\},.*\{"time_s":1\.01,"in_run":true,"run_mean":57,"misses":1\}\]\}$'
if ! [[ $out =~ $pattern ]]; then
  echo "practice_eval range output differs: $out" >&2
  exit 1
fi
# Usage and input errors.
set +e
"$exe" range 2>/dev/null; [ $? -eq 2 ] || { echo "missing file: exit 2 expected" >&2; exit 1; }
"$exe" range "$dir/none.txt" 2>/dev/null; [ $? -eq 1 ] || { echo "unreadable file: exit 1 expected" >&2; exit 1; }
printf '0.0 220\nabc\n' >"$dir/bad.txt"
err=$("$exe" range "$dir/bad.txt" 2>&1 >/dev/null); rc=$?
[ $rc -eq 1 ] && [[ $err == "practice_eval: line 2:"* ]] || { echo "malformed line: exit 1 with line 2 expected: $err" >&2; exit 1; }
exit 0
