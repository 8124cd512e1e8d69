#!/usr/bin/env bash
# score_eval's output is what scoring checks parse: a two-phrase song (a golden and a freestyle
# note in the second phrase) and a frames file with every kind of frame; the whole stdout must
# equal the fixed text below, byte for byte.
set -euo pipefail
exe=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
printf '#TITLE:Two Phrases\n#ARTIST:Test\n#BPM:150\n#GAP:1000\n: 0 5 0 la\n: 5 5 2 la\n- 12\n* 15 5 4 la\nF 20 3 0 hey\nE\n' >"$dir/song.txt"
printf '0.9 -\n1.04 60\n1.12 60.2\n1.32 61.5\n1.62 62\n1.72 62.1\n1.82 -\n1.92 61.4\n2.12 61.9\n2.62 64.1\n2.82 63.9\n2.92 64\n3.12 60\n3.42 -\n' >"$dir/frames.txt"
expected='{"score":7400,"accuracy":0.6666667,"note_part":6750.0,"phrase_part":650.0,"multiplier":1.0,"max_combo":1,"notes_scored":3,"notes_passed":1,"best_phrase_accuracy":1.0,"phrases":["ok","perfect"],"mean_abs_error_cents":32.49993,"bias_cents":15.00001,"stability_cents":null,"deviations":[[1.25,85.00004],[1.75,-16.666666],[2.75,0.0]],"grade":"B","xp_song":74,"xp_exercise":37,"details_json":"{\"version\":1,\"metrics\":{\"mean_abs_error_cents\":32.49993,\"bias_cents\":15.00001,\"stability_cents\":null},\"phrases\":[\"ok\",\"perfect\"],\"notes_scored\":3,\"notes_passed\":1,\"deviations\":[[1.25,85.00004],[1.75,-16.666666],[2.75,0.0]]}","judgements":[{"time_s":0.88,"grade":"no_target","cents":null},{"time_s":1.02,"grade":"pending","cents":null},{"time_s":1.1,"grade":"hit","cents":20.000076},{"time_s":1.3,"grade":"off","cents":150.0},{"time_s":1.6,"grade":"hit","cents":0.0},{"time_s":1.7,"grade":"hit","cents":9.999847},{"time_s":1.8,"grade":"silent","cents":null},{"time_s":1.9,"grade":"near","cents":-59.999847},{"time_s":2.1,"grade":"no_target","cents":null},{"time_s":2.6,"grade":"hit","cents":9.999847},{"time_s":2.8,"grade":"hit","cents":-9.999847},{"time_s":2.9,"grade":"hit","cents":0.0},{"time_s":3.1,"grade":"pending","cents":null},{"time_s":3.4,"grade":"no_target","cents":null}],"events":[{"after_frame":4,"kind":"note_finished","ratio":0.5,"combo":0,"phrase":0,"note":0},{"after_frame":8,"kind":"note_finished","ratio":0.5,"combo":0,"phrase":0,"note":1},{"after_frame":8,"kind":"phrase_finished","grade":"ok","ratio":0.5,"phrase":0},{"after_frame":12,"kind":"note_finished","ratio":1.0,"combo":1,"phrase":1,"note":0},{"after_frame":13,"kind":"phrase_finished","grade":"perfect","ratio":1.0,"phrase":1}],"live":[{"score":0,"accuracy":0.0,"combo":0},{"score":0,"accuracy":0.0,"combo":0},{"score":0,"accuracy":0.0,"combo":0},{"score":0,"accuracy":0.0,"combo":0},{"score":1125,"accuracy":0.5,"combo":0},{"score":1125,"accuracy":0.5,"combo":0},{"score":1125,"accuracy":0.5,"combo":0},{"score":1125,"accuracy":0.5,"combo":0},{"score":2400,"accuracy":0.5,"combo":0},{"score":2400,"accuracy":0.5,"combo":0},{"score":2400,"accuracy":0.5,"combo":0},{"score":2400,"accuracy":0.5,"combo":0},{"score":6900,"accuracy":0.6666666666666666,"combo":1},{"score":7400,"accuracy":0.6666666666666666,"combo":1}]}'
actual=$("$exe" "$dir/song.txt" "$dir/frames.txt" --latency-ms 20; echo x)
if [ "$actual" != "$expected"$'\n'x ]; then
  echo "score_eval output differs" >&2
  diff <(printf '%s\n' "$expected") <(printf '%s' "${actual%x}") >&2 || true
  exit 1
fi
