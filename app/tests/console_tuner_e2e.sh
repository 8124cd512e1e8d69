#!/usr/bin/env bash
# End-to-end checks of `tarlumen --console-tuner` on SDL's soundless audio drivers: a sung
# 220 Hz capture read from a file and then silence, a closed standard output, a missing
# capture file (no input device) and a driver without any device.
# Usage: console_tuner_e2e.sh <path to tarlumen>
set -u
bin=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# 2.5 s of a sung-like 220 Hz tone: a light vibrato (0.4 % at 5.5 Hz) with falling harmonics,
# raw mono float at 48 kHz.
python3 - "$work/tone.f32" <<'PY'
import array, math, sys
rate, hz = 48000, 220.0
out = array.array('f')
for i in range(int(2.5 * rate)):
    t = i / rate
    phase = 2 * math.pi * hz * t + 0.004 * hz / 5.5 * math.sin(2 * math.pi * 5.5 * t)
    out.append(0.25 * sum(math.sin(h * phase) / (h * 1.5) for h in range(1, 6)))
open(sys.argv[1], 'wb').write(out.tobytes())
PY

tuner() {
  env -i PATH="$PATH" HOME="$work/home" ASAN_OPTIONS=detect_leaks=0 "$@"
}

# 1. The tone, then silence; Ctrl+C after 4 s.
tuner SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILEIN="$work/tone.f32" SDL_DISKAUDIOFILE=/dev/null \
  timeout --preserve-status -s INT 4 "$bin" --data-dir "$work/d1" --console-tuner >"$work/out1" 2>"$work/err1"
rc=$?
[ "$rc" -eq 130 ] || fail "tone run: expected the run to be ended by Ctrl+C (SIGINT), exit $rc"
first=$(head -n1 "$work/out1")
[ "$first" = "Спойте ноту. Выход — Ctrl+C" ] || fail "tone run: first line is '$first'"
tail -n +2 "$work/out1" | tr '\r' '\n' | sed '/^$/d' >"$work/segments"
bad=$(awk 'length($0) != 49' "$work/segments" | head -n3)
[ -z "$bad" ] || fail "tone run: segments not 49 characters wide: $bad"
a3=$(awk 'substr($0,1,3) == "A3 " && substr($0,10,5) == " ct [" { c = substr($0,6,4) + 0; if (c >= -10 && c <= 10) n++ } END { print n + 0 }' "$work/segments")
[ "$a3" -ge 20 ] || fail "tone run: only $a3 segments show A3 within 10 cents"
last=$(tail -n1 "$work/segments" | cut -c1-36)
[ "$last" = "--           [----------|----------]" ] || fail "tone run: the last segment is '$last'"
log=$(cat "$work"/d1/logs/* 2>/dev/null)
grep -qF "console tuner started" <<<"$log" || fail "tone run: no 'console tuner started' in the log"
grep -qF "startup failed" <<<"$log" && fail "tone run: the log has 'startup failed'"

# 2. A reader that goes away: the write error ends the run, not the signal.
set -o pipefail
tuner SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILEIN="$work/tone.f32" SDL_DISKAUDIOFILE=/dev/null \
  timeout -s INT 10 "$bin" --data-dir "$work/d2" --console-tuner 2>"$work/err2" | head -c 300 >/dev/null
rc=${PIPESTATUS[0]}
set +o pipefail
[ "$rc" -eq 1 ] || fail "closed output: exit $rc, expected 1"
grep -q "^tarlumen: cannot write to standard output: Broken pipe$" "$work/err2" ||
  fail "closed output: stderr is '$(cat "$work/err2")'"

# 3. A capture file that does not exist: no input device.
tuner SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILEIN="$work/missing.f32" SDL_DISKAUDIOFILE=/dev/null \
  timeout -s INT 10 "$bin" --data-dir "$work/d3" --console-tuner >"$work/out3" 2>"$work/err3"
rc=$?
[ "$rc" -eq 1 ] || fail "no input: exit $rc, expected 1"
[ "$(cat "$work/out3")" = "Микрофон не найден" ] || fail "no input: stdout is '$(cat "$work/out3")'"
[ "$(od -An -c "$work/out3" | tr -d ' \n' | tail -c 2)" = '\n' ] || fail "no input: stdout does not end the line"
grep -qx "tarlumen: no audio input device" "$work/err3" || fail "no input: stderr is '$(cat "$work/err3")'"

# 4. A driver without any device.
tuner SDL_AUDIODRIVER=tarlumen-none timeout -s INT 10 "$bin" --data-dir "$work/d4" --console-tuner \
  >"$work/out4" 2>"$work/err4"
rc=$?
[ "$rc" -eq 1 ] || fail "no device: exit $rc, expected 1"
grep -q "^tarlumen: cannot start the audio engine" "$work/err4" || fail "no device: stderr is '$(cat "$work/err4")'"

exit $((failures > 0))
