#!/usr/bin/env python3
"""Writes the worst-shaped songs known to the benchmark into a folder.

  many-short-low.mid   65,000 one-tick notes at note 0 (every note shifts a
                       sample down by its whole recorded pitch) filling the
                       393,216 bytes; one lyric, so every note but the first
                       takes the first sample of the voice
  many-events.mid      about 131,000 events: notes of varying length and
                       pitch, a lyric on every note
  one-long-note.mid    one note of an hour (3,456,000 ticks at the default
                       120 beats a minute, 480 ticks a beat) with its lyric

usage: make_worst_songs.py DIR
"""
import os
import struct
import sys

SONG_LIMIT = 393216  # bytes the reader takes of a song file


def chunk(tag, body):
    return tag + struct.pack(">I", len(body)) + body


def song(track, lyrics):
    header = chunk(b"MThd", struct.pack(">HHH", 0, 1, 480))
    xfih = chunk(b"XFIH", b"\x00\xff\x01\x00\x00\xff\x2f\x00")
    return header + chunk(b"MTrk", track) + xfih + chunk(b"XFKM", lyrics)


def varlen(v):
    out = [v & 0x7F]
    v >>= 7
    while v:
        out.append(0x80 | (v & 0x7F))
        v >>= 7
    return bytes(reversed(out))


def lyric_events(ticks, text):
    cue = b"$Lyrc:1:0:JP"
    out = bytearray(b"\x00\xff\x07" + varlen(len(cue)) + cue)
    last = 0
    for t in ticks:
        out += varlen(t - last) + b"\xff\x05" + varlen(len(text)) + text
        last = t
    return bytes(out + b"\x00\xff\x2f\x00")


def many_short_low(budget):
    # Running status: 00 00 40 (on), 01 00 00 (off): 6 bytes a note.
    notes = []
    track = bytearray(b"\x00\x90\x00\x40\x01\x00\x00")
    ticks = [0]
    while len(track) + 6 + 4 < budget:
        track += b"\x00\x00\x40\x01\x00\x00"
        ticks.append(ticks[-1] + 1)
    track += b"\x00\xff\x2f\x00"
    return bytes(track), ticks


def many_events(budget):
    track = bytearray()
    ticks = []
    tick = 0
    i = 0
    while len(track) + 12 < budget:
        note = 40 + (i * 7) % 48
        length = 1 + (i * 13) % 240
        track += b"\x00" + bytes([0x90, note, 0x50]) + varlen(length) + bytes([0x80, note, 0])
        ticks.append(tick)
        tick += length
        i += 1
    track += b"\x00\xff\x2f\x00"
    return bytes(track), ticks


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    a = "あ".encode("cp932")
    for name, make, share in (("many-short-low.mid", many_short_low, 1.0), ("many-events.mid", many_events, 0.5)):
        # The reader's 393,216 bytes: all melody, or half melody, half lyrics.
        track, ticks = make(int(SONG_LIMIT * share) - 200)
        if share == 1.0:
            ticks = ticks[:1]
        lyrics = lyric_events(ticks, a)
        while len(song(track, lyrics)) > SONG_LIMIT:
            ticks = ticks[: len(ticks) * 9 // 10]
            lyrics = lyric_events(ticks, a)
        with open(os.path.join(out, name), "wb") as f:
            f.write(song(track, lyrics))
        print(f"{name}: {len(track) // 6} melody events or more, {len(ticks)} lyric events, "
              f"{len(song(track, lyrics))} bytes")
    # One note stretched over an hour: what a conversion holds at once must
    # not grow with the note's length.
    hour = 3600 * 2 * 480
    # (and a beat after it: a note that reaches the song's end is left out)
    track = b"\x00\x90\x3c\x40" + varlen(hour) + b"\x80\x3c\x00" + varlen(480) + b"\xff\x2f\x00"
    with open(os.path.join(out, "one-long-note.mid"), "wb") as f:
        f.write(song(track, lyric_events([0], a)))
    print(f"one-long-note.mid: one note of {hour} ticks")


main()
