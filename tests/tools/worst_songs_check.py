#!/usr/bin/env python3
"""Checks the songs of tools/make_worst_songs.py event by event: every event
of the lyric chunk (XFKM) has the length it declares, the chunk ends on its
end-of-track event, and it holds the $Lyrc cue and as many lyrics as the
generator says. A cue declared a byte short makes the reader take the cue's
last byte as the next event and drop every lyric.

usage: worst_songs_check.py TOOLS_DIR
"""
import os
import re
import subprocess
import sys
import tempfile


def varlen(data, pos):
    value = 0
    while True:
        b = data[pos]
        pos += 1
        value = (value << 7) | (b & 0x7F)
        if not b & 0x80:
            return value, pos


def chunks(data):
    pos = 14
    while pos + 8 <= len(data):
        tag, size = data[pos:pos + 4], int.from_bytes(data[pos + 4:pos + 8], "big")
        yield tag, data[pos + 8:pos + 8 + size]
        pos += 8 + size


def meta_events(track):
    pos = 0
    while pos < len(track):
        _, pos = varlen(track, pos)
        if track[pos] != 0xFF:
            raise ValueError(f"byte {pos}: 0x{track[pos]:02x} where a meta event starts")
        kind = track[pos + 1]
        length, pos = varlen(track, pos + 2)
        yield kind, track[pos:pos + length]
        pos += length
        if kind == 0x2F:
            if pos != len(track):
                raise ValueError(f"end of track at byte {pos} of {len(track)}")
            return
    raise ValueError("no end of track")


def main():
    tools = sys.argv[1]
    with tempfile.TemporaryDirectory() as out:
        said = subprocess.run([sys.executable, os.path.join(tools, "make_worst_songs.py"), out],
                              check=True, capture_output=True, text=True).stdout
        failures = []
        for name, lyrics in re.findall(r"^(\S+\.mid): .*?(\d+) lyric events", said, re.M):
            data = open(os.path.join(out, name), "rb").read()
            kfm = [body for tag, body in chunks(data) if tag == b"XFKM"]
            try:
                events = list(meta_events(kfm[0]))
            except (ValueError, IndexError) as e:
                failures.append(f"{name}: {e}")
                continue
            if (0x07, b"$Lyrc:1:0:JP") not in events:
                failures.append(f"{name}: no $Lyrc cue")
            found = sum(1 for kind, _ in events if kind == 0x05)
            if found != int(lyrics):
                failures.append(f"{name}: {found} lyrics, {lyrics} said")
        if not failures and not said:
            failures.append("no songs written")
        for f in failures:
            print(f, file=sys.stderr)
        return 1 if failures else 0


sys.exit(main())
