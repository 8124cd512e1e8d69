#!/usr/bin/env bash
# End-to-end checks of the windowed program under a virtual X server: a run that closes after
# its first frame, start-up failures (data folder, newer database, no display) and SIGTERM,
# SIGHUP and SIGQUIT.
# Usage: app_e2e.sh <path to tarlumen>
set -u
bin=$1
source "$(dirname "$0")/e2e_support.sh"

start_xvfb

# run [VAR=value ...] -- args...: sets $rc and $err.
run() {
  local vars=()
  while [ "$1" != "--" ]; do vars+=("$1"); shift; done
  shift
  env -i PATH="$PATH" "$san" HOME="$work/home" SDL_AUDIODRIVER=dummy LIBGL_ALWAYS_SOFTWARE=1 "${vars[@]}" "$bin" "$@" \
    >"$work/out" 2>"$work/err"
  rc=$?
  err=$(cat "$work/err")
}

# Line numbers of the messages in the log, in the order asked; fails when one is missing or
# they are out of order.
in_order() {
  local log=$1 what=$2 last=0 n
  shift 2
  for message in "$@"; do
    n=$(grep -nF -- "$message" "$log" | head -n1 | cut -d: -f1)
    if [ -z "$n" ]; then fail "$what: \"$message\" missing"; return; fi
    [ "$n" -gt "$last" ] || fail "$what: \"$message\" out of order"
    last=$n
  done
}

# --- a run that closes after its first frame
d="$work/d"
run DISPLAY="$display" -- --data-dir "$d" --exit-after-first-frame
[ "$rc" = 0 ] || fail "exit-after-first-frame: exit code $rc ($err)"
log="$d/logs/tarlumen.log"
[ "$(sqlite3 "$d/tarlumen.db" 'PRAGMA user_version')" = 1 ] || fail "schema version is not 1"
tables=$(sqlite3 "$d/tarlumen.db" "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'")
[ "$tables" = 11 ] || fail "expected eleven tables, found $tables"
in_order "$log" "first-frame run" "app starting" "database opened" "first frame" "window is closing"
[ "$(count_in "$log" "window is closing")" = 1 ] || fail "window is closing not logged once"
[ "$(count_in "$log" "audio start failed")" = 0 ] || fail "audio started with --exit-after-first-frame"
startup=$(grep -oE 'first frame startup_ms=[0-9]+' "$log" | head -n1)
[ -n "$startup" ] || fail "start-up time not logged"
echo "start-up to first frame: ${startup#first frame }"

# --- a library of 10,000 songs: the first frame does not wait for it
sqlite3 "$d/tarlumen.db" "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10000)
  INSERT INTO songs (path, hash, format, title, artist, duration, difficulty, file_size, file_mtime, index_version,
                     indexed_at, added_at)
  SELECT '/songs/' || i || '.txt', 'h' || i, 'ultrastar', 'Song ' || i, 'Artist', 180, 1, 1000, 0, 1, 0, 0 FROM n"
run DISPLAY="$display" -- --data-dir "$d" --exit-after-first-frame
[ "$rc" = 0 ] || fail "10,000 songs: exit code $rc"
big=$(grep -oE 'first frame startup_ms=[0-9]+' "$log" | tail -n1)
echo "start-up to first frame with 10,000 songs: ${big#first frame }"

# --- a data folder that cannot be created
mkdir -p "$work/blocked" && : >"$work/blocked/songs"
run DISPLAY="$display" -- --data-dir "$work/blocked" --exit-after-first-frame
[ "$rc" = 1 ] || fail "blocked folder: exit code $rc"
case "$err" in *"tarlumen: cannot create directory $work/blocked/songs: "*) ;; *) fail "blocked folder: $err" ;; esac

# --- a database from a newer version
n="$work/newer"
mkdir -p "$n"
sqlite3 "$n/tarlumen.db" 'PRAGMA user_version = 2'
run DISPLAY="$display" -- --data-dir "$n" --exit-after-first-frame
[ "$rc" = 1 ] || fail "newer schema: exit code $rc"
case "$err" in
  *"tarlumen: cannot open the database: database schema version 2 is newer than supported 1"*) ;;
  *) fail "newer schema message: $err" ;;
esac
[ "$(count_in "$n/logs/tarlumen.log" "startup failed")" = 1 ] || fail "newer schema: startup failed not logged"

# --- no display: the database opens, then the window fails
x="$work/nodisplay"
run -- --data-dir "$x" --exit-after-first-frame
[ "$rc" = 1 ] || fail "no display: exit code $rc"
in_order "$x/logs/tarlumen.log" "no display" "database opened" "startup failed"
case "$err" in *"tarlumen: "*) ;; *) fail "no display: nothing printed" ;; esac

