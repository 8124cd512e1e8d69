#!/usr/bin/env bash
# Start-up to the first frame: the median "first frame" startup_ms of N runs (default 10)
# that close after their first frame, each with a fresh data folder, under a virtual X server.
# Usage: startup_ms.sh <path to tarlumen> [runs]
set -u
bin=$1
runs=${2:-10}
work=$(mktemp -d)
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
trap 'kill "$xvfb_pid" 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
display=":$(head -n1 "$work/display")"
values=()
for i in $(seq "$runs"); do
  env -i PATH="$PATH" HOME="$work/home" DISPLAY="$display" SDL_AUDIODRIVER=dummy LIBGL_ALWAYS_SOFTWARE=1 \
    "$bin" --data-dir "$work/d$i" --exit-after-first-frame >/dev/null 2>"$work/err"
  v=$(grep -oE 'first frame startup_ms=[0-9]+' "$work/err" | head -n1 | cut -d= -f2)
  [ -n "$v" ] && values+=("$v")
done
sorted=$(printf '%s\n' "${values[@]}" | sort -n | tr '\n' ' ')
median=$(printf '%s\n' "${values[@]}" | sort -n | awk '{a[NR]=$1} END {if (NR % 2) print a[(NR+1)/2]; else print (a[NR/2] + a[NR/2+1]) / 2}')
echo "startup_ms: median $median of ${#values[@]} runs ($sorted)"
