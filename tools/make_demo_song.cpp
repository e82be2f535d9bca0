// make_demo_song: writes an XF karaoke song file from a plain-text score.
//
//   make_demo_song SCORE.txt OUT.mid
//   make_demo_song --band SCORE.txt OUT.mid
//
// The score is UTF-8 text, one item per line; "#" starts a comment.
//
//   division 480        ticks per quarter note (default 480)
//   tempo 80            quarter notes per minute (default 120)
//   tail 480            ticks of silence after the last note (default 480)
//   480 69 さ           a note: length in ticks, MIDI note number, lyric
//   480 69              a note without a lyric of its own
//   120 - /             a rest; a lyric on a rest stands at the rest's start
//
// Notes follow each other without gaps; rests make the gaps. A lyric is any
// text without blanks; it is written in Shift-JIS (code page 932) at the
// note's start tick.
//
// The file written: MThd (format 0, one track), MTrk (tempo, note on and
// note off on channel 0, end of track), XFIH (end of track only) and XFKM
// (the lyric meta events, end of track), in that order with nothing between.
//
// With --band the song gets an accompaniment of its own, written from the
// melody, in 4/4 bars of four quarter notes: on channel 2 a chord a bar
// (strings, the triad of A minor's chords that holds most of the bar's
// melody), on channel 3 its root as a bass line (fingered bass, on beats 1
// and 3), on channel 10 a soft brush of drums; and the XF header names the
// song (XFln). The melody stays on channel 1 (the sung one).

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/byte_order.h"
#include "platform/cp932.h"

namespace {

struct ScoreItem {
  uint32_t ticks = 0;
  int note = -1;        // -1 for a rest
  std::string lyric;    // code page 932; empty for none
};

struct Score {
  uint32_t division = 480;
  uint32_t microsecondsPerQuarter = 500000;
  uint32_t tail = 480;
  std::vector<ScoreItem> items;
};

// A failure names the line and what is wrong with it.
struct ScoreError {
  std::string text;
};

bool ParseNumber(const std::string& word, long lo, long hi, long& out) {
  if (word.empty() || word.find_first_not_of("0123456789") != std::string::npos || word.size() > 9)
    return false;
  out = std::stol(word);
  return out >= lo && out <= hi;
}

Score ReadScore(std::istream& in) {
  Score score;
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string word; words >> word;) w.push_back(word);
    if (w.empty()) continue;
    auto fail = [&](std::string_view what) {
      return ScoreError{"line " + std::to_string(number) + ": " + std::string(what)};
    };
    long value = 0;
    if (w[0] == "division" || w[0] == "tempo" || w[0] == "tail") {
      if (w.size() != 2) throw fail("expected one number after " + w[0]);
      if (w[0] == "division") {
        if (!ParseNumber(w[1], 1, 0x7FFF, value)) throw fail("division must be 1..32767");
        score.division = static_cast<uint32_t>(value);
      } else if (w[0] == "tempo") {
        if (!ParseNumber(w[1], 4, 1000, value)) throw fail("tempo must be 4..1000 quarter notes per minute");
        score.microsecondsPerQuarter = static_cast<uint32_t>(60000000 / value);
      } else {
        if (!ParseNumber(w[1], 0, 0xFFFFFF, value)) throw fail("tail must be 0..16777215 ticks");
        score.tail = static_cast<uint32_t>(value);
      }
      continue;
    }
    if (w.size() < 2 || w.size() > 3) throw fail("expected: ticks note [lyric]");
    ScoreItem item;
    if (!ParseNumber(w[0], 1, 0xFFFFFF, value)) throw fail("length must be 1..16777215 ticks");
    item.ticks = static_cast<uint32_t>(value);
    if (w[1] != "-") {
      if (!ParseNumber(w[1], 1, 127, value)) throw fail("note must be 1..127 or - for a rest");
      item.note = static_cast<int>(value);
    }
    if (w.size() == 3) {
      auto sjis = lirabell::Utf8ToCp932(w[2]);
      if (!sjis) throw fail("the lyric has no Shift-JIS form");
      if (sjis->size() > 127) throw fail("the lyric is longer than 127 bytes");
      item.lyric = *sjis;
    }
    score.items.push_back(std::move(item));
  }
  if (score.items.empty()) throw ScoreError{"the score has no notes"};
  return score;
}

