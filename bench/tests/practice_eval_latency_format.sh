#!/usr/bin/env bash
# practice_eval latency's output is what latency checks parse: the whole stdout must equal the
# fixed text below, byte for byte.
set -euo pipefail
exe=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "$1" >&2; exit 1; }
check() {  # name expected actual
  [ "$2" = "$3" ] || { printf '%s differs\n expected %s\n actual   %s\n' "$1" "$2" "$3" >&2; exit 1; }
}

# A clap 120 ms after every scored click, plus count-in claps, non-finite lines and a late one.
{
  printf '1.22\n2.42\nnan\ninf\n-inf\n\n'
  for k in $(seq 4 15); do awk -v k="$k" 'BEGIN { printf "%.3f\n", 0.5 + 0.6 * k + 0.12 }'; done
  printf '10.31\n'
} >"$dir/good.txt"
check done '{"state":"done","offset_ms":120,"spread_ms":0,"matched":12,"error":null,"status_text":"Latency 120 ms, spread 0 ms, matched 12 of 12"}' \
  "$("$exe" latency "$dir/good.txt")"
check rate '{"state":"done","offset_ms":120,"spread_ms":0,"matched":12,"error":null,"status_text":"Latency 120 ms, spread 0 ms, matched 12 of 12"}' \
  "$("$exe" latency "$dir/good.txt" --rate 44100)"

head -n 11 "$dir/good.txt" >"$dir/five.txt"
check five '{"state":"failed","offset_ms":null,"spread_ms":null,"matched":5,"error":"only 5 of 8 beats were matched","status_text":"Not enough claps were heard. Clap louder and closer to the microphone, on every click"}' \
  "$("$exe" latency "$dir/five.txt")"

# Bad input: exit 2 for the command line, 1 for the file.
set +e
"$exe" latency "$dir/good.txt" --rate 7999 2>"$dir/err"; [ $? -eq 2 ] || fail "rate below the range"
grep -q '^practice_eval: ' "$dir/err" || fail "no practice_eval: prefix"
"$exe" latency 2>/dev/null; [ $? -eq 2 ] || fail "missing file"
"$exe" latency "$dir/missing.txt" 2>/dev/null; [ $? -eq 1 ] || fail "unreadable file"
printf '2.9\nabc\n' >"$dir/bad.txt"
"$exe" latency "$dir/bad.txt" 2>"$dir/err"; [ $? -eq 1 ] || fail "bad line"
grep -q "bad.txt:2: not an onset time" "$dir/err" || fail "bad line message"
exit 0
