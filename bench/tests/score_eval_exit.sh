#!/usr/bin/env bash
# score_eval's exit status and error line: score_eval_exit.sh EXE STATUS ARGS...
# The run must end with STATUS, print nothing on stdout and start stderr with "score_eval: ".
set -uo pipefail
exe=$1
want=$2
shift 2
err=$(mktemp)
trap 'rm -f "$err"' EXIT
out=$("$exe" "$@" 2>"$err")
status=$?
if [ "$status" -ne "$want" ]; then echo "exit status $status, expected $want" >&2; exit 1; fi
if [ -n "$out" ]; then echo "unexpected output: $out" >&2; exit 1; fi
if ! head -n 1 "$err" | grep -q '^score_eval: '; then echo "no error line: $(cat "$err")" >&2; exit 1; fi
cat "$err"