# --- a library whose names carry terminal controls: OSC retitle, clear screen, carriage return.
# A screenshot of the library scans it and shows the cover, which is logged as not usable;
# neither the log file nor standard error may carry a byte below 0x20 but the line feed, or DEL.
h="$work/hostile"
lib="$work/hostile-lib"
evil=$'\e]0;TITLE\a\e[2J\r'
mkdir -p "$lib/${evil}folder"
printf '#TITLE:%s\n#ARTIST:A\n#COVER:%s\n#BPM:300\n#GAP:0\n: 0 3 60 la\n: 4 3 62 la\nE\n' \
  "${evil}Song" "${evil}cover.png" >"$lib/${evil}folder/song.txt"
printf 'not an image' >"$lib/${evil}folder/${evil}cover.png"
printf '#TITLE:Empty\n#BPM:300\n' >"$lib/${evil}folder/${evil}empty.txt"
run DISPLAY="$display" -- --data-dir "$h" --exit-after-first-frame
sqlite3 "$h/tarlumen.db" "INSERT INTO library_roots (path, added_at) VALUES ('$lib', 0);
  INSERT INTO profiles (id, name, created_at, settings_json) VALUES (1, 'P', 0, '{\"wizard_done\":true}');
  INSERT INTO app_state (key, value) VALUES ('active_profile_id', '1')"
run DISPLAY="$display" LOG_LEVEL=debug -- --data-dir "$h" --screenshot library "$work/hostile.png"
[ "$rc" = 0 ] || fail "hostile names: screenshot exit code $rc ($err)"
cp "$work/err" "$work/hostile-err"
controls() { python3 -c 'import sys; print(sum(1 for b in open(sys.argv[1], "rb").read() if (b < 0x20 and b != 10) or b == 0x7f))' "$1"; }
[ "$(controls "$h/logs/tarlumen.log")" = 0 ] || fail "hostile names: control bytes in the log file"
[ "$(controls "$work/hostile-err")" = 0 ] || fail "hostile names: control bytes on standard error"
grep -qF 'cover is not usable song=1 file="\u001b]0;TITLE\u0007\u001b[2J\rcover.png"' "$h/logs/tarlumen.log" ||
  fail "hostile names: the cover is not named with escapes"
grep -qF 'song file skipped file="\u001b]0;TITLE\u0007\u001b[2J\rempty.txt"' "$h/logs/tarlumen.log" ||
  fail "hostile names: the skipped song is not named with escapes"

# --- a start-up failure names the data folder; its controls are escaped on standard error too
mkdir -p "$work/${evil}blocked" && : >"$work/${evil}blocked/songs"
run DISPLAY="$display" -- --data-dir "$work/${evil}blocked" --exit-after-first-frame
[ "$rc" = 1 ] || fail "hostile data folder: exit code $rc"
[ "$(controls "$work/err")" = 0 ] || fail "hostile data folder: control bytes on standard error"
case "$err" in *'tarlumen: cannot create directory '"$work"'/\u001b]0;TITLE\u0007\u001b[2J\rblocked/songs: '*) ;;
  *) fail "hostile data folder: $err" ;; esac

# --- SIGTERM, SIGHUP (the terminal closed) and SIGQUIT close through the normal close path.
# A background job of a script starts with SIGQUIT ignored, which the program respects, so the
# two are given back their default first, as a terminal's foreground program has them.
for sig in TERM HUP QUIT; do
  s="$work/sig$sig"
  env -i --default-signal=HUP,QUIT PATH="$PATH" "$san" HOME="$work/home" DISPLAY="$display" SDL_AUDIODRIVER=dummy \
    LIBGL_ALWAYS_SOFTWARE=1 "$bin" --data-dir "$s" >/dev/null 2>&1 &
  pid=$!
  for _ in $(seq 200); do [ "$(count_in "$s/logs/tarlumen.log" "first frame")" -ge 1 ] && break; sleep 0.05; done
  [ "$(count_in "$s/logs/tarlumen.log" "first frame")" -ge 1 ] || fail "SIG$sig run: no first frame"
  # SIGPIPE (13, bit 12 of the mask) is ignored in the whole program.
  ignored=$(awk '/^SigIgn:/ { print $2 }' "/proc/$pid/status")
  (((16#${ignored:-0} >> 12) & 1)) || fail "SIG$sig run: SIGPIPE is not ignored"
  kill -"$sig" "$pid"
  for _ in $(seq 200); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
  if kill -0 "$pid" 2>/dev/null; then
    fail "SIG$sig run did not end"
    kill -KILL "$pid"
  fi
  wait "$pid"
  rc=$?
  [ "$rc" = 0 ] || fail "SIG$sig run: exit code $rc"
  [ "$(count_in "$s/logs/tarlumen.log" "window is closing")" = 1 ] || fail "SIG$sig run: window is closing not logged once"
  [ "$(count_in "$s/logs/tarlumen.log" "frame loop ended")" = 1 ] || fail "SIG$sig run: the frame loop did not end"
  [ -e "$s/tarlumen.db-wal" ] && fail "SIG$sig run: the write-ahead log was left behind"
done

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "all application checks passed"
