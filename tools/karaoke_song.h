// Karaoke song files as the evaluation tools read and write them: the notes
// of the melody channel (0), its pitch bends and bend range, the tempos and
// the lyric events of a song (SMF format 0 + XFIH + XFKM), and the messy
// variants real karaoke files are written as, made from a clean song.
//
// Variants (deterministic for a seed):
//   clean     the song as it is
//   offset    lyric events moved off their notes: most within 90 ticks
//             either way, some up to 150
//   grouped   the morae of 2 or 3 consecutive notes in one event
//   ruby      such groups written as a kanji with its reading, 歌[うた]
//   melisma   long notes split in two; the second part has no lyric
//   marks     "/" "%" at ends, "<" ">" at starts, "^" and blank events,
//             blank events at the tick of a syllable
//   okurigana words written as a kanji with its okurigana in the next
//             event (閉 + じ), or a kanji over two notes and its okurigana
//             (迷 + う); KanjiWords() holds how each such word reads
//   comment   notes for the singer in parentheses, in events near notes,
//             some closing in a later event
//   all       all of them together
#pragma once

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "lyrics/lyrics.h"
#include "lyrics/mora.h"
#include "platform/cp932.h"
#include "support/song_builder.h"

namespace lirabell::karaoke {

using test::Bytes;
using test::TrackBuilder;

struct Note {
  std::int64_t tick = 0;
  int key = 60;
  std::int64_t duration = 0;
};
struct Lyric {
  std::int64_t tick = 0;
  std::string text;  // code page 932
  bool wordGoesOn = false;  // the next lyric event holds the rest of its word
};
struct Tempo {
  std::int64_t tick = 0;
  std::uint32_t microseconds = 500000;
};
// A pitch bend of the melody channel: -8192 .. 8191, 0 is none.
struct Bend {
  std::int64_t tick = 0;
  int value = 0;
};
// The bend range set by RPN 0 (data entry MSB = semitones, LSB = cents).
struct BendRange {
  std::int64_t tick = 0;
  double semitones = 2.0;
};
struct Song {
  std::vector<Note> notes;
  std::vector<Lyric> lyrics;
  std::vector<Tempo> tempos;
  std::vector<Bend> bends;
  std::vector<BendRange> bendRanges;
  int division = 480;
  std::vector<std::string> truth;  // per note, folded hiragana; empty: not scored
};

// --- reading -----------------------------------------------------------------

inline std::uint32_t ReadVarLen(const Bytes& b, std::size_t& p) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4 && p < b.size(); ++i) {
    const std::uint8_t c = b[p++];
    v = (v << 7) | (c & 0x7F);
    if (!(c & 0x80)) break;
  }
  return v;
}

// The events of one chunk body: notes, bends, bend ranges and tempos, or lyrics.
inline void ReadChunk(const Bytes& b, Song& song, bool lyricChunk) {
  std::size_t p = 0;
  std::int64_t tick = 0;
  std::uint8_t status = 0;
  std::map<int, std::vector<std::int64_t>> open;  // key -> start ticks
  int rpnMsb = 127;
  int rpnLsb = 127;
  double range = 2.0;
  while (p < b.size()) {
    tick += ReadVarLen(b, p);
    if (p >= b.size()) break;
    std::uint8_t c = b[p];
    if (c & 0x80) {
      status = c;
      ++p;
    }
    if (status == 0xFF) {
      if (p >= b.size()) break;
      const std::uint8_t type = b[p++];
      const std::uint32_t len = ReadVarLen(b, p);
      const std::string data(b.begin() + static_cast<long>(std::min(b.size(), p)),
                             b.begin() + static_cast<long>(std::min(b.size(), p + len)));
      p += len;
      if (type == 0x2F) break;
      if (type == 0x05 && lyricChunk) song.lyrics.push_back({tick, data});
      if (type == 0x51 && data.size() == 3)
        song.tempos.push_back({tick, (std::uint32_t{static_cast<std::uint8_t>(data[0])} << 16) |
                                         (std::uint32_t{static_cast<std::uint8_t>(data[1])} << 8) |
                                         std::uint32_t{static_cast<std::uint8_t>(data[2])}});
      continue;
    }
    if (status == 0xF0 || status == 0xF7) {
      p += ReadVarLen(b, p);
      continue;
    }
    const int kind = status & 0xF0;
    const int dataBytes = (kind == 0xC0 || kind == 0xD0) ? 1 : 2;
    if (p + dataBytes > b.size()) break;
    const int key = b[p];
    const int velocity = dataBytes == 2 ? b[p + 1] : 0;
    p += dataBytes;
    if ((status & 0x0F) != 0) continue;
    if (kind == 0xE0) {
      song.bends.push_back({tick, ((velocity << 7) | key) - 8192});
    } else if (kind == 0xB0) {
      if (key == 101) rpnMsb = velocity;
      if (key == 100) rpnLsb = velocity;
      if ((key == 6 || key == 38) && rpnMsb == 0 && rpnLsb == 0) {
        range = key == 6 ? velocity : static_cast<int>(range) + velocity / 100.0;
        song.bendRanges.push_back({tick, range});
      }
    } else if (kind == 0x90 && velocity > 0) {
      open[key].push_back(tick);
    } else if (kind == 0x80 || kind == 0x90) {
      auto& starts = open[key];
      if (starts.empty()) continue;
      song.notes.push_back({starts.front(), key, tick - starts.front()});
      starts.erase(starts.begin());
    }
  }
}

