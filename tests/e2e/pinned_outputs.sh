#!/usr/bin/env bash
# The conversion must not change by a byte: converts the benchmark song and
# the demo song with a tone voice (echo off and on each), and both again with
# --natural; imports the default voice (voices/erithacus) and sings the demo
# song with it in both modes; and compares the SHA-256 of each WAV, each --plan output, the
# natural summaries and the messages shown with the values below.
#
# usage: pinned_outputs.sh LIRABELL_CONV MAKE_BENCH_INPUT MAKE_DEMO_SONG SOURCE_DIR [--print]
# --print lists the current hashes instead of checking them.
# The shared songs are read from ../shared/data/pjs-songs beside the
# checkout; a missing one fails the check with its name.
set -euo pipefail
conv="$1" bench_input="$2" demo_song="$3" src="$4" mode="${5:-check}"

declare -A expected=(
  [bench.wav]=b944603ea7c98282d84f6fb3885bbe9082b8246e2b7652bc6a1ac2dd2c5460c6
  [bench-echo.wav]=b7d73502d1cc11afde584c946555ca5d41264c8992f84c57fd0e2dfa9b2892fe
  [bench.plan]=399c14df02f02dd51a9066ebca79d321eb84f19ca1e7349778710a8dbc092d23
  [bench.messages]=e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855
  [demo.wav]=8372bbd0ea72839c44b173e946a6c8c187f47f1564c9c98ee301e6a63fbed64c
  [demo-echo.wav]=f31f592029882a0ed9ccf5ad753d0ae37ac983cb82fde9891c633a4464bbd53e
  [demo.plan]=43facfa8b2c3d93eed0ef0786b91f2713ab2ca6b5d5cec5199d9a816b6c48e2c
  [demo.messages]=e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855
  [pjs.wav]=e65ebe4810c4a316ed7ce34fd2ccf4c28d0b4a5d978ca91d953dcc53a5aa0b67
  [pjs.plan]=9fb5ad68d3bc168c6740c434375d3f76ad26a2e4dde1929a3304e8d9f823b4aa
  [pjs.messages]=e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855
  [demo-natural.wav]=b501fcf8c755e2155d0fb8446b3af9da26725e412cc862e841b52ef9c17f9b60
  [demo-natural-echo.wav]=2b1fa9bbb3b5e1c77bf3b3938f6f03296f894e51f8f589cd80d96b350ada32a6
  [demo-natural.plan]=bf3378ef38b6d9489c964d2c12397507756686e824b2da0c5f769e9078451678
  [demo-natural.summary]=a7a0e470c1aac4a2bda3a0c4007603b561283f75b8ef07b8b284b3e4d3cefb2e
  [demo-natural.messages]=e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855
  [pjs-natural.wav]=39c23fb6cfa2b30fa100bd3dd4d413dbbc1043618a219cf01f91500c09e318fa
  [pjs-natural.plan]=f17d220a2c8b9bb04bed13ef2d6bb72a9e29b48d095e76b5e5f96ad06bb7c17a
  [pjs-natural.summary]=8198fd026e9a54ac4d91d4cff6c7ee8a23dd62d0268eb3e69d6c05f13c72b46c
  [pjs-natural.messages]=e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855
  [erithacus.import]=f3b7448cfe62b53ecbc463ffc254494802a21426d5f9e0f13b13e76cd0fcea3b
  [demo-human.wav]=0ca33f8c3ddb904812c7f3b658d1c083386490e5c86a9bcc210f288d206fb9b7
  [demo-human-natural.wav]=6d8c706e2e79844c7cd87d9c33524f8ebad8f092355a5f207ab67b5cbb4bb2f0
  [human.messages]=e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855
)

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work/config"
declare -A got=()
hash() { sha256sum "$1" | cut -d' ' -f1; }

# The benchmark song: 1000 notes, two tempo changes, generated tone samples.
"$bench_input" "$work/bench" >/dev/null
: >"$work/bench/kanji.csv"
: >"$work/bench/english.csv"
(
  cd "$work/bench"
  "$conv" --set-folder "$work/bench/library" >/dev/null
  "$conv" --quiet song.mid "$work/bench.wav" 2>>"$work/bench.messages"
  # One thread and three give the same bytes as the default (every core).
  for jobs in 1 3; do
    "$conv" --quiet --jobs "$jobs" song.mid "$work/bench-$jobs.wav" 2>>"$work/bench-jobs.messages"
    # (said among the pinned messages, so that it fails the test)
    cmp -s "$work/bench.wav" "$work/bench-$jobs.wav" ||
      echo "pinned_outputs: --jobs $jobs changed the output" >>"$work/bench.messages"
  done
  "$conv" --plan song.mid >"$work/bench.plan" 2>>"$work/bench.messages"
  "$conv" --set-reverb 25 50 3 >/dev/null
  "$conv" --quiet song.mid "$work/bench-echo.wav" 2>>"$work/bench.messages"
  # The echo too (worked out as the mix goes on, on one thread or several).
  for jobs in 1 3; do
    "$conv" --quiet --jobs "$jobs" song.mid "$work/bench-echo-$jobs.wav" 2>>"$work/bench-jobs.messages"
    cmp -s "$work/bench-echo.wav" "$work/bench-echo-$jobs.wav" ||
      echo "pinned_outputs: --jobs $jobs changed the echoed output" >>"$work/bench.messages"
  done
)
for name in bench.wav bench-echo.wav bench.plan bench.messages; do got[$name]=$(hash "$work/$name"); done

