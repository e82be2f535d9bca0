#!/usr/bin/env python3
"""Writes a random karaoke song and random dictionaries for comparing two builds.

  make_random_song.py SEED DIR [--mutate]

DIR/song.mid     MThd (format 0) + MTrk + XFIH + XFKM, as tools/make_demo_song.cpp
                 lays them out, with chords, overlapping notes, notes on other
                 channels, tempo changes, running status, controllers, sysex and
                 lyric events of every kind the lyric conversion handles (kana,
                 kanji in and out of the dictionary, ruby "漢[かん]", digits,
                 English words, "ー", "/", "<", ">", blanks), also off note starts
                 and some damaged ones
DIR/kanji.csv    Shift-JIS "word,reading" rows: 1-3 kanji words, 1-5 hiragana
                 readings, some odd (ASCII, katakana, empty), keys that share
                 their first characters
DIR/english.csv  Shift-JIS "word,kana" rows

The same SEED always gives the same files. --mutate then damages the song with
a few random byte edits (overwrites, insertions, deletions, a cut tail).
Absolute ticks stay far below 2^31 before mutation.
"""

import os
import random
import sys

HIRAGANA = list("あいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほまみむめもやゆよらりるれろわをん"
                "がぎぐげござじずぜぞだぢづでどばびぶべぼぱぴぷぺぽぁぃぅぇぉゃゅょっゎ")
KATAKANA = list("アイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホマミムメモヤユヨラリルレロワヲン"
                "ガギグゲゴヴァィゥェォャュョッー")
DICT_KANJI = list("桜花空夢愛心君僕歌春夏秋冬雪月星風海山川光涙笑道時今日明夜朝")
OTHER_WORDS = ["雨", "森林", "電車", "学校", "鳥", "木", "世界", "未来", "約束", "扉", "翼", "奇跡",
               "永遠", "東京", "思い出", "声", "手", "胸", "空港", "花火"]
ENGLISH = ["love", "you", "baby", "yeah", "dream", "hello", "oh", "i", "my", "heart"]
HALF_KANA = [bytes([b]) for b in range(0xB1, 0xDE)]


def sjis(text):
    return text.encode("cp932")


def varlen(value):
    groups = [value & 0x7F]
    value >>= 7
    while value:
        groups.append((value & 0x7F) | 0x80)
        value >>= 7
    return bytes(reversed(groups))


def be32(value):
    return value.to_bytes(4, "big")


def kana(rng, lo=1, hi=4):
    pool = HIRAGANA if rng.random() < 0.8 else KATAKANA
    return "".join(rng.choice(pool) for _ in range(rng.randint(lo, hi)))


# --- dictionaries ---

def make_kanji_rows(rng):
    firsts = rng.sample(DICT_KANJI, rng.randint(3, 8))
    rows = []
    for _ in range(rng.randint(4, 40)):
        word = rng.choice(firsts) + "".join(rng.choice(DICT_KANJI) for _ in range(rng.randint(0, 2)))
        roll = rng.random()
        if roll < 0.75:
            reading = sjis("".join(rng.choice(HIRAGANA) for _ in range(rng.randint(1, 5))))
        elif roll < 0.80:
            reading = sjis(kana(rng, 1, 2)) + rng.choice([b"a", b"1", b"ab", b"x", b" "])
        elif roll < 0.84:
            reading = rng.choice([b"abc", b"1", b"Q"]) + sjis(kana(rng, 1, 3))
        elif roll < 0.88:
            reading = sjis("".join(rng.choice(KATAKANA) for _ in range(rng.randint(1, 4))))
        elif roll < 0.91:
            reading = b""
        elif roll < 0.94:
            reading = sjis(kana(rng, 1, 2) + "ー" + kana(rng, 0, 2))
        elif roll < 0.97:
            reading = sjis(kana(rng, 1, 2)) + rng.choice(HALF_KANA)
        else:
            reading = sjis("".join(rng.choice(HIRAGANA) for _ in range(rng.randint(6, 12))))
        rows.append((sjis(word), reading))
    if rng.random() < 0.03:
        # more rows sharing a first character than there are candidate slots
        first = rng.choice(firsts)
        for _ in range(rng.randint(500, 540)):
            word = first + "".join(rng.choice(DICT_KANJI) for _ in range(rng.randint(0, 2)))
            rows.append((sjis(word), sjis(kana(rng, 1, 5))))
    if rng.random() < 0.8:
        rows.sort(key=lambda r: r[0])
    else:
        rng.shuffle(rows)
    return rows