inline bool ReadSong(const std::string& path, Song& song) {
  std::ifstream file(path, std::ios::binary);
  Bytes bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (bytes.size() < 14) return false;
  song.division = (bytes[12] << 8) | bytes[13];
  std::size_t p = 8 + ((bytes[4] << 24) | (bytes[5] << 16) | (bytes[6] << 8) | bytes[7]);
  while (p + 8 <= bytes.size()) {
    const std::string tag(bytes.begin() + static_cast<long>(p), bytes.begin() + static_cast<long>(p + 4));
    const std::size_t len = (std::size_t{bytes[p + 4]} << 24) | (std::size_t{bytes[p + 5]} << 16) |
                            (std::size_t{bytes[p + 6]} << 8) | bytes[p + 7];
    const Bytes body(bytes.begin() + static_cast<long>(p + 8),
                     bytes.begin() + static_cast<long>(std::min(bytes.size(), p + 8 + len)));
    if (tag == "MTrk") ReadChunk(body, song, false);
    if (tag == "XFKM") ReadChunk(body, song, true);
    p += 8 + len;
  }
  std::stable_sort(song.notes.begin(), song.notes.end(), [](const Note& a, const Note& b) { return a.tick < b.tick; });
  // The truth: the first mora of the lyric at each note's start.
  std::map<std::int64_t, std::string> at;
  for (const Lyric& l : song.lyrics) at.emplace(l.tick, l.text);
  for (const Note& n : song.notes) {
    const auto found = at.find(n.tick);
    std::string truth;
    if (found != at.end()) {
      const auto morae = SplitMorae(found->second);
      if (!morae.empty()) truth = morae[0].kana;
    }
    song.truth.push_back(truth);
  }
  return !song.notes.empty();
}

// --- writing -----------------------------------------------------------------

