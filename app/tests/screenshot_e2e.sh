#!/usr/bin/env bash
# End-to-end checks of `tarlumen --screenshot` under a virtual X server of its own: every screen
# of SCREENS in two looks (1280x720 dark over a Russian profile; 960x540 high contrast over an
# English one), the PNG header against the logged size, a corner pixel of the theme's
# background, and the mode's failures.
# Usage: screenshot_e2e.sh <path to tarlumen> <path to seed_data> <folder for the pictures>
set -u
bin=$1
seed=$2
out=$3

# The screens saved in both looks (`game` shows the soak run's synthetic session).
SCREENS=(wizard main_menu library pre_start game results exercises tuner range_test progress settings profiles)

source "$(dirname "$0")/e2e_support.sh"
mkdir -p "$out"
rm -f "$out"/*.png

start_xvfb

# shot DATA_DIR [VAR=value ...] -- args...: sets $rc, $err and $log (this run's log lines).
shot() {
  local dir=$1 vars=() before=0
  shift
  while [ "$1" != "--" ]; do vars+=("$1"); shift; done
  shift
  [ -f "$dir/logs/tarlumen.log" ] && before=$(wc -l <"$dir/logs/tarlumen.log")
  env -i PATH="$PATH" "$san" HOME="$work/home" DISPLAY="$display" SDL_AUDIODRIVER=dummy LIBGL_ALWAYS_SOFTWARE=1 \
    "${vars[@]}" timeout 120 "$bin" --data-dir "$dir" "$@" >"$work/out" 2>"$work/err"
  rc=$?
  err=$(cat "$work/err")
  log=$(tail -n +"$((before + 1))" "$dir/logs/tarlumen.log" 2>/dev/null)
}
field() { grep -F "$1" <<<"$log" | head -n1 | grep -oE "$2=[^ ]+" | head -n1 | cut -d= -f2; }
reason() { grep -F "screenshot failed" <<<"$log" | head -n1 | sed -n 's/.* reason=//p' | sed 's/^"//; s/"$//'; }

# IHDR width, height, depth, colour type, interlace, then the top-right pixel as r,g,b,a.
png_facts() {
  python3 - "$1" <<'PY'
import struct, sys, zlib
data = open(sys.argv[1], 'rb').read()
assert data[:8] == b'\x89PNG\r\n\x1a\n'
w, h, depth, ctype, _, _, interlace = struct.unpack('>IIBBBBB', data[16:29])
pos, idat = 8, b''
while pos < len(data):
    n, kind = struct.unpack('>I4s', data[pos:pos + 8])
    if kind == b'IDAT': idat += data[pos + 8:pos + 8 + n]
    pos += 12 + n
row = w * 4
first = zlib.decompressobj().decompress(idat, 1 + row)[:1 + row]
ftype, raw = first[0], bytearray(first[1:])
# Row 0 has no row above: Up is None, Average and Paeth reduce to halves and Sub of the left.
for i in range(4, row):
    if ftype == 1: raw[i] = (raw[i] + raw[i - 4]) & 255
    elif ftype == 3: raw[i] = (raw[i] + raw[i - 4] // 2) & 255
    elif ftype == 4: raw[i] = (raw[i] + raw[i - 4]) & 255
print(w, h, depth, ctype, interlace, ','.join(str(v) for v in raw[row - 4:row]))
PY
}

check_picture() {  # what file width height background
  local what=$1 file=$2 w=$3 h=$4 bg=$5 facts
  [ "$rc" = 0 ] || { fail "$what: exit $rc, reason '$(reason)' ($err)"; return; }
  [ -f "$file" ] || { fail "$what: no file"; return; }
  facts=$(png_facts "$file") || { fail "$what: not a readable PNG"; return; }
  read -r pw ph depth ctype interlace corner <<<"$facts"
  [ "$pw $ph" = "$w $h" ] || fail "$what: picture is ${pw}x${ph}, expected ${w}x${h}"
  [ "$depth $ctype $interlace" = "8 6 0" ] || fail "$what: depth/colour/interlace $depth $ctype $interlace"
  [ "$(field "screenshot saved" width_px)x$(field "screenshot saved" height_px)" = "${pw}x${ph}" ] ||
    fail "$what: logged size differs from the file"
  [ "$corner" = "$bg" ] || fail "$what: top-right pixel $corner, expected the background $bg"
}

ru="$work/ru"
en="$work/en"
"$seed" "$ru" >/dev/null 2>&1 || fail "seed_data ru"
"$seed" "$en" --lang en >/dev/null 2>&1 || fail "seed_data en"
sessions_before=$("$seed" "$ru" --report 2>/dev/null | grep -oE '"sessions": [0-9]+')

dark_bg="25,26,30,255"
contrast_bg="0,0,0,255"
started=$(date +%s.%N)
for screen in "${SCREENS[@]}"; do
  t0=$(date +%s.%N)
  shot "$ru" -- --screenshot "$screen" "$out/$screen.png"
  check_picture "$screen (dark)" "$out/$screen.png" 1280 720 "$dark_bg"
  [ "$(field "screenshot saved" theme)" = dark ] || fail "$screen: theme not logged as dark"
  t1=$(date +%s.%N)
  shot "$en" -- --screenshot "$screen" "$out/${screen}_hc.png" --window 960x540 --theme high_contrast
  check_picture "$screen (high contrast)" "$out/${screen}_hc.png" 960 540 "$contrast_bg"
  [ "$(field "screenshot saved" theme)" = high_contrast ] || fail "$screen: theme not logged as high_contrast"
  printf 'screenshot %-10s %5.2f s\n' "$screen" "$(echo "$t1 - $t0" | bc)"
done
printf 'all screenshots: %.1f s\n' "$(echo "$(date +%s.%N) - $started" | bc)"

# The performance overlay in the picture.
shot "$ru" -- --screenshot main_menu "$out/main_menu_perf.png" --perf
[ "$rc" = 0 ] || fail "--perf: exit $rc"

# The results picture stores nothing.
[ "$("$seed" "$ru" --report 2>/dev/null | grep -oE '"sessions": [0-9]+')" = "$sessions_before" ] ||
  fail "results: the sessions table changed"

# An empty folder: the home screen needs no profile.
shot "$work/empty" -- --screenshot main_menu "$work/empty.png"
[ "$rc" = 0 ] && [ -f "$work/empty.png" ] || fail "empty folder main_menu: exit $rc"

# Failures: exit 1 with the exact reason and no file.
"$seed" "$work/noprofile" --no-profile >/dev/null 2>&1
shot "$work/noprofile" -- --screenshot library "$work/np.png"
[ "$rc" = 1 ] || fail "library without a profile: exit $rc"
[ "$(reason)" = "there is no active profile: start the app once and create one" ] ||
  fail "library without a profile: reason '$(reason)'"
[ -e "$work/np.png" ] && fail "library without a profile: a file was written"

"$seed" "$work/nosongs" --no-songs >/dev/null 2>&1
shot "$work/nosongs" -- --screenshot pre_start "$work/ns.png"
[ "$rc" = 1 ] && [ "$(reason)" = "the library has no songs" ] || fail "pre_start, empty library: exit $rc, '$(reason)'"

shot "$ru" SDL_AUDIODRIVER=tarlumen-none -- --screenshot game "$work/g.png"
[ "$rc" = 1 ] && [ "$(reason)" = "audio output is not available" ] || fail "game without audio: exit $rc, '$(reason)'"

shot "$ru" -- --screenshot main_menu /nonexistent/x.png
[ "$rc" = 1 ] || fail "unwritable path: exit $rc"
grep -qF "screenshot cannot be written" <<<"$log" || fail "unwritable path: no 'screenshot cannot be written'"
[ "$(reason)" = "the picture could not be written" ] || fail "unwritable path: reason '$(reason)'"

# A failing run leaves an existing file byte for byte.
printf 'an older picture' >"$work/keep.png"
shot "$work/noprofile" -- --screenshot progress "$work/keep.png"
[ "$rc" = 1 ] && [ "$(cat "$work/keep.png")" = "an older picture" ] || fail "failing run over a file: exit $rc or file changed"

shot "$ru" -- --screenshot main_menu "$work/s.png" --soak 1
[ "$rc" = 2 ] || fail "--screenshot with --soak: exit $rc"

if [[ " ${SCREENS[*]} " == *" game "* ]]; then
  shot "$ru" -- --screenshot game "$work/sync.png" --sync-test
  [ "$rc" = 0 ] || fail "game --sync-test: exit $rc"
  grep -qF "sync test clicks enabled" <<<"$log" || fail "game --sync-test: no 'sync test clicks enabled'"
fi

[ "$failures" = 0 ] || { echo "$failures failure(s)" >&2; exit 1; }
echo "screenshot_e2e: all checks passed"
