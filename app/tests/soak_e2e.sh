#!/usr/bin/env bash
# End-to-end checks of the unattended soak run under a virtual X server, on SDL's soundless
# audio drivers: a one-minute pass, an output that fails, no audio device, a window closed
# early and minutes out of range. Prints the pass run's frame and CPU figures.
# Usage: soak_e2e.sh <path to tarlumen>
set -u
bin=$1
source "$(dirname "$0")/e2e_support.sh"
pass_pid=
on_cleanup() { [ -n "$pass_pid" ] && kill -KILL "$pass_pid" 2>/dev/null; }

start_xvfb

# soak NAME SECONDS [VAR=value ...] -- args...: runs in the background with its own data
# folder $work/NAME; after SECONDS it gets SIGTERM. The exit code lands in $work/NAME.rc.
soak() {
  local name=$1 limit=$2 vars=()
  shift 2
  while [ "$1" != "--" ]; do vars+=("$1"); shift; done
  shift
  ( env -i PATH="$PATH" "$san" HOME="$work/home" DISPLAY="$display" LIBGL_ALWAYS_SOFTWARE=1 LOG_LEVEL=debug \
      "${vars[@]}" timeout --preserve-status -k 10 "$limit" "$bin" --data-dir "$work/$name" "$@" >"$work/$name.out" 2>"$work/$name.err"
    echo $? >"$work/$name.rc" ) &
}
rc_of() { cat "$work/$1.rc" 2>/dev/null; }
log_of() { echo "$work/$1/logs/tarlumen.log"; }

# The soak run's records in order; fails when one is missing or out of order.
in_order() {
  local log=$1 what=$2 last=0 n
  shift 2
  for pattern in "$@"; do
    n=$(grep -nE -- "$pattern" "$log" | head -n1 | cut -d: -f1)
    if [ -z "$n" ]; then fail "$what: /$pattern/ missing"; return; fi
    [ "$n" -gt "$last" ] || fail "$what: /$pattern/ out of order"
    last=$n
  done
}
result_of() { grep -F "tarlumen_app::soak: soak result" "$(log_of "$1")" | head -n1; }

# --- one minute on the dummy driver: a pass (in the background while the rest runs)
soak pass 150 SDL_AUDIODRIVER=dummy -- --soak 1
pass_pid=$!

# --- the disk driver writing to a full device: the output fails, the run fails in seconds
soak full 60 SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILEIN=/dev/zero SDL_DISKAUDIOFILE=/dev/full -- --soak 1
full_pid=$!
# --- no audio device at all
soak none 60 SDL_AUDIODRIVER=tarlumen-none -- --soak 1
none_pid=$!
wait "$full_pid" "$none_pid"
[ "$(rc_of full)" = 1 ] || fail "full output: exit code $(rc_of full)"
case "$(result_of full)" in
  *'result=fail reason="audio stream failed"'*) ;;
  *) fail "full output: $(result_of full)" ;;
esac
[ "$(rc_of none)" = 1 ] || fail "no device: exit code $(rc_of none)"
case "$(result_of none)" in
  *'result=fail reason="audio output is not available"'*) ;;
  *) fail "no device: $(result_of none)" ;;
esac

# --- SIGTERM while the run is on (the run starts about 2.5 s after the program)
soak term 8 SDL_AUDIODRIVER=dummy -- --soak 5
wait $!
[ "$(count_in "$(log_of term)" "soak started")" = 1 ] || fail "SIGTERM run: the soak did not start"
[ "$(rc_of term)" = 1 ] || fail "SIGTERM run: exit code $(rc_of term)"
case "$(result_of term)" in
  *'result=fail reason="window closed before the run ended"'*) ;;
  *) fail "SIGTERM run: $(result_of term)" ;;
esac

# --- minutes out of range are a command-line error
for minutes in 0 1441; do
  env -i PATH="$PATH" "$san" HOME="$work/home" "$bin" --data-dir "$work/range" --soak "$minutes" >/dev/null 2>&1
  rc=$?
  [ "$rc" = 2 ] || fail "--soak $minutes: exit code $rc"
done

# --- the pass run's verdict
wait "$pass_pid"
pass_pid=
log=$(log_of pass)
[ "$(rc_of pass)" = 0 ] || fail "pass run: exit code $(rc_of pass) ($(result_of pass))"
in_order "$log" "pass run" "soak: soak requested minutes=1" "soak: soak started" "soak: soak minute=1 " "soak: soak result result=pass reason=\"no dropouts\" elapsed_s=6[01] "
# The first session is loaded before the run counts as started.
in_order "$log" "pass run start" "soak: soak requested minutes=1" "soak: soak session loading" "soak: soak started"
[ "$(count_in "$log" "tarlumen_app::soak: soak minute=")" = 1 ] || fail "pass run: not one minute record"
record=$(grep -F "tarlumen_app::soak: soak minute=" "$log" | head -n1)
for field in frame_p99_ms fps cpu_percent; do
  value=$(echo "$record" | grep -oE " $field=[0-9.e+-]+" | cut -d= -f2)
  [ -n "$value" ] || fail "pass run: $field missing in the minute record"
  echo "soak minute 1: $field=$value"
done

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "all soak checks passed"
