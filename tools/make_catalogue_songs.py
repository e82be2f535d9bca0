#!/usr/bin/env python3
"""Writes a catalogue of generated songs for the benchmark into a folder.

  song-01.mid ... song-NN.mid   one to three minutes each (the length, the
                                tempo and the melody differ from song to song,
                                the same every run), every note with a lyric
                                taken from the syllables of a voice's
                                samples.txt, so that every note is sung

usage: make_catalogue_songs.py DIR COUNT SAMPLES_TXT
"""
import os
import random
import struct
import sys


def chunk(tag, body):
    return tag + struct.pack(">I", len(body)) + body


def varlen(v):
    out = [v & 0x7F]
    v >>= 7
    while v:
        out.append(0x80 | (v & 0x7F))
        v >>= 7
    return bytes(reversed(out))


def syllables(samples_txt):
    found = []
    with open(samples_txt, "rb") as f:
        for line in f.read().split(b"\r\n"):
            fields = line.split(b",")
            if len(fields) >= 2 and fields[1] and fields[1] not in found:
                found.append(fields[1])
    return found


def make_song(rng, kana):
    division = 480
    tempo = rng.randrange(400000, 700000)  # microseconds a quarter note
    seconds = rng.uniform(60, 180)
    melody = bytearray(b"\x00\xff\x51\x03" + tempo.to_bytes(3, "big"))
    lyrics = bytearray()
    elapsed = 0.0
    pending = 0
    note = 60
    while elapsed < seconds:
        length = rng.choice((120, 240, 240, 480, 720))
        note = max(48, min(79, note + rng.randrange(-4, 5)))
        melody += b"\x00" + bytes([0x90, note, 100]) + varlen(length) + bytes([0x80, note, 64])
        text = rng.choice(kana)
        lyrics += varlen(pending) + b"\xff\x05" + varlen(len(text)) + text
        pending = length
        elapsed += length / division * tempo / 1e6
    melody += varlen(division) + b"\xff\x2f\x00"
    lyrics += varlen(pending) + b"\xff\x2f\x00"
    header = chunk(b"MThd", struct.pack(">HHH", 0, 1, division))
    return header + chunk(b"MTrk", bytes(melody)) + chunk(b"XFIH", b"\x00\xff\x2f\x00") + chunk(b"XFKM", bytes(lyrics))


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    out, count, samples_txt = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    kana = syllables(samples_txt)
    if not kana:
        sys.exit(f"make_catalogue_songs: no syllables in {samples_txt}")
    os.makedirs(out, exist_ok=True)
    rng = random.Random(16)
    for i in range(1, count + 1):
        with open(os.path.join(out, f"song-{i:02d}.mid"), "wb") as f:
            f.write(make_song(rng, kana))


main()