# The same tone voice sings the demo song (its dictionaries from demo/) and
# three of the shared real-shaped songs. (The espeak-ng demo voice is not
# made bit for bit the same on every machine, so it is not pinned.)
voice="$work/bench/library"
{
  "$demo_song" "$src/demo/song.txt" "$work/demo.mid" >/dev/null
  (
    cd "$src/demo"
    "$conv" --set-reverb 0 0 0 >/dev/null
    "$conv" --quiet "$work/demo.mid" "$work/demo.wav" 2>>"$work/demo.messages"
    "$conv" --plan "$work/demo.mid" >"$work/demo.plan" 2>>"$work/demo.messages"
    "$conv" --set-reverb 30 40 2 >/dev/null
    "$conv" --quiet "$work/demo.mid" "$work/demo-echo.wav" 2>>"$work/demo.messages"
    # Natural singing: the summary without its first line (the output's path).
    "$conv" --natural "$work/demo.mid" "$work/demo-natural-echo.wav" 2>>"$work/demo-natural.messages" |
      sed 1d >"$work/demo-natural.summary"
    "$conv" --set-reverb 0 0 0 >/dev/null
    "$conv" --quiet --natural "$work/demo.mid" "$work/demo-natural.wav" 2>>"$work/demo-natural.messages"
    for jobs in 1 2 3; do
      "$conv" --quiet --natural --jobs "$jobs" "$work/demo.mid" "$work/demo-natural-$jobs.wav" 2>>"$work/demo-natural.messages"
      cmp -s "$work/demo-natural.wav" "$work/demo-natural-$jobs.wav" ||
        echo "pinned_outputs: --natural --jobs $jobs changed the output" >>"$work/demo-natural.messages"
    done
    "$conv" --plan --natural "$work/demo.mid" >"$work/demo-natural.plan" 2>>"$work/demo-natural.messages"
  )
  for name in demo.wav demo-echo.wav demo.plan demo.messages demo-natural.wav demo-natural-echo.wav \
              demo-natural.plan demo-natural.summary demo-natural.messages; do
    got[$name]=$(hash "$work/$name")
  done

  # The default voice: voices/erithacus imported by the program (every file's
  # bytes pinned), and the demo song sung with it by default and naturally.
  human="$work/human-library"
  mkdir -p "$human"
  : >"$human/voice.csv"
  (
    export XDG_CONFIG_HOME="$work/human-config"
    "$conv" --set-folder "$human" >/dev/null
    "$conv" --import-voice "$src/voices/erithacus" >/dev/null 2>>"$work/human.messages"
    cd "$src/demo"
    "$conv" --quiet "$work/demo.mid" "$work/demo-human.wav" 2>>"$work/human.messages"
    "$conv" --quiet --natural "$work/demo.mid" "$work/demo-human-natural.wav" 2>>"$work/human.messages"
  )
  (cd "$human" && find . -type f | LC_ALL=C sort | xargs sha256sum) >"$work/erithacus.import"
  for name in erithacus.import demo-human.wav demo-human-natural.wav human.messages; do
    got[$name]=$(hash "$work/$name")
  done

  # Real-shaped songs: long-vowel marks, small kana, lyrics exactly on notes.
  pjs="$src/../shared/data/pjs-songs"
  missing=""
  for n in 001 050 100; do
    [ -f "$pjs/pjs$n.mid" ] || missing="$missing $pjs/pjs$n.mid"
  done
  if [ -z "$missing" ]; then
    (
      cd "$src/demo"
      "$conv" --set-reverb 0 0 0 >/dev/null
      for n in 001 050 100; do "$conv" --plan "$pjs/pjs$n.mid" >>"$work/pjs.plan" 2>>"$work/pjs.messages"; done
      "$conv" --quiet "$pjs/pjs001.mid" "$work/pjs.wav" 2>>"$work/pjs.messages"
      for n in 001 050 100; do
        "$conv" --plan --natural "$pjs/pjs$n.mid" >>"$work/pjs-natural.plan" 2>>"$work/pjs-natural.messages"
      done
      "$conv" --natural "$pjs/pjs050.mid" "$work/pjs-natural.wav" 2>>"$work/pjs-natural.messages" |
        sed 1d >"$work/pjs-natural.summary"
    )
    for name in pjs.wav pjs.plan pjs.messages pjs-natural.wav pjs-natural.plan pjs-natural.summary \
                pjs-natural.messages; do
      got[$name]=$(hash "$work/$name")
    done
  else
    echo "pinned_outputs: shared song(s) missing:$missing" \
      "(the shared data belongs in ../shared/data beside the checkout)"
  fi
}

if [ "$mode" = --print ]; then
  for name in "${!got[@]}"; do echo "$name ${got[$name]}"; done | sort
  exit 0
fi
failed=0
# Every pinned output must have been made.
for name in "${!expected[@]}"; do
  if [ -z "${got[$name]:-}" ]; then
    echo "pinned_outputs: $name was not made"
    failed=1
  elif [ "${got[$name]}" != "${expected[$name]}" ]; then
    echo "pinned_outputs: $name changed: ${got[$name]} (pinned ${expected[$name]})"
    failed=1
  fi
done
for jobs in 1 3; do cmp -s "$work/bench.wav" "$work/bench-$jobs.wav" || failed=1; done
cmp -s "$work/bench-jobs.messages" /dev/null || failed=1
[ "$failed" = 0 ] && echo "pinned_outputs: ${#got[@]} outputs as pinned"
exit "$failed"