class TrackWriter {
 public:
  void Delta(uint32_t ticks) {
    // Variable-length quantity: 7 bits per byte, most significant first.
    uint8_t groups[5];
    int n = 0;
    do {
      groups[n++] = ticks & 0x7F;
      ticks >>= 7;
    } while (ticks != 0);
    while (n > 1) bytes_.push_back(static_cast<char>(groups[--n] | 0x80));
    bytes_.push_back(static_cast<char>(groups[0]));
  }
  void Bytes(std::initializer_list<int> values) {
    for (int v : values) bytes_.push_back(static_cast<char>(v));
  }
  void Meta(uint32_t delta, int type, std::string_view data) {
    Delta(delta);
    Bytes({0xFF, type});
    Delta(static_cast<uint32_t>(data.size()));
    bytes_.append(data);
  }
  // The chunk: tag, 32-bit big-endian length, events.
  std::string Chunk(std::string_view tag) const {
    std::string out(tag);
    lirabell::AppendBe32(out, static_cast<uint32_t>(bytes_.size()));
    return out + bytes_;
  }

 private:
  std::string bytes_;
};

// A format 0 file of one track: the header, then `chunks` (MTrk, XFIH, XFKM).
std::string SongFile(uint32_t division, const std::string& chunks) {
  std::string file = "MThd";
  lirabell::AppendBe32(file, 6);
  file += std::string{0, 0, 0, 1};  // format 0, one track
  file.push_back(static_cast<char>(division >> 8));
  file.push_back(static_cast<char>(division & 0xFF));
  return file + chunks;
}

// Walks the score once: its lyrics into `karaoke` (`lyricTick`: the last
// one's tick), each note handed to `note` with its start tick, the counts
// kept. Gives the tick after the last item.
template <typename OnNote>
uint32_t WalkScore(const Score& score, TrackWriter& karaoke, uint32_t& lyricTick, int& notes, int& lyrics,
                   OnNote note) {
  uint32_t tick = 0;
  lyricTick = 0;
  notes = lyrics = 0;
  for (const ScoreItem& item : score.items) {
    if (!item.lyric.empty()) {
      karaoke.Meta(tick - lyricTick, 0x05, item.lyric);
      lyricTick = tick;
      ++lyrics;
    }
    if (item.note >= 0) {
      note(tick, item);
      ++notes;
    }
    tick += item.ticks;
  }
  return tick;
}

std::string BuildSong(const Score& score, int& notes, int& lyrics, uint32_t& endTick) {
  TrackWriter melody, info, karaoke;
  const uint32_t tempo = score.microsecondsPerQuarter;
  melody.Meta(0, 0x51, std::string{static_cast<char>(tempo >> 16), static_cast<char>((tempo >> 8) & 0xFF),
                                   static_cast<char>(tempo & 0xFF)});
  uint32_t melodyTick = 0, lyricTick = 0;
  const uint32_t tick = WalkScore(score, karaoke, lyricTick, notes, lyrics, [&](uint32_t at, const ScoreItem& item) {
    melody.Delta(at - melodyTick);
    melody.Bytes({0x90, item.note, 100});
    melody.Delta(item.ticks);
    melody.Bytes({0x80, item.note, 64});
    melodyTick = at + item.ticks;
  });
  // The song ends a little after its last note, so that the last note lies
  // wholly inside the song's length.
  endTick = tick + score.tail;
  melody.Meta(endTick - melodyTick, 0x2F, "");
  info.Meta(0, 0x2F, "");
  karaoke.Meta(endTick - lyricTick, 0x2F, "");

  return SongFile(score.division, melody.Chunk("MTrk") + info.Chunk("XFIH") + karaoke.Chunk("XFKM"));
}

// One event of the band version's track, at its absolute tick.
struct TimedEvent {
  uint32_t tick = 0;
  int order = 0;  // at the same tick: note-offs first, then the rest in writing order
  std::string bytes;
};

struct Chord {
  int root;  // MIDI note of the bass (octave 2)
  std::vector<int> notes;  // the triad (octave 3-4)
};

// The chords of A minor a bar may take, each with its pitch classes.
const std::vector<Chord>& Chords() {
  static const std::vector<Chord> chords = {
      {45, {57, 60, 64}},  // Am
      {50, {57, 62, 65}},  // Dm
      {40, {56, 59, 64}},  // E
      {41, {57, 60, 65}},  // F
      {48, {55, 60, 64}},  // C
  };
  return chords;
}

// The chord that holds most of the melody's time in [from, to).
const Chord& ChordOfBar(const Score& score, uint32_t from, uint32_t to) {
  const Chord* best = &Chords()[0];
  uint32_t bestTime = 0;
  for (const Chord& chord : Chords()) {
    uint32_t held = 0, tick = 0;
    for (const ScoreItem& item : score.items) {
      const uint32_t a = std::max(tick, from), b = std::min(tick + item.ticks, to);
      if (item.note >= 0 && a < b) {
        for (int n : chord.notes)
          if (n % 12 == item.note % 12) held += b - a;
      }
      tick += item.ticks;
    }
    if (held > bestTime) {
      bestTime = held;
      best = &chord;
    }
  }
  return *best;
}

