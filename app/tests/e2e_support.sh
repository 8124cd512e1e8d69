# Sourced by the end-to-end scripts: a work folder removed on exit, failure counting, and a
# virtual X server of the script's own, so the checks do not depend on the caller's display.
# Sanitizer builds: the window system's and GL driver's libraries keep allocations to the end
# of the process (some from unloaded modules, so they cannot be told apart); leaks are checked
# by the unit tests, not here.
work=$(mktemp -d)
san="ASAN_OPTIONS=detect_leaks=0"
xvfb_pid=
failures=0
# A script that starts more defines on_cleanup to stop it.
e2e_cleanup() {
  if declare -F on_cleanup >/dev/null; then on_cleanup; fi
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap e2e_cleanup EXIT
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
count_in() {
  local c
  c=$(grep -cF -- "$2" "$1" 2>/dev/null)
  echo "${c:-0}"
}
# Starts the X server and sets $display.
start_xvfb() {
  exec 3>"$work/display"
  Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
  [ -s "$work/display" ] || { echo "Xvfb did not start" >&2; exit 1; }
  display=":$(head -n1 "$work/display")"
}