inline void WriteSongFile(const Song& song, const std::string& path) {
  struct Timed {
    std::int64_t tick;
    int order;  // offs before tempos and controls before ons at one tick
    std::vector<std::uint8_t> raw;
  };
  std::vector<Timed> events;
  for (const Tempo& t : song.tempos)
    events.push_back({t.tick, 1, {0xFF, 0x51, 0x03, static_cast<std::uint8_t>(t.microseconds >> 16),
                                  static_cast<std::uint8_t>(t.microseconds >> 8), static_cast<std::uint8_t>(t.microseconds)}});
  for (const BendRange& r : song.bendRanges) {
    const int semitones = std::clamp(static_cast<int>(r.semitones), 0, 127);
    const int cents = std::clamp(static_cast<int>((r.semitones - semitones) * 100.0 + 0.5), 0, 99);
    events.push_back({r.tick, 1, {0xB0, 101, 0, 0xB0, 100, 0, 0xB0, 6, static_cast<std::uint8_t>(semitones), 0xB0, 38,
                                  static_cast<std::uint8_t>(cents)}});
  }
  for (const Bend& bend : song.bends) {
    const int v = std::clamp(bend.value, -8192, 8191) + 8192;
    events.push_back({bend.tick, 1, {0xE0, static_cast<std::uint8_t>(v & 0x7F), static_cast<std::uint8_t>(v >> 7)}});
  }
  for (const Note& n : song.notes) {
    events.push_back({n.tick, 2, {0x90, static_cast<std::uint8_t>(n.key), 100}});
    events.push_back({n.tick + n.duration, 0, {0x80, static_cast<std::uint8_t>(n.key), 64}});
  }
  std::stable_sort(events.begin(), events.end(), [](const Timed& a, const Timed& b) {
    return a.tick != b.tick ? a.tick < b.tick : a.order < b.order;
  });
  TrackBuilder melody;
  std::int64_t last = 0;
  for (const Timed& e : events) {
    melody.Delta(static_cast<std::uint32_t>(e.tick - last)).Raw(e.raw);
    last = e.tick;
  }
  melody.EndOfTrack(0);
  TrackBuilder lyrics;
  lyrics.Meta(0, 0x07, "$Lyrc:1:0:JP");
  last = 0;
  for (const Lyric& l : song.lyrics) {
    lyrics.Lyric(static_cast<std::uint32_t>(l.tick - last), l.text);
    last = l.tick;
  }
  lyrics.EndOfTrack(0);
  test::SongOptions options;
  options.division = song.division;
  const Bytes bytes = test::MakeSongFile(melody.bytes(), test::MinimalXfih(), lyrics.bytes(), options);
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// --- time --------------------------------------------------------------------

// Microseconds from the song's start at `tick`, by the song's tempos
// (120 beats a minute before the first).
inline double TickToMicroseconds(const Song& song, std::int64_t tick) {
  std::vector<Tempo> tempos = song.tempos;
  std::stable_sort(tempos.begin(), tempos.end(), [](const Tempo& a, const Tempo& b) { return a.tick < b.tick; });
  double us = 0.0;
  std::int64_t at = 0;
  std::uint32_t perBeat = 500000;
  const double division = song.division > 0 ? song.division : 480;
  for (const Tempo& t : tempos) {
    if (t.tick >= tick) break;
    us += static_cast<double>(t.tick - at) * perBeat / division;
    at = t.tick;
    perBeat = t.microseconds;
  }
  return us + static_cast<double>(tick - at) * perBeat / division;
}

// --- variants ----------------------------------------------------------------

// A small deterministic generator (the same numbers on every platform).
class Random {
 public:
  explicit Random(std::uint64_t seed) : engine_(seed) {}
  int Between(int low, int high) { return low + static_cast<int>(engine_() % static_cast<std::uint64_t>(high - low + 1)); }
  bool Chance(int percent) { return Between(0, 99) < percent; }

 private:
  std::mt19937_64 engine_;
};

inline void SortLyrics(Song& song) {
  std::stable_sort(song.lyrics.begin(), song.lyrics.end(), [](const Lyric& a, const Lyric& b) { return a.tick < b.tick; });
}

// Lyric events off their notes; an event never passes the one before it.
inline void MoveLyrics(Song& song, Random& random) {
  std::int64_t previous = -1;
  for (Lyric& l : song.lyrics) {
    const int offset = random.Chance(85) ? random.Between(-90, 90) : random.Between(-150, 150);
    l.tick = std::max<std::int64_t>({l.tick + offset, previous + 1, 0});
    previous = l.tick;
  }
}

// The lyric events of `size` consecutive notes from note `n`, one on each
// note's tick, no rest between the notes, none of them gone and each taken
// by `fits`; empty when there are none such.
template <typename Fits>
std::vector<std::size_t> WordAt(const Song& song, const std::map<std::int64_t, std::size_t>& at,
                                const std::vector<bool>& gone, std::size_t n, int size, Fits fits) {
  std::vector<std::size_t> members;
  for (int k = 0; k < size; ++k) {
    const Note& note = song.notes[n + k];
    const auto found = at.find(note.tick);
    if (found == at.end() || gone[found->second] || !fits(found->second)) return {};
    if (k > 0 && song.notes[n + k - 1].tick + song.notes[n + k - 1].duration != note.tick) return {};
    members.push_back(found->second);
  }
  return members;
}

// Removes the lyric events marked gone.
inline void DropGone(Song& song, const std::vector<bool>& gone) {
  std::vector<Lyric> kept;
  for (std::size_t i = 0; i < song.lyrics.size(); ++i)
    if (!gone[i]) kept.push_back(song.lyrics[i]);
  song.lyrics = kept;
}

// Joins the lyrics of 2 or 3 consecutive notes without a rest between them
// into the first one's event (as kana, or as a kanji with its ruby).
inline void GroupLyrics(Song& song, Random& random, bool ruby) {
  std::map<std::int64_t, std::size_t> at;
  for (std::size_t i = 0; i < song.lyrics.size(); ++i) at.emplace(song.lyrics[i].tick, i);
  std::vector<bool> gone(song.lyrics.size(), false);
  for (std::size_t n = 0; n < song.notes.size(); ++n) {
    if (!random.Chance(30)) continue;
    const int size = random.Between(2, 3);
    if (n + size > song.notes.size()) continue;
    const std::vector<std::size_t> members = WordAt(song, at, gone, n, size, [&song](std::size_t lyric) {
      return !SplitMorae(song.lyrics[lyric].text).empty();
    });
    if (members.empty()) continue;
    std::string text;
    for (std::size_t m : members) text += song.lyrics[m].text;
    song.lyrics[members[0]].text = ruby ? Sjis("歌[") + text + "]" : text;
    for (std::size_t k = 1; k < members.size(); ++k) gone[members[k]] = true;
    n += size - 1;
  }
  DropGone(song, gone);
}

// Splits notes of at least a quarter note in two (the second part often a
// step higher); the second part has no lyric and holds the first's vowel.
inline void SplitMelismas(Song& song, Random& random) {
  std::vector<Note> notes;
  std::vector<std::string> truth;
  for (std::size_t n = 0; n < song.notes.size(); ++n) {
    Note note = song.notes[n];
    if (note.duration >= song.division && !song.truth[n].empty() && random.Chance(30)) {
      const std::int64_t first = note.duration / 2 / 60 * 60;
      Note second{note.tick + first, note.key + (random.Chance(70) ? 2 : 0), note.duration - first};
      note.duration = first;
      notes.push_back(note);
      truth.push_back(song.truth[n]);
      notes.push_back(second);
      const std::string vowel = MoraVowel(song.truth[n]);
      truth.push_back(vowel.empty() ? song.truth[n] : vowel);
      continue;
    }
    notes.push_back(note);
    truth.push_back(song.truth[n]);
  }
  song.notes = notes;
  song.truth = truth;
}

// Words the variants write with a kanji (UTF-8): the kanji and its
// okurigana, and their reading. The reading service of the evaluation reads
// these and nothing else (a text without them has no reading).
inline std::map<std::string, std::string>& KanjiWords() {
  static std::map<std::string, std::string> words;
  return words;
}

// A lyric that is one plain kana mora and nothing else.
inline bool PlainMora(const std::string& text) {
  const auto morae = SplitMorae(text);
  return morae.size() == 1 && !morae[0].lengthened && !morae[0].closed && !morae[0].glideOnly &&
         FoldKana(text) == morae[0].kana && !MoraVowel(text).empty();
}

// Writes words of 2 or 3 consecutive notes without a rest between them as a
// kanji and its okurigana: the first note's kana (or the first two notes'
// kana, the kanji then covering both notes) become a kanji, the last note
// keeps its kana.
inline void SplitOkurigana(Song& song, Random& random) {
  static const std::vector<std::string> pool = [] {
    std::vector<std::string> kanji;
    const std::u32string all = U"閉迷抱歌空海山川花鳥風月雪星夜朝昼心夢愛恋涙声光影道街森林雨雲虹波島橋窓扉鍵紙筆本色春夏秋冬";
    for (char32_t c : all) {
      std::string utf8;
      if (c < 0x10000) {
        utf8 += static_cast<char>(0xE0 | (c >> 12));
        utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        utf8 += static_cast<char>(0x80 | (c & 0x3F));
      }
      kanji.push_back(utf8);
    }
    return kanji;
  }();
  std::map<std::int64_t, std::size_t> at;
  for (std::size_t i = 0; i < song.lyrics.size(); ++i) at.emplace(song.lyrics[i].tick, i);
  std::vector<bool> gone(song.lyrics.size(), false);
  std::size_t next = 0;
  for (std::size_t n = 0; n < song.notes.size(); ++n) {
    if (!random.Chance(25)) continue;
    const int size = random.Chance(60) ? 2 : 3;
    if (n + size > song.notes.size()) continue;
    const std::vector<std::size_t> members = WordAt(song, at, gone, n, size, [&song](std::size_t lyric) {
      return !song.lyrics[lyric].wordGoesOn && PlainMora(song.lyrics[lyric].text);
    });
    if (members.empty()) continue;
    std::string kana;
    for (std::size_t m : members) kana += Cp932ToUtf8Lossy(song.lyrics[m].text);
    const std::string okurigana = Cp932ToUtf8Lossy(song.lyrics[members.back()].text);
    // A kanji whose word with this okurigana reads the same, or a new one.
    std::string kanji;
    for (std::size_t tries = 0; tries < pool.size() && kanji.empty(); ++tries) {
      const std::string& candidate = pool[next++ % pool.size()];
      const auto known = KanjiWords().find(candidate + okurigana);
      if (known == KanjiWords().end() || known->second == kana) kanji = candidate;
    }
    if (kanji.empty()) continue;
    KanjiWords()[kanji + okurigana] = kana;
    Lyric& first = song.lyrics[members[0]];
    first.text = Sjis(kanji);
    first.wordGoesOn = true;
    if (size == 3) gone[members[1]] = true;
    if (random.Chance(30)) song.lyrics[members.back()].text = " " + song.lyrics[members.back()].text;
    n += size - 1;
  }
  DropGone(song, gone);
}

// Notes for the singer in parentheses a little after a syllable, before
// the next one; some close in a second event.
inline void AddComments(Song& song, Random& random) {
  static const std::vector<std::string> comments = {
      "（ここからPitch Bendなどの抑揚情報を入れました）", "(2番)", "（くりかえし）", "（1番は歌詞を割り当てただけです）"};
  std::vector<Lyric> added;
  for (std::size_t i = 0; i < song.lyrics.size(); ++i) {
    const Lyric& l = song.lyrics[i];
    if (l.wordGoesOn || !random.Chance(4)) continue;
    const std::int64_t until = i + 1 < song.lyrics.size() ? song.lyrics[i + 1].tick : l.tick + 240;
    if (until - l.tick < 4) continue;
    const std::int64_t tick = l.tick + random.Between(1, static_cast<int>(std::min<std::int64_t>(60, until - l.tick - 2)));
    const std::string text = Sjis(comments[static_cast<std::size_t>(random.Between(0, 3))]);
    if (random.Chance(30)) {
      // The closing parenthesis in a second event.
      const std::size_t half = text.size() / 2 / 2 * 2;
      added.push_back({tick, text.substr(0, half)});
      added.push_back({tick + 1, text.substr(half)});
    } else {
      added.push_back({tick, text});
    }
  }
  song.lyrics.insert(song.lyrics.end(), added.begin(), added.end());
  SortLyrics(song);
}

inline void AddMarks(Song& song, Random& random) {
  std::vector<Lyric> added;
  bool inWord = false;
  for (Lyric& l : song.lyrics) {
    // No line ends within a word.
    if (random.Chance(10) && !l.wordGoesOn) l.text += random.Chance(50) ? "/" : "%";
    if (random.Chance(5) && !inWord) l.text = (random.Chance(50) ? "<" : ">") + l.text;
    inWord = l.wordGoesOn;
    if (random.Chance(8)) added.push_back({l.tick, random.Chance(50) ? " " : Sjis("　")});
    if (random.Chance(5) && !l.wordGoesOn) added.push_back({l.tick + random.Between(1, 60), random.Chance(50) ? "^" : "/"});
  }
  // Blank events go before the syllable of their tick.
  std::vector<Lyric> merged = added;
  merged.insert(merged.end(), song.lyrics.begin(), song.lyrics.end());
  song.lyrics = merged;
  SortLyrics(song);
}

inline Song MakeVariant(const Song& clean, const std::string& variant, std::uint64_t seed) {
  Song song = clean;
  Random random(seed);
  const bool all = variant == "all";
  if (variant == "melisma" || all) SplitMelismas(song, random);
  if (variant == "grouped" || (all && random.Chance(50))) GroupLyrics(song, random, false);
  else if (variant == "ruby" || all) GroupLyrics(song, random, true);
  if (variant == "okurigana" || all) SplitOkurigana(song, random);
  if (variant == "comment" || all) AddComments(song, random);
  if (variant == "marks" || all) AddMarks(song, random);
  if (variant == "offset" || all) MoveLyrics(song, random);
  return song;
}


}  // namespace lirabell::karaoke