def make_english_rows(rng):
    rows = []
    for word in rng.sample(ENGLISH, rng.randint(2, len(ENGLISH))):
        rows.append((word.encode(), sjis(kana(rng, 1, 4))))
    return rows


def csv_bytes(rows, rng):
    newline = b"\r\n" if rng.random() < 0.7 else b"\n"
    return b"".join(a + b"," + b + newline for a, b in rows)


# --- lyrics ---

def lyric_text(rng, kanji_rows):
    roll = rng.random()
    if roll < 0.30:
        return sjis(kana(rng, 1, 3))
    if roll < 0.45 and kanji_rows:
        key = rng.choice(kanji_rows)[0]
        if rng.random() < 0.3:
            key += sjis(kana(rng, 1, 2))
        return key
    if roll < 0.50 and kanji_rows:
        # a word spread over the following notes: one or two characters each
        word = rng.choice(kanji_rows)[0].decode("cp932") + (kana(rng, 1, 2) if rng.random() < 0.4 else "")
        parts = []
        while word:
            step = 1 if rng.random() < 0.7 else 2
            parts.append(sjis(word[:step]))
            word = word[step:]
        return parts
    if roll < 0.55:
        return sjis(rng.choice(OTHER_WORDS) + (kana(rng, 1, 2) if rng.random() < 0.3 else ""))
    if roll < 0.58:
        base = rng.choice(DICT_KANJI + OTHER_WORDS)
        return sjis(base + "[" + kana(rng, 1, 4) + "]")
    if roll < 0.63:
        digits = "".join(rng.choice("0123456789") for _ in range(rng.randint(1, 4)))
        if rng.random() < 0.3:
            digits = digits.translate(str.maketrans("0123456789", "０１２３４５６７８９"))
        return sjis(digits)
    if roll < 0.69:
        word = rng.choice(ENGLISH + ["LOVE", "Hello", "world", "a"])
        return word.encode() + (b" " if rng.random() < 0.2 else b"")
    if roll < 0.74:
        return sjis(rng.choice(["ー", "ー", "っ", "ん", "ゃ", "〜"]))
    if roll < 0.80:
        return sjis(rng.choice(["/", "<", ">", "</", "/さ"]) + (kana(rng, 1, 2) if rng.random() < 0.5 else ""))
    if roll < 0.84:
        return sjis(rng.choice([" ", "　", "さ く", "　ら", " a "]))
    if roll < 0.87:
        return sjis(rng.choice(["イントロ", "エンディング", "間奏"]))
    if roll < 0.90:
        return b"".join(rng.choice(HALF_KANA) for _ in range(rng.randint(1, 3)))
    if roll < 0.93:
        return sjis(kana(rng, 4, 10))
    # damaged or unusual
    choice = rng.randint(0, 6)
    if choice == 0:
        return b""
    if choice == 1:
        return sjis(kana(rng, 1, 2)) + b"\x82"
    if choice == 2:
        return sjis(kana(rng, 1, 1)) + b"\x00" + sjis(kana(rng, 1, 1))
    if choice == 3:
        return sjis(kana(rng, 130, 160) if rng.random() < 0.7 else kana(rng, 1030, 1100))
    if choice == 4:
        return sjis(rng.choice(DICT_KANJI)) + b"[" + sjis(kana(rng, 1, 2))
    if choice == 5:
        return sjis("]" + kana(rng, 1, 2) + "[")
    return bytes(rng.randint(1, 255) for _ in range(rng.randint(1, 6)))


