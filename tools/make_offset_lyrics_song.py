#!/usr/bin/env python3
"""Writes a long song whose lyrics stand one tick after their notes.

  make_offset_lyrics_song.py NOTES FILE

NOTES notes of two ticks each (note 60 to 71 in turn, one after another),
each with a one-kana lyric at its start + 1: no lyric lies on a note start,
so every note looks its lyric up and none finds it at its own tick. Laid out
as tools/make_worst_songs.py lays out its songs (MTrk, XFIH, XFKM). 24,000
notes stay within the 393,216 bytes the reader takes.
"""
import struct
import sys

SONG_LIMIT = 393216
KANA = [k.encode("cp932") for k in "かきくけこさしすせそたちつてと"]


def chunk(tag, body):
    return tag + struct.pack(">I", len(body)) + body


def varlen(v):
    out = [v & 0x7F]
    v >>= 7
    while v:
        out.append(0x80 | (v & 0x7F))
        v >>= 7
    return bytes(reversed(out))


def main():
    if len(sys.argv) != 3 or not sys.argv[1].isdigit() or int(sys.argv[1]) < 1:
        sys.exit(__doc__)
    notes = int(sys.argv[1])
    # Running status: on at the note's start, off two ticks later.
    track = bytearray(b"\x00\x90\x3c\x40\x02\x3c\x00")
    for i in range(1, notes):
        key = 60 + i % 12
        track += b"\x00" + bytes([key, 0x40]) + b"\x02" + bytes([key, 0x00])
    track += b"\x00\xff\x2f\x00"
    cue = b"$Lyrc:1:0:JP"
    lyrics = bytearray(b"\x00\xff\x07" + varlen(len(cue)) + cue)
    last = 0
    for i in range(notes):
        text = KANA[i % len(KANA)]
        tick = 2 * i + 1
        lyrics += varlen(tick - last) + b"\xff\x05" + varlen(len(text)) + text
        last = tick
    lyrics += b"\x00\xff\x2f\x00"
    header = chunk(b"MThd", struct.pack(">HHH", 0, 1, 480))
    xfih = chunk(b"XFIH", b"\x00\xff\x01\x00\x00\xff\x2f\x00")
    song = header + chunk(b"MTrk", bytes(track)) + xfih + chunk(b"XFKM", bytes(lyrics))
    if len(song) > SONG_LIMIT:
        sys.exit(f"{notes} notes take {len(song)} bytes, more than the {SONG_LIMIT} a song may have")
    with open(sys.argv[2], "wb") as f:
        f.write(song)


main()
