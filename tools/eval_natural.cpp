// How often each note sings the right mora, in the default conversion and in
// natural singing, on clean karaoke songs whose lyric events sit exactly on
// their notes (each file is its own ground truth) and on messy variants made
// from them the way real karaoke files are written.
//
//   eval_natural SONG_FOLDER [SEED]
//
// Exit status 1 when natural singing falls below its goals: 99.5 % of the
// notes on the clean songs, 98 % on every messy variant, and no note sung
// with a syllable that is not kana.
//
// Every *.mid of the folder is read; for each variant the song is written to
// a temporary file and planned in both modes (nothing is rendered, no voice
// is needed). The truth of a note is the first mora of the lyric at its start
// ("とー" and "かっ" are と and か); a note a variant splits off as a melisma
// should hold the vowel of the note it came from. A note is right when it
// sings exactly one sample, and that sample's syllable is its truth
// (katakana and hiragana alike).
//
// With EVAL_NATURAL_SHOW set, every note natural singing gets wrong is
// printed.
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
//             (迷 + う); the reading service knows each such word
//   comment   notes for the singer in parentheses, in events near notes,
//             some closing in a later event
//   all       all of them together
//
// It also counts the notes natural singing gives a syllable that is not
// kana (a kanji, a Latin word), which should be none.
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "sing/conversion.h"
#include "lyrics/ime_reading.h"
#include "lyrics/lyrics.h"
#include "lyrics/mora.h"
#include "platform/cp932.h"
#include "platform/messages.h"
#include "support/song_builder.h"

namespace lirabell {
namespace {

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
struct Song {
  std::vector<Note> notes;
  std::vector<Lyric> lyrics;
  std::vector<Tempo> tempos;
  int division = 480;
  std::vector<std::string> truth;  // per note, folded hiragana; empty: not scored
};

// --- reading the clean songs -------------------------------------------------

std::uint32_t ReadVarLen(const Bytes& b, std::size_t& p) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4 && p < b.size(); ++i) {
    const std::uint8_t c = b[p++];
    v = (v << 7) | (c & 0x7F);
    if (!(c & 0x80)) break;
  }
  return v;
}

