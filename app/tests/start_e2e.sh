#!/usr/bin/env bash
# End-to-end checks of program start, run against the built executable:
# exit codes and texts, where the data folder goes, and the log file's life.
# Usage: start_e2e.sh <path to tarlumen>
set -u
bin=$1
work=$(mktemp -d)
# Sanitizer builds: the window system's and GL driver's libraries keep allocations to the end
# of the process (some from unloaded modules, so they cannot be told apart); leaks are checked
# by the unit tests, not here.
san="ASAN_OPTIONS=detect_leaks=0"
trap 'rm -rf "$work"' EXIT
failures=0

fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# run [VAR=value ...] -- args...: a clean environment; sets $rc, $out, $err.
run() {
  local vars=()
  while [ "$1" != "--" ]; do vars+=("$1"); shift; done
  shift
  # Windowed runs draw into SDL's offscreen window and close after their first frame.
  env -i PATH="$PATH" "$san" SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy LIBGL_ALWAYS_SOFTWARE=1 "${vars[@]}" "$bin" "$@" \
    >"$work/out" 2>"$work/err"
  rc=$?
  out=$(cat "$work/out"; echo .); out=${out%.}
  err=$(cat "$work/err"; echo .); err=${err%.}
}

expect_rc() { [ "$rc" = "$1" ] || fail "$2: exit code $rc, expected $1 (stderr: $err)"; }
expect_eq() { [ "$1" = "$2" ] || fail "$3: got [$1], expected [$2]"; }
contains() { case "$1" in *"$2"*) return 0 ;; *) return 1 ;; esac; }
count_in() { grep -cF -- "$2" "$1" 2>/dev/null || true; }

usage=$(cat <<'USAGE'
Usage: tarlumen [OPTIONS]

Options:
  --data-dir <path>           keep the database, settings and logs in <path>
  --console-tuner             print the detected pitch in the terminal, no window
  --perf                      show the performance overlay (toggle with F3)
  --soak <minutes>            run a synthetic exercise unattended, exit 0 if no dropouts
  --sync-test                 play a click at the song start and at every note start
  --exit-after-first-frame    close the window after the first frame (startup timing)
  --screenshot <screen> <file.png>
                              open the screen, save its picture and exit; screens:
                              wizard, main_menu, library, pre_start, game, results,
                              exercises, tuner, range_test, progress, settings, profiles
  --theme <name>              dark, light or high_contrast for this run only
  --ui-scale <factor>         interface scale from 1.0 to 2.0 for this run only
  --window <width>x<height>   window size at startup, from 960x540
  -V, --version               print the version
  -h, --help                  print this help
USAGE
)
nl=$'\n'

# --- version and help: standard output, exit 0, nothing created
for flag in -V --version; do
  run HOME="$work/h" -- "$flag"
  expect_rc 0 "$flag"
  expect_eq "$out" "tarlumen 0.1.5$nl" "$flag output"
  expect_eq "$err" "" "$flag stderr"
done
for flag in -h --help; do
  run HOME="$work/h" -- "$flag"
  expect_rc 0 "$flag"
  expect_eq "$out" "$usage$nl" "$flag output"
done
[ ! -e "$work/h" ] || fail "--help or --version created the data folder"
run -- --version
expect_rc 0 "--version without HOME"
env -i PATH="$PATH" "$bin" --version >/dev/full 2>"$work/err"
rc=$?
expect_rc 1 "--version into a full device"
contains "$(cat "$work/err")" "tarlumen: cannot write to standard output" || fail "full device message"

# --- command-line errors: message and usage on stderr, exit 2, no folder
run HOME="$work/h" -- --data-dir "$work/cli-error" --bogus --help
expect_rc 2 "--bogus"
expect_eq "$err" "tarlumen: unknown argument: --bogus (run with --help to list the arguments)$nl$usage$nl" "--bogus stderr"
expect_eq "$out" "" "--bogus stdout"
[ ! -e "$work/cli-error" ] && [ ! -e "$work/h" ] || fail "a command-line error created a folder"

check_error() {
  local message=$1
  shift
  run HOME="$work/h" -- "$@"
  expect_rc 2 "$*"
  expect_eq "${err%%$nl*}" "tarlumen: $message" "$*"
}
check_error "--screenshot cannot be combined with --soak" --help --soak 5 --screenshot game shot.png
check_error "--soak needs a number of minutes from 1 to 1440" --soak -5
check_error "--soak needs a number of minutes from 1 to 1440" --soak " 5"
check_error "--ui-scale needs a number from 1.0 to 2.0" --ui-scale NaN
check_error "--window needs a size from 960x540 to 7680x4320, for example 1280x720" --window 959x540
check_error "--theme needs one of: dark, light, high_contrast" --theme Dark
check_error "--screenshot needs a path to a .png file" --screenshot game shot.jpg
check_error "--screenshot needs a screen name: wizard, main_menu, library, pre_start, game, results, exercises, tuner, range_test, progress, settings, profiles" --screenshot Game x.png
check_error "--data-dir needs a path" --data-dir
check_error "unknown argument: --window=1280x720 (run with --help to list the arguments)" --window=1280x720
check_error "unknown argument: caf"$'\xef\xbf\xbd'" (run with --help to list the arguments)" "caf"$'\xe9'

