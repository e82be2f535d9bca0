#!/usr/bin/env bash
# The tags of FLAC, Ogg and MP3 read back by Debian's own readers (metaflac,
# vorbiscomment, mediainfo), not by the program's code: a song whose XF
# header is written as real karaoke files write it (every name ended by "/",
# the singer in the performer field, composer and lyricist beside it) gives
# title, artist, composer and lyricist whole, in UTF-8, with no ID3v1 tag.
#
# usage: tags_readback.sh LIRABELL_CONV SOURCE_DIR
set -euo pipefail
conv="$1" src="$2"
for tool in metaflac vorbiscomment mediainfo python3; do
  command -v "$tool" >/dev/null || { echo "tags_readback: $tool is missing (scripts/setup installs it)"; exit 1; }
done
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work/config"

# The song: four notes of あ, the header in Shift-JIS as XFIH meta texts.
python3 - "$work/song.mid" <<'PY'
import struct, sys
def chunk(tag, body): return tag + struct.pack(">I", len(body)) + body
def varlen(v):
    out = [v & 0x7F]; v >>= 7
    while v: out.append(0x80 | (v & 0x7F)); v >>= 7
    return bytes(reversed(out))
def meta(kind, text): return b"\x00\xff" + bytes([kind]) + varlen(len(text)) + text
header = ["XFhd:1994/10/24:JP:ポップス:4/4::F:Yumi Matsutoya:Yumi Matsutoya::Yumi Matsutoya:PG:key:",
          "XFln:JP:春よ、来い(はるよこい)/:松任谷由実/:作詞者/:編曲者/:歌手の名前/:打込者/:"]
info = b"".join(meta(1, h.encode("cp932")) for h in header) + b"\x00\xff\x2f\x00"
melody = bytearray()
for note in (48, 50, 52, 53):
    melody += b"\x00" + bytes([0x90, note, 100]) + varlen(480) + bytes([0x80, note, 0])
melody += b"\x00\xff\x2f\x00"
lyrics = bytearray(meta(7, b"$Lyrc:1:0:JP"))
for i in range(4):
    lyrics += (b"\x00" if i == 0 else varlen(480)) + b"\xff\x05" + varlen(2) + "あ".encode("cp932")
lyrics += b"\x00\xff\x2f\x00"
song = chunk(b"MThd", struct.pack(">HHH", 0, 1, 480)) + chunk(b"MTrk", bytes(melody)) \
    + chunk(b"XFIH", info) + chunk(b"XFKM", bytes(lyrics))
open(sys.argv[1], "wb").write(song)
PY

# A tone voice of one recording (あ at note 48).
library="$work/library"
mkdir -p "$library/tone"
python3 - "$library/tone/a.wav" <<'PY'
import math, struct, sys
rate, n = 44100, 44100
data = b"".join(struct.pack("<h", int(8000 * math.sin(2 * math.pi * 130.81 * i / rate))) for i in range(n))
fmt = struct.pack("<HHIIHH", 1, 1, rate, rate * 2, 2, 16)
open(sys.argv[1], "wb").write(b"RIFF" + struct.pack("<I", 36 + len(data)) + b"WAVEfmt " + struct.pack("<I", 16)
                              + fmt + b"data" + struct.pack("<I", len(data)) + data)
PY
printf 'a.wav,\x82\xa0,48\r\n' >"$library/tone/samples.txt"
printf 'tone,tone\r\n' >"$library/voice.csv"
"$conv" --set-folder "$library" >/dev/null

title="春よ、来い(はるよこい)" artist="歌手の名前" composer="松任谷由実" lyricist="作詞者"
failed=0
check() {
  local format="$1" field="$2" got="$3" want="$4"
  if [ "$got" = "$want" ]; then
    echo "tags_readback: $format $field: $got"
  else
    echo "tags_readback: $format $field: '$got', expected '$want'"
    failed=1
  fi
}
for format in flac ogg mp3; do
  out="$work/tagged.$format"
  if ! (cd "$src/demo" && "$conv" --quiet "$work/song.mid" "$out"); then
    echo "tags_readback: the $format conversion failed"
    failed=1
    continue
  fi
  case "$format" in
    flac) tags="$(metaflac --export-tags-to=- "$out")" ;;
    ogg) tags="$(vorbiscomment -l "$out")" ;;
  esac
  if [ "$format" = mp3 ]; then
    info="$(mediainfo --Output=JSON "$out")"
    field() { python3 -c 'import json,sys; t=json.load(sys.stdin)["media"]["track"][0]; print(t.get(sys.argv[1], ""))' "$1" <<<"$info"; }
    check mp3 title "$(field Title)" "$title"
    check mp3 artist "$(field Performer)" "$artist"
    check mp3 composer "$(field Composer)" "$composer"
    check mp3 lyricist "$(field Lyricist)" "$lyricist"
    check mp3 "ID3v2 version" "$(head -c 4 "$out" | od -An -tx1 | tr -d ' ')" "49443304"
    # No ID3v1 tag: the last 128 bytes do not start with "TAG".
    check mp3 "ID3v1 tag" "$(tail -c 128 "$out" | head -c 3 | grep -c TAG || true)" "0"
  else
    value() { sed -n "s/^$1=//p" <<<"$tags"; }
    check "$format" title "$(value TITLE)" "$title"
    check "$format" artist "$(value ARTIST)" "$artist"
    check "$format" composer "$(value COMPOSER)" "$composer"
    check "$format" lyricist "$(value LYRICIST)" "$lyricist"
  fi
done
exit "$failed"
