#!/usr/bin/env bash
# The README's recipe for spreading a catalogue over several machines with
# GNU parallel, run on this machine alone (the sshlogin ":"), so that it needs
# no network: every song is written as a single run writes it, and the song
# that cannot be converted is named in front of its messages and counted in
# parallel's exit status.
#
# usage: parallel_recipe.sh LIRABELL_CONV MAKE_BENCH_INPUT MAKE_DEMO_SONG SOURCE_DIR
set -euo pipefail
conv="$(realpath "$1")" bench_input="$(realpath "$2")" demo_song="$(realpath "$3")" src="$(realpath "$4")"
if ! command -v parallel >/dev/null; then
  echo "parallel_recipe: GNU parallel is not installed (Debian package parallel); skipped"
  exit 77
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work/config"
mkdir -p "$work/bin" "$work/songs"
ln -s "$conv" "$work/bin/lirabell-conv"
export PATH="$work/bin:$PATH"
"$bench_input" "$work/bench" >/dev/null
lirabell-conv --set-folder "$work/bench/library" >/dev/null
cp "$work/bench/song.mid" "$work/songs/bench.mid"
"$demo_song" "$src/demo/song.txt" "$work/songs/demo.mid" >/dev/null
echo "not a song" >"$work/songs/broken.mid"
cp "$src/demo/kanji.csv" "$src/demo/english.csv" "$work/songs/"

cd "$work/songs"
# The recipe, with this machine as the only one.
status=0
ls *.mid | parallel --sshlogin : --basefile kanji.csv --basefile english.csv \
  --transferfile {} --return {.}.wav --cleanup --tag \
  lirabell-conv --quiet {} {.}.wav >"$work/out.txt" 2>"$work/err.txt" || status=$?

fail() { echo "parallel_recipe: $*"; cat "$work/out.txt" "$work/err.txt"; exit 1; }
[ "$status" -eq 1 ] || fail "exit status $status, expected 1 (one song failed)"
[ ! -e broken.wav ] || fail "broken.wav was written"
grep -q "^broken.mid	[^ ]" "$work/err.txt" || fail "the broken song's message lacks its name"
for song in bench demo; do
  lirabell-conv --quiet "$song.mid" "$work/$song-alone.wav"
  cmp -s "$song.wav" "$work/$song-alone.wav" || fail "$song.wav differs from a single run's"
done
echo "parallel_recipe: 2 songs written as single runs write them, the broken one named and counted"