std::string BuildBandSong(const Score& score, int& notes, int& lyrics, uint32_t& endTick) {
  std::vector<TimedEvent> events;
  auto add = [&events](uint32_t tick, int order, std::initializer_list<int> values) {
    std::string bytes;
    for (int v : values) bytes.push_back(static_cast<char>(v));
    events.push_back({tick, order, bytes});
  };
  const uint32_t tempo = score.microsecondsPerQuarter;
  add(0, 1, {0xFF, 0x51, 3, static_cast<int>(tempo >> 16), static_cast<int>((tempo >> 8) & 0xFF),
             static_cast<int>(tempo & 0xFF)});
  // Programs, volumes and reverb sends of the band.
  add(0, 1, {0xC0, 52});        // melody guide: choir aahs (muted under the voice)
  add(0, 1, {0xC1, 48});        // strings
  add(0, 1, {0xB1, 7, 70});
  add(0, 1, {0xB1, 91, 60});
  add(0, 1, {0xC2, 33});        // fingered bass
  add(0, 1, {0xB2, 7, 95});
  add(0, 1, {0xB9, 7, 60});
  TrackWriter info, karaoke;
  uint32_t lyricTick = 0;
  const uint32_t tick = WalkScore(score, karaoke, lyricTick, notes, lyrics, [&](uint32_t at, const ScoreItem& item) {
    add(at, 1, {0x90, item.note, 100});
    add(at + item.ticks, 0, {0x80, item.note, 64});
  });
  const uint32_t bar = 4 * score.division;
  for (uint32_t from = 0; from < tick; from += bar) {
    const Chord& chord = ChordOfBar(score, from, from + bar);
    for (int n : chord.notes) {
      add(from, 1, {0x91, n, 70});
      add(from + bar, 0, {0x81, n, 64});
    }
    for (uint32_t beat = 0; beat < 4; beat += 2) {
      const uint32_t at = from + beat * score.division;
      add(at, 1, {0x92, chord.root, 100});
      add(at + 2 * score.division - score.division / 8, 0, {0x82, chord.root, 64});
    }
    for (uint32_t beat = 0; beat < 4; ++beat) {
      const uint32_t at = from + beat * score.division;
      add(at, 1, {0x99, beat % 2 == 0 ? 36 : 38, beat % 2 == 0 ? 70 : 45});  // kick, snare (brushed softly)
      add(at + score.division / 4, 0, {0x89, beat % 2 == 0 ? 36 : 38, 64});
      add(at, 1, {0x99, 42, 40});  // closed hi-hat
      add(at + score.division / 4, 0, {0x89, 42, 64});
    }
  }
  endTick = ((tick + bar - 1) / bar) * bar + score.tail;
  std::stable_sort(events.begin(), events.end(), [](const TimedEvent& a, const TimedEvent& b) {
    return a.tick != b.tick ? a.tick < b.tick : a.order < b.order;
  });
  TrackWriter track;
  uint32_t at = 0;
  for (const TimedEvent& event : events) {
    track.Delta(event.tick - at);
    for (char c : event.bytes) track.Bytes({static_cast<unsigned char>(c)});
    at = event.tick;
  }
  track.Meta(endTick - at, 0x2F, "");
  info.Meta(0, 0x01, lirabell::Sjis("XFln:JP:さくら さくら (伴奏つき):日本古謡:日本古謡::リラベル:lirabell-conv:"));
  info.Meta(0, 0x2F, "");
  karaoke.Meta(endTick - lyricTick, 0x2F, "");

  return SongFile(score.division, track.Chunk("MTrk") + info.Chunk("XFIH") + karaoke.Chunk("XFKM"));
}

}  // namespace

int main(int argc, char** argv) {
  const bool band = argc == 4 && std::string(argv[1]) == "--band";
  if (band) {
    --argc;
    ++argv;
  }
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_demo_song [--band] SCORE.txt OUT.mid\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "make_demo_song: cannot read %s\n", argv[1]);
    return 1;
  }
  Score score;
  try {
    score = ReadScore(in);
  } catch (const ScoreError& e) {
    std::fprintf(stderr, "make_demo_song: %s: %s\n", argv[1], e.text.c_str());
    return 1;
  }
  int notes = 0, lyrics = 0;
  uint32_t endTick = 0;
  const std::string song =
      band ? BuildBandSong(score, notes, lyrics, endTick) : BuildSong(score, notes, lyrics, endTick);
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out.write(song.data(), static_cast<std::streamsize>(song.size()));
  out.close();
  if (!out) {
    std::fprintf(stderr, "make_demo_song: cannot write %s\n", argv[2]);
    return 1;
  }
  const double seconds = static_cast<double>(endTick) / score.division * score.microsecondsPerQuarter / 1e6;
  std::printf("%s: %d notes, %d lyrics, %u ticks (%.1f s), %zu bytes\n", argv[2], notes, lyrics, endTick,
              seconds, song.size());
  return 0;
}