# --- song ---

def track_bytes(events, rng, running_status):
    """events: (tick, order, bytes) with channel messages whose status can be dropped."""
    events.sort(key=lambda e: (e[0], e[1]))
    out = bytearray()
    last_tick = 0
    last_status = None
    for tick, _, data in events:
        out += varlen(tick - last_tick)
        last_tick = tick
        status = data[0]
        if 0x80 <= status < 0xF0:
            if running_status and status == last_status and rng.random() < 0.7:
                data = data[1:]
            last_status = status
        else:
            last_status = None
        out += data
    return bytes(out)


def meta(kind, data):
    return bytes([0xFF, kind]) + varlen(len(data)) + data


def make_song(rng, kanji_rows):
    division = rng.choice([480] * 12 + [96, 120, 240, 960, 1, 3, 7, 1000, 32767])
    quarter = lambda q: max(0, int(round(division * q)))  # noqa: E731
    melody = []
    starts = []
    order = 0

    def add(tick, data, first=False):
        nonlocal order
        order += 1
        melody.append((tick, -1000000 + order if first else order, bytes(data)))

    tempos = [rng.randint(250000, 1000000)]
    add(0, meta(0x51, tempos[0].to_bytes(3, "big")), first=True)
    if rng.random() < 0.2:
        add(0, meta(0x58, bytes([4, 2, 24, 8])))
    tick = quarter(rng.choice([0, 0, 0, 0.5, 1]))
    for _ in range(rng.randint(3, 40)):
        length = quarter(rng.choice([0.25, 0.5, 0.5, 1, 1, 1.5, 2]))
        roll = rng.random()
        if roll < 0.03:
            length = 0
        voices = 1 if rng.random() < 0.8 else rng.randint(2, 3)
        for v in range(voices):
            pitch = rng.randint(40, 90)
            channel = 0 if rng.random() < 0.9 else rng.randint(1, 15)
            vlength = length if v == 0 else quarter(rng.choice([0.25, 0.5, 1, 2]))
            add(tick, [0x90 | channel, pitch, rng.randint(1, 127)])
            if rng.random() < 0.97:
                if rng.random() < 0.5:
                    add(tick + vlength, [0x80 | channel, pitch, 64])
                else:
                    add(tick + vlength, [0x90 | channel, pitch, 0])
        if channel == 0 or voices > 1:
            starts.append(tick)
        if rng.random() < 0.1:
            tempo = rng.randint(200000, 1200000) if rng.random() < 0.8 else rng.choice([0, 1, rng.randint(1, 60000)])
            add(tick + rng.choice([0, 0, quarter(0.25)]), meta(0x51, tempo.to_bytes(3, "big")))
        if rng.random() < 0.1:
            add(tick, [0xB0 | rng.randint(0, 15), rng.randint(0, 127), rng.randint(0, 127)])
        if rng.random() < 0.05:
            add(tick, [0xC0 | rng.randint(0, 15), rng.randint(0, 127)])
        if rng.random() < 0.04:
            add(tick, [0xE0, rng.randint(0, 127), rng.randint(0, 127)])
        if rng.random() < 0.03:
            body = bytes(rng.randint(0, 127) for _ in range(rng.choice([3, 10, 300]))) + b"\xF7"
            add(tick, b"\xF0" + varlen(len(body)) + body)
        if rng.random() < 0.03:
            add(tick, meta(rng.choice([0x01, 0x03, 0x06, 0x7F]), sjis(kana(rng))))
        step = rng.random()
        if step < 0.15:
            tick += max(0, length - quarter(rng.choice([0.25, 0.5])))  # overlaps the next note
        elif step < 0.3:
            tick += length + quarter(rng.choice([0.25, 0.5, 1]))  # a rest
        elif step < 0.33:
            pass  # the next note starts at the same tick
        else:
            tick += length
    last = max(e[0] for e in melody)
    end = last + quarter(rng.choice([0, 0.5, 1, 1, 2]))
    add(end, meta(0x2F, b""))
    mtrk = track_bytes(melody, rng, running_status=rng.random() < 0.5)

    lyrics = []
    order = 0
    pending = []  # the rest of a word spread over several notes
    for start in sorted(set(starts)):
        if pending:
            order += 1
            lyrics.append((start, order, meta(0x05, pending.pop(0))))
            continue
        roll = rng.random()
        if roll < 0.15:
            continue
        at = start
        if roll < 0.22:
            at = max(0, start + rng.choice([-1, 1, quarter(0.25), -quarter(0.25)]))
        for _ in range(1 if rng.random() < 0.9 else rng.randint(2, 3)):
            order += 1
            text = lyric_text(rng, kanji_rows)
            if isinstance(text, list):
                text, pending = text[0], text[1:]
            lyrics.append((at, order, meta(0x05, text)))
        if rng.random() < 0.05:
            order += 1
            lyrics.append((at, order, meta(rng.choice([0x01, 0x07]), sjis(kana(rng)))))
    if lyrics and rng.random() < 0.2:
        order += 1
        text = lyric_text(rng, kanji_rows)
        lyrics.append((rng.randint(0, end), order, meta(0x05, text[0] if isinstance(text, list) else text)))
    for text in pending:
        order += 1
        lyrics.append((end, order, meta(0x05, text)))
    lyric_end = max([end] + [e[0] for e in lyrics])
    order += 1
    lyrics.append((lyric_end, order, meta(0x2F, b"")))
    xfkm = track_bytes(lyrics, rng, running_status=False)
    xfih = varlen(0) + meta(0x2F, b"")

    def chunk(tag, body):
        return tag + be32(len(body)) + body

    header = b"MThd" + be32(6) + bytes([0, 0, 0, 1]) + division.to_bytes(2, "big")
    return header + chunk(b"MTrk", mtrk) + chunk(b"XFIH", xfih) + chunk(b"XFKM", xfkm)