// The events of one chunk body: notes and tempos, or lyrics.
void ReadChunk(const Bytes& b, Song& song, bool lyricChunk) {
  std::size_t p = 0;
  std::int64_t tick = 0;
  std::uint8_t status = 0;
  std::map<int, std::vector<std::int64_t>> open;  // key -> start ticks
  while (p < b.size()) {
    tick += ReadVarLen(b, p);
    if (p >= b.size()) break;
    std::uint8_t c = b[p];
    if (c & 0x80) {
      status = c;
      ++p;
    }
    if (status == 0xFF) {
      const std::uint8_t type = b[p++];
      const std::uint32_t len = ReadVarLen(b, p);
      const std::string data(b.begin() + static_cast<long>(p), b.begin() + static_cast<long>(std::min(b.size(), p + len)));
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
    if (kind == 0x90 && velocity > 0) {
      open[key].push_back(tick);
    } else if (kind == 0x80 || kind == 0x90) {
      auto& starts = open[key];
      if (starts.empty()) continue;
      song.notes.push_back({starts.front(), key, tick - starts.front()});
      starts.erase(starts.begin());
    }
  }
}

bool ReadSong(const std::string& path, Song& song) {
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

// --- writing variants --------------------------------------------------------

void WriteSongFile(const Song& song, const std::string& path) {
  struct Timed {
    std::int64_t tick;
    int order;  // offs before tempos before ons at one tick
    std::vector<std::uint8_t> raw;
  };
  std::vector<Timed> events;
  for (const Tempo& t : song.tempos)
    events.push_back({t.tick, 1, {0xFF, 0x51, 0x03, static_cast<std::uint8_t>(t.microseconds >> 16),
                                  static_cast<std::uint8_t>(t.microseconds >> 8), static_cast<std::uint8_t>(t.microseconds)}});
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

// A small deterministic generator (the same numbers on every platform).
class Random {
 public:
  explicit Random(std::uint64_t seed) : engine_(seed) {}
  int Between(int low, int high) { return low + static_cast<int>(engine_() % static_cast<std::uint64_t>(high - low + 1)); }
  bool Chance(int percent) { return Between(0, 99) < percent; }

 private:
  std::mt19937_64 engine_;
};

void SortLyrics(Song& song) {
  std::stable_sort(song.lyrics.begin(), song.lyrics.end(), [](const Lyric& a, const Lyric& b) { return a.tick < b.tick; });
}

// Lyric events off their notes; an event never passes the one before it.
void MoveLyrics(Song& song, Random& random) {
  std::int64_t previous = -1;
  for (Lyric& l : song.lyrics) {
    const int offset = random.Chance(85) ? random.Between(-90, 90) : random.Between(-150, 150);
    l.tick = std::max<std::int64_t>({l.tick + offset, previous + 1, 0});
    previous = l.tick;
  }
}

// Joins the lyrics of 2 or 3 consecutive notes without a rest between them
// into the first one's event (as kana, or as a kanji with its ruby).
void GroupLyrics(Song& song, Random& random, bool ruby) {
  std::map<std::int64_t, std::size_t> at;
  for (std::size_t i = 0; i < song.lyrics.size(); ++i) at.emplace(song.lyrics[i].tick, i);
  std::vector<bool> gone(song.lyrics.size(), false);
  for (std::size_t n = 0; n < song.notes.size(); ++n) {
    if (!random.Chance(30)) continue;
    const int size = random.Between(2, 3);
    if (n + size > song.notes.size()) continue;
    std::vector<std::size_t> members;
    bool ok = true;
    for (int k = 0; k < size && ok; ++k) {
      const Note& note = song.notes[n + k];
      const auto found = at.find(note.tick);
      ok = found != at.end() && !gone[found->second] && !SplitMorae(song.lyrics[found->second].text).empty();
      if (k > 0) ok = ok && song.notes[n + k - 1].tick + song.notes[n + k - 1].duration == note.tick;
      if (ok) members.push_back(found->second);
    }
    if (!ok) continue;
    std::string text;
    for (std::size_t m : members) text += song.lyrics[m].text;
    song.lyrics[members[0]].text = ruby ? Sjis("歌[") + text + "]" : text;
    for (std::size_t k = 1; k < members.size(); ++k) gone[members[k]] = true;
    n += size - 1;
  }
  std::vector<Lyric> kept;
  for (std::size_t i = 0; i < song.lyrics.size(); ++i)
    if (!gone[i]) kept.push_back(song.lyrics[i]);
  song.lyrics = kept;
}

// Splits notes of at least a quarter note in two (the second part often a
// step higher); the second part has no lyric and holds the first's vowel.
void SplitMelismas(Song& song, Random& random) {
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
std::map<std::string, std::string>& KanjiWords() {
  static std::map<std::string, std::string> words;
  return words;
}

struct KanjiWordService : ReadingService {
  bool Read(const std::string& text, std::string& reading) override {
    reading.clear();
    bool found = false;
    std::size_t i = 0;
    while (i < text.size()) {
      std::size_t best = 0;
      for (const auto& [word, kana] : KanjiWords())
        if (word.size() > best && text.compare(i, word.size(), word) == 0) best = word.size();
      if (best > 0) {
        reading += KanjiWords().at(text.substr(i, best));
        i += best;
        found = true;
        continue;
      }
      reading += text[i];
      ++i;
    }
    if (!found) reading.clear();
    return true;
  }
};

// A lyric that is one plain kana mora and nothing else.
bool PlainMora(const std::string& text) {
  const auto morae = SplitMorae(text);
  return morae.size() == 1 && !morae[0].lengthened && !morae[0].closed && !morae[0].glideOnly &&
         FoldKana(text) == morae[0].kana && !MoraVowel(text).empty();
}

// Writes words of 2 or 3 consecutive notes without a rest between them as a
// kanji and its okurigana: the first note's kana (or the first two notes'
// kana, the kanji then covering both notes) become a kanji, the last note
// keeps its kana.
void SplitOkurigana(Song& song, Random& random) {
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
    std::vector<std::size_t> members;
    bool ok = true;
    for (int k = 0; k < size && ok; ++k) {
      const Note& note = song.notes[n + k];
      const auto found = at.find(note.tick);
      ok = found != at.end() && !gone[found->second] && !song.lyrics[found->second].wordGoesOn &&
           PlainMora(song.lyrics[found->second].text);
      if (k > 0) ok = ok && song.notes[n + k - 1].tick + song.notes[n + k - 1].duration == note.tick;
      if (ok) members.push_back(found->second);
    }
    if (!ok) continue;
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
  std::vector<Lyric> kept;
  for (std::size_t i = 0; i < song.lyrics.size(); ++i)
    if (!gone[i]) kept.push_back(song.lyrics[i]);
  song.lyrics = kept;
}

// Notes for the singer in parentheses a little after a syllable, before
// the next one; some close in a second event.
void AddComments(Song& song, Random& random) {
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

void AddMarks(Song& song, Random& random) {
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

Song MakeVariant(const Song& clean, const std::string& variant, std::uint64_t seed) {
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

// --- scoring -----------------------------------------------------------------

struct Score {
  long right = 0;
  long scored = 0;
  long notKana = 0;  // sung lines whose syllable is no kana mora
  double Percent() const { return scored == 0 ? 0.0 : 100.0 * static_cast<double>(right) / static_cast<double>(scored); }
};

// `label` names the song and variant in what EVAL_NATURAL_SHOW prints.
void ScoreMode(const std::string& dictionaryFolder, const Song& song, const std::string& path, const std::string& label,
               bool natural, Score& score) {
  ConvertOptions options;
  options.natural = natural;
  options.dictionaryFolder = dictionaryFolder;
  const SongPlan plan = PlanSong(path, Voice{}, options);
  std::map<std::int64_t, std::vector<std::string>> sung;  // note tick -> syllables
  for (const PlannedLine& r : plan.lines) {
    if (!r.Sung()) continue;
    sung[r.tick].push_back(FoldKana(r.syllable));
    if (natural && MoraVowel(r.syllable).empty()) {
      ++score.notKana;
      if (std::getenv("EVAL_NATURAL_SHOW"))
        std::printf("%s line at %lld sings %s\n", label.c_str(), static_cast<long long>(r.tick),
                    Cp932ToUtf8Lossy(r.syllable).c_str());
    }
  }
  for (std::size_t n = 0; n < song.notes.size(); ++n) {
    if (song.truth[n].empty()) continue;
    ++score.scored;
    const auto found = sung.find(song.notes[n].tick);
    if (found != sung.end() && found->second.size() == 1 && found->second[0] == song.truth[n]) {
      ++score.right;
    } else if (natural && std::getenv("EVAL_NATURAL_SHOW")) {
      std::string got;
      if (found != sung.end())
        for (const std::string& s : found->second) got += Cp932ToUtf8Lossy(s) + " ";
      std::printf("%s note %zu at %lld: wanted %s, sang %s\n", label.c_str(), n,
                  static_cast<long long>(song.notes[n].tick), Cp932ToUtf8Lossy(song.truth[n]).c_str(), got.c_str());
    }
  }
}

}  // namespace
}  // namespace lirabell

int main(int argc, char** argv) {
  using namespace lirabell;
  if (argc < 2) {
    std::fprintf(stderr, "usage: eval_natural SONG_FOLDER [SEED]\n");
    return 2;
  }
  const std::string folder = argv[1];
  const std::uint64_t seed = argc > 2 ? std::stoull(argv[2]) : 12;
  std::vector<std::string> files;
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name.size() > 4 && name.substr(name.size() - 4) == ".mid") files.push_back(folder + "/" + name);
    }
    closedir(dir);
  }
  std::sort(files.begin(), files.end());
  if (files.empty()) {
    std::fprintf(stderr, "eval_natural: no .mid files in %s\n", folder.c_str());
    return 1;
  }

  DiscardSink quiet;
  ScopedMessageSink sink(&quiet);
  ScopedReadingService readings([] { return std::make_unique<KanjiWordService>(); });
  char work[] = "/tmp/eval_natural.XXXXXX";
  if (!mkdtemp(work)) return 1;
  const std::string workDir = work;
  std::ofstream(workDir + "/kanji.csv").flush();
  std::ofstream(workDir + "/english.csv").flush();
  const std::string songPath = workDir + "/variant.mid";

  const std::vector<std::string> variants = {"clean",   "offset",    "grouped", "ruby", "melisma",
                                             "marks",   "okurigana", "comment", "all"};
  std::map<std::string, std::pair<Score, Score>> scores;  // variant -> (default, natural)
  for (std::size_t f = 0; f < files.size(); ++f) {
    Song clean;
    if (!ReadSong(files[f], clean)) continue;
    for (std::size_t v = 0; v < variants.size(); ++v) {
      KanjiWords().clear();
      const Song song = MakeVariant(clean, variants[v], seed * 1000003 + f * 101 + v);
      WriteSongFile(song, songPath);
      const std::string label = files[f] + " (" + variants[v] + ")";
      ScoreMode(workDir, song, songPath, label, false, scores[variants[v]].first);
      ScoreMode(workDir, song, songPath, label, true, scores[variants[v]].second);
    }
  }
  std::remove(songPath.c_str());
  std::remove((workDir + "/kanji.csv").c_str());
  std::remove((workDir + "/english.csv").c_str());
  rmdir(workDir.c_str());

  int status = 0;
  std::printf("%zu songs, seed %llu: notes singing the right mora\n", files.size(),
              static_cast<unsigned long long>(seed));
  std::printf("%-10s %8s %10s %10s\n", "variant", "notes", "default", "natural");
  for (const std::string& v : variants) {
    const auto& [standard, natural] = scores[v];
    std::printf("%-10s %8ld %9.2f%% %9.2f%%\n", v.c_str(), natural.scored, standard.Percent(), natural.Percent());
  }
  long notKana = 0;
  for (const std::string& v : variants) notKana += scores[v].second.notKana;
  std::printf("natural singing: %ld sung line(s) with a syllable that is not kana\n", notKana);
  if (notKana > 0) status = 1;
  for (const std::string& v : variants) {
    const double goal = v == "clean" ? 99.5 : 98.0;
    if (scores[v].second.Percent() < goal) {
      std::printf("natural singing is below its goal of %.1f%% on %s\n", goal, v.c_str());
      status = 1;
    }
  }
  return status;
}
