#!/usr/bin/env bash
# The seed tool's command line: --help prints the usage and creates nothing, an option in the
# data folder's place is refused with exit code 2, and a plain folder is still seeded.
# Usage: seed_data_e2e.sh <path to seed_data>
set -u
source "$(dirname "$0")/e2e_support.sh"
seed=$1
cd "$work" || exit 1

for help in --help -h; do
  out=$(env $san "$seed" "$help" 2>"$work/err"); code=$?
  [ "$code" -eq 0 ] || fail "$help: exit $code"
  [[ "$out" == usage:\ seed_data\ DATA_DIR* ]] || fail "$help: no usage on stdout: $out"
  [ -e "$work/$help" ] && fail "$help: created a folder named $help"
  [ -s "$work/err" ] && fail "$help: wrote to stderr"
done
env $san "$seed" "$work/data" --help >/dev/null || fail "--help after the folder: not 0"
[ -e "$work/data" ] && fail "--help after the folder: created it"

env $san "$seed" --bogus 2>"$work/err"; code=$?
[ "$code" -eq 2 ] || fail "--bogus: exit $code, not 2"
grep -q "^seed_data: unknown option --bogus$" "$work/err" || fail "--bogus: $(cat "$work/err")"
[ -e "$work/--bogus" ] && fail "--bogus: created a folder"
env $san "$seed" "$work/data" --bogus 2>/dev/null; code=$?
[ "$code" -eq 2 ] || fail "an unknown option after the folder: exit $code, not 2"
env $san "$seed" 2>"$work/err"; code=$?
[ "$code" -eq 2 ] && grep -q "a data folder is needed" "$work/err" || fail "no folder: exit $code"

env $san "$seed" "$work/data" --no-songs >/dev/null 2>&1 || fail "a plain folder is not seeded"
[ -f "$work/data/tarlumen.db" ] || fail "no database in the seeded folder"
report=$(env $san "$seed" "$work/data" --report)
[[ "$report" == *'"profiles": 1'* ]] || fail "report: $report"

[ "$failures" -eq 0 ] || exit 1
echo "seed_data command line: all checks passed"
