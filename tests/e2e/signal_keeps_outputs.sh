#!/usr/bin/env bash
# A TERM or HUP at any moment of a run that writes a mix and its stems
# leaves either every old file as it was (the run ended by the signal) or
# every file new (the run wrote them before it ended, by itself with status
# 0 or by the signal while it was letting go of its memory): never a new
# mix beside old stems, nor old files with status 0, nor a temporary file.
#
# usage: signal_keeps_outputs.sh LIRABELL_CONV MAKE_DEMO_SONG SOURCE_DIR
set -euo pipefail
conv="$(realpath "$1")" demo_song="$(realpath "$2")" src="$(realpath "$3")"
if [ ! -e /usr/share/sounds/sf2/FluidR3_GM.sf2 ]; then
  echo "signal_keeps_outputs: fluid-soundfont-gm is not installed; skipped"
  exit 77
fi
# The demo voice is made by the main build only (sanitizer builds make none).
if [ ! -f "$(dirname "$conv")/demo-voice/voice.csv" ]; then
  echo "signal_keeps_outputs: no demo voice beside $conv; skipped"
  exit 77
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work/config"
cd "$work"
cp "$src/demo/kanji.csv" "$src/demo/english.csv" .
"$demo_song" --band "$src/demo/song.txt" song.mid >/dev/null
"$conv" --set-folder "$(dirname "$conv")/demo-voice" >/dev/null

fail() { echo "signal_keeps_outputs: $*"; exit 1; }
old() { for f in e.flac e.voice.wav e.band.wav; do echo "OLD $f" >"$f"; done; }
# "old", "new" or "mixed": what the three files are.
state() {
  local olds=0 news=0
  for f in e.flac e.voice.wav e.band.wav; do
    if [ "$(head -c 4 "$f")" = "OLD " ]; then olds=$((olds + 1)); else news=$((news + 1)); fi
  done
  if [ "$news" -eq 0 ]; then echo old; elif [ "$olds" -eq 0 ]; then echo new; else echo mixed; fi
}

# The length of a whole run, in milliseconds, and the signals sent at
# sixteen moments from half of it to beyond its end (the files are written
# in its last part), TERM and HUP in turn.
old
start=$(date +%s%N)
"$conv" --quiet --accompaniment --stems song.mid e.flac || fail "a whole run failed"
length=$(( ($(date +%s%N) - start) / 1000000 ))
[ "$(state)" = new ] || fail "a whole run left $(state) files"
stopped=0 finished=0 late=0
for step in $(seq 1 16); do
  signal=TERM
  [ $((step % 2)) -eq 0 ] && signal=HUP
  old
  "$conv" --quiet --accompaniment --stems song.mid e.flac &
  pid=$!
  sleep "$(awk -v l="$length" -v s="$step" 'BEGIN { printf "%.3f", l * (0.45 + s * 0.04) / 1000 }')"
  kill -"$signal" "$pid" 2>/dev/null || true
  status=0
  wait "$pid" 2>/dev/null || status=$?
  now="$(state)"
  case "$status:$now" in
    0:new) finished=$((finished + 1)) ;;
    129:old | 143:old) stopped=$((stopped + 1)) ;;
    129:new | 143:new) late=$((late + 1)) ;;
    *) fail "$signal at moment $step of 16: status $status, $now files" ;;
  esac
  if ls -A | grep -q '^\.lirabell-'; then fail "$signal at moment $step of 16: a temporary file was left"; fi
done
echo "signal_keeps_outputs: $stopped runs stopped with every old file kept, $finished finished with every file new," \
  "$late stopped after writing every file"