def mutate(rng, song):
    data = bytearray(song)
    for _ in range(rng.choice([1, 1, 1, 1, 2, 2, 3, 5, 8])):
        if len(data) < 16:
            break
        pos = rng.randrange(8, len(data))
        roll = rng.random()
        special = rng.choice([0x00, 0x7F, 0x80, 0x81, 0x90, 0xFF, 0x2F, 0x05, 0x51, rng.randint(0, 255)])
        if roll < 0.45:
            data[pos] = special
        elif roll < 0.6:
            data[pos] ^= 1 << rng.randint(0, 7)
        elif roll < 0.75:
            data[pos:pos] = bytes([special] * rng.randint(1, 4))
        elif roll < 0.9:
            del data[pos:pos + rng.randint(1, 4)]
        elif roll < 0.95:
            span = data[pos:pos + rng.randint(2, 16)]
            data[pos:pos] = span
        else:
            del data[pos:]
    return bytes(data)


def main(argv):
    if len(argv) not in (3, 4) or (len(argv) == 4 and argv[3] != "--mutate"):
        sys.stderr.write("usage: make_random_song.py SEED DIR [--mutate]\n")
        return 2
    seed = int(argv[1])
    folder = argv[2]
    rng = random.Random(seed)
    kanji_rows = make_kanji_rows(rng)
    english_rows = make_english_rows(rng)
    song = make_song(rng, kanji_rows)
    if len(argv) == 4:
        song = mutate(random.Random(seed * 7919 + 1), song)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "song.mid"), "wb") as f:
        f.write(song)
    with open(os.path.join(folder, "kanji.csv"), "wb") as f:
        f.write(csv_bytes(kanji_rows, rng))
    with open(os.path.join(folder, "english.csv"), "wb") as f:
        f.write(csv_bytes(english_rows, rng))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