# --- a plain run: data folder, log file, "app starting"
d="$work/d"
run HOME="$work/h" -- --data-dir "$d" --window 7680x4320 --ui-scale 1e0 --theme light --exit-after-first-frame
expect_rc 0 "plain run"
[ -d "$d/songs" ] && [ -d "$d/logs" ] || fail "songs or logs folder missing"
[ -f "$d/tarlumen.db" ] || fail "tarlumen.db not created"
log="$d/logs/tarlumen.log"
[ "$(count_in "$log" " INFO tarlumen: app starting version=0.1.5 os=linux")" = 1 ] || fail "app starting not logged once: $(cat "$log")"
contains "$err" "INFO tarlumen: app starting" || fail "app starting not on stderr"
grep -qE '^[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{6}Z  INFO tarlumen: app starting' "$log" ||
  fail "log line format: $(cat "$log")"
run HOME="$work/h" -- --data-dir "$d" --exit-after-first-frame
[ "$(count_in "$log" "app starting")" = 2 ] || fail "second run did not append"
# A soak run that the window's closing cuts short fails.
run HOME="$work/h" -- --data-dir "$d" --soak 1440 --exit-after-first-frame
expect_rc 1 "soak cut short"
contains "$err" 'reason="window closed before the run ended"' || fail "soak cut short: $err"

# --- where the data folder goes
run TARLUMEN_DATA_DIR="$work/env" HOME="$work/h" -- --data-dir "$work/cli" --exit-after-first-frame
expect_rc 0 "--data-dir with the variable"
[ -d "$work/cli/logs" ] && [ ! -e "$work/env" ] || fail "--data-dir must win over TARLUMEN_DATA_DIR"
run TARLUMEN_DATA_DIR="$work/env" HOME="$work/h" -- --exit-after-first-frame
[ -d "$work/env/logs" ] && [ ! -e "$work/h" ] || fail "TARLUMEN_DATA_DIR not used"
run TARLUMEN_DATA_DIR= HOME="$work/h" -- --exit-after-first-frame
expect_rc 0 "empty TARLUMEN_DATA_DIR"
[ -f "$work/h/.local/share/Tarlumen/data/logs/tarlumen.log" ] || fail "empty TARLUMEN_DATA_DIR must mean the user folder"
run XDG_DATA_HOME="$work/xdg" HOME="$work/h2" -- --exit-after-first-frame
[ -d "$work/xdg/Tarlumen/data/songs" ] && [ ! -e "$work/h2" ] || fail "XDG_DATA_HOME not used"
run XDG_DATA_HOME=relative HOME="$work/h3" -- --exit-after-first-frame
[ -d "$work/h3/.local/share/Tarlumen/data" ] || fail "relative XDG_DATA_HOME must be ignored"
run --
expect_rc 1 "no HOME"
expect_eq "$err" "tarlumen: cannot determine the application data directory$nl" "no HOME stderr"

# --- a folder that cannot be created
mkdir -p "$work/blocked"
: >"$work/blocked/songs"
run HOME="$work/h" -- --data-dir "$work/blocked"
expect_rc 1 "songs blocked"
contains "$err" "tarlumen: cannot create directory $work/blocked/songs: " || fail "songs blocked message: $err"
[ "$(printf '%s' "$err" | wc -l)" = 1 ] || fail "songs blocked: not one line on stderr: $err"
[ ! -e "$work/blocked/logs" ] || fail "logs created after songs failed"

# --- the log file: appended up to 5 MiB, emptied above
for size in 5242880 5242881; do
  t="$work/size-$size"
  mkdir -p "$t/logs"
  head -c "$size" /dev/zero >"$t/logs/tarlumen.log"
  run HOME="$work/h" -- --data-dir "$t" --exit-after-first-frame
  after=$(stat -c %s "$t/logs/tarlumen.log")
  if [ "$size" = 5242880 ]; then
    [ "$after" -gt 5242880 ] || fail "a log of exactly 5 MiB must be appended to (size $after)"
  else
    [ "$after" -lt 65536 ] || fail "a log above 5 MiB must be emptied (size $after)"
    [ "$(count_in "$t/logs/tarlumen.log" "app starting")" = 1 ] || fail "emptied log lacks the new line"
  fi
done

# --- LOG_LEVEL
l="$work/levels"
run LOG_LEVEL=verbose HOME="$work/h" -- --data-dir "$l" --exit-after-first-frame
warning="WARN tarlumen_app::logging: LOG_LEVEL is not one of error, warn, info, debug, trace; using info"
[ "$(printf '%s' "$err" | grep -cF -- "$warning")" = 1 ] || fail "unknown LOG_LEVEL warning not once on stderr: $err"
[ "$(count_in "$l/logs/tarlumen.log" "$warning")" = 1 ] || fail "unknown LOG_LEVEL warning not once in the file"
[ "$(count_in "$l/logs/tarlumen.log" "app starting")" = 1 ] || fail "LOG_LEVEL=verbose must log at info"
for value in " Debug " "" "INFO"; do
  run LOG_LEVEL="$value" HOME="$work/h" -- --data-dir "$l" --exit-after-first-frame
  contains "$err" "LOG_LEVEL is not one of" && fail "LOG_LEVEL=[$value] must not warn"
  contains "$err" "app starting" || fail "LOG_LEVEL=[$value] must log info"
done
run LOG_LEVEL=error HOME="$work/h" -- --data-dir "$work/quiet" --exit-after-first-frame
expect_eq "$err" "" "LOG_LEVEL=error stderr"
[ -f "$work/quiet/logs/tarlumen.log" ] && [ ! -s "$work/quiet/logs/tarlumen.log" ] || fail "LOG_LEVEL=error must write nothing"

# --- a log file that cannot be opened: stderr only, with the kind of the error
mkdir -p "$work/nolog/logs/tarlumen.log"
run HOME="$work/h" -- --data-dir "$work/nolog" --exit-after-first-frame
expect_rc 0 "unopenable log file"
contains "$err" "WARN tarlumen_app::logging: cannot open the log file, logging to stderr only kind=IsADirectory" ||
  fail "log file warning: $err"
contains "$err" "app starting" || fail "logging must go on on stderr"

# --- console tuner: data folder and logging, but no database (no audio device, so it ends at once)
c="$work/tuner"
run HOME="$work/h" SDL_AUDIODRIVER=tarlumen-none -- --help --console-tuner --data-dir "$c"
[ "$rc" != 2 ] || fail "console tuner run: a command-line error"
[ -d "$c/songs" ] && [ ! -e "$c/tarlumen.db" ] || fail "console tuner must create the folder and open no database"
[ "$(count_in "$c/logs/tarlumen.log" "app starting")" = 1 ] || fail "console tuner must start logging"
if [ "$rc" = 1 ]; then
  [ "$(count_in "$c/logs/tarlumen.log" "ERROR tarlumen: startup failed error=")" = 1 ] || fail "startup failed not logged"
  contains "$err" "${nl}tarlumen: " || fail "startup failure not printed"
fi

# --- a full disk: a database made while there was room no longer opens, and the message says
# why. A 1 MiB file system of its own, mounted in a private mount namespace that ends with it.
if unshare --mount --propagation private true 2>/dev/null; then
  ns=(unshare --mount --propagation private)
elif unshare --map-root-user --mount true 2>/dev/null; then
  ns=(unshare --map-root-user --mount)
else
  ns=()
fi
if [ "${#ns[@]}" -gt 0 ]; then
  full="$work/full"
  mkdir -p "$full"
  env -i PATH="$PATH" "$san" SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy LIBGL_ALWAYS_SOFTWARE=1 HOME="$work/h" \
    "${ns[@]}" bash -c '
      mount -t tmpfs -o size=1m tmpfs "$1" || exit 77
      "$2" --data-dir "$1/d" --exit-after-first-frame >/dev/null 2>&1 || exit 78
      head -c 2m /dev/zero >"$1/fill" 2>/dev/null
      "$2" --data-dir "$1/d" --exit-after-first-frame >/dev/null 2>"$3"
      echo $? >"$4"' _ "$full" "$bin" "$work/full-err" "$work/full-rc"
  case $? in
    77) echo "skipped the full-disk check: no tmpfs can be mounted here" ;;
    78) fail "full disk: the first run with room failed" ;;
    *)
      [ "$(cat "$work/full-rc")" = 1 ] || fail "full disk: exit code $(cat "$work/full-rc")"
      grep -qx 'tarlumen: cannot open the database: database error: the disk is full' "$work/full-err" ||
        fail "full disk: $(cat "$work/full-err")"
      ;;
  esac
else
  echo "skipped the full-disk check: no private mount namespace here"
fi

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "all start-up checks passed"
