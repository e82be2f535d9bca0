#include "lyrics/convert_pipeline.h"

#include <algorithm>
#include <array>
#include <limits>
#include <memory>

#include "lyrics/english_words.h"
#include "lyrics/ime_reading.h"
#include "lyrics/kana_marks.h"
#include "lyrics/kanji_dictionary.h"
#include "lyrics/lyric_text.h"
#include "lyrics/lyrics.h"
#include "midi/track_edit.h"
#include "platform/cp932.h"
#include "platform/files.h"
#include "platform/limits.h"
#include "platform/messages.h"

namespace lirabell {
namespace {

// The texts the steps build hold at most this many bytes before their zero.
constexpr std::size_t kTextLimit = kLyricTextBufferSize - 1;

// The number words of the digits 0 to 9, each digit spelled on its own.
const std::array<std::string, 10>& NumberWords() {
  static const std::array<std::string, 10> words = {
      Sjis("ぜろ"), Sjis("いち"), Sjis("に"), Sjis("さん"), Sjis("し"),
      Sjis("ご"),   Sjis("ろく"), Sjis("なな"), Sjis("はち"), Sjis("く")};
  return words;
}

}  // namespace

std::string DictionaryPath(const std::string& folder, const std::string& fileName) {
  return JoinPath(folder, fileName);
}

void DeleteCharacters(std::string& text, unsigned char byte, const std::string& doubleByte) {
  const std::string copy = text;
  std::string kept;
  kept.reserve(copy.size());
  std::size_t i = 0;
  while (i < copy.size()) {
    if (IsLeadByte(copy[i]) && i + 1 < copy.size()) {
      const bool drop = doubleByte.size() == 2 && copy[i] == doubleByte[0] && copy[i + 1] == doubleByte[1];
      if (!drop) kept.append(copy, i, 2);
      i += 2;
      continue;
    }
    // A lead byte at the very end has no second byte: it is kept as it is.
    if (static_cast<unsigned char>(copy[i]) != byte || IsLeadByte(copy[i])) kept.push_back(copy[i]);
    ++i;
  }
  text = kept;
}

void CCantorixConvert::StripCharacters(unsigned char byte, const std::string& doubleByte) {
  if (!song.lyricTrack) return;
  MidiTrack& lyrics = *song.lyricTrack;
  for (int i = 0; i < lyrics.count(); ++i) {
    MidiEvent& event = lyrics.at(i);
    if (!event.IsLyric()) continue;
    std::string text(event.Text());
    DeleteCharacters(text, byte, doubleByte);
    if (text.empty()) {
      WriteEventText(event, std::string(1, '\0'));
      continue;
    }
    // The kept bytes go back to the start of the event's own buffer.
    event.SetText(text);
  }
}

void CCantorixConvert::SpellOutDigits() {
  if (!song.lyricTrack) return;
  const auto& words = NumberWords();
  MidiTrack& lyrics = *song.lyricTrack;
  for (int i = 0; i < lyrics.count(); ++i) {
    MidiEvent& event = lyrics.at(i);
    if (!event.IsLyric()) continue;
    const std::string text(event.Text());
    std::string out;
    std::size_t k = 0;
    while (k < text.size()) {
      const unsigned char b = static_cast<unsigned char>(text[k]);
      std::string piece;
      if (IsLeadByte(b) && k + 1 < text.size()) {
        const unsigned char second = static_cast<unsigned char>(text[k + 1]);
        // Full-width digits are 0x824F ("０") to 0x8258 ("９").
        if (b == 0x82 && second >= 0x4F && second <= 0x58) {
          piece = words[second - 0x4F];
        } else {
          piece = text.substr(k, 2);
        }
        k += 2;
      } else {
        piece = (b >= '0' && b <= '9') ? words[b - '0'] : std::string(1, static_cast<char>(b));
        ++k;
      }
      if (!AppendBounded(out, piece, kTextLimit)) break;
    }
    if (!out.empty()) WriteEventText(event, out);
  }
}

void CCantorixConvert::ApplyDictionary(const std::string& dictionaryFolder) {
  CCantorixConvertDictionary step(dictionaryFolder, song, melodyChannel);
}

namespace {

// Whether the ticks of a track never go back and stay within a delta's range.
bool TicksOnlyGrow(const MidiTrack& track) {
  std::int64_t tick = 0;
  for (const auto& event : track.events) {
    if (event->delta < 0) return false;
    tick += event->delta;
  }
  return tick <= std::numeric_limits<int>::max();
}

}  // namespace

void CCantorixConvert::SplitAtNoteStarts() {
  if (!song.lyricTrack || !song.melodyTrack) return;
  MidiTrack& lyrics = *song.lyricTrack;
  const MidiTrack& melody = *song.melodyTrack;
  // The notes come in tick order, and so do the lyric events, so the first
  // lyric event at or after a note is found by a cursor that only moves
  // forward: `pos` is its index, `before` the tick of the event before it.
  // Events are inserted only at the cursor, which leaves both true. A track
  // whose ticks could go back (a negative delta) or whose differences would
  // not fit a delta is walked from its start for every note instead.
  bool forward = TicksOnlyGrow(melody) && TicksOnlyGrow(lyrics);
  std::size_t pos = 0;
  std::int64_t before = 0;
  WalkTicks(melody, [&](const MidiEvent& note, std::int64_t noteTick) {
    if (!note.IsMelodyNote(melodyChannel)) return true;

    // The first lyric-track event at or after the note.
    int r = -1;
    std::int64_t tick = 0;
    if (forward) {
      while (pos < lyrics.events.size() && before + lyrics.events[pos]->delta < noteTick) {
        before += lyrics.events[pos]->delta;
        ++pos;
      }
      if (pos < lyrics.events.size()) {
        r = static_cast<int>(pos);
        tick = before + lyrics.events[pos]->delta;
      }
    } else {
      int index = 0;
      WalkTicks(lyrics, [&](const MidiEvent&, std::int64_t at) {
        if (at >= noteTick) {
          r = index;
          tick = at;
          return false;
        }
        ++index;
        return true;
      });
    }
    if (r < 0) return false;  // the note lies after every lyric: no later note is looked at
    if (tick == noteTick || r == 0) return true;

    int c = r - 1;
    if (!lyrics.at(c).IsLyric()) return true;
    if (lyrics.at(c).Text() == "/") {
      c = r - 2;
      if (c < 0 || !lyrics.at(c).IsLyric()) return true;
    }
    MidiEvent& source = lyrics.at(c);
    const std::string text(source.Text());
    if (text.size() < 4) return true;

    const std::string rest = text.substr(2);
    source.CutText(2);

    auto added = std::make_unique<MidiEvent>();
    added->kind = kKindMeta;
    added->subtype = kMetaLyric;
    WriteEventText(*added, rest.empty() ? std::string(1, '\0') : rest);
    InsertEventAtTick(std::move(added), lyrics, noteTick);
    return true;
  });
}

void CCantorixConvert::ConvertReadings(const std::string& dictionaryFolder) {
  if (!song.lyricTrack) return;
  if (IsSingleByteLyrics(song)) return;
  { CCantorixConvertPhonetic phonetic(song); }
  { CCantorixConvertEnglish english(dictionaryFolder, song); }
}

LyricTickIndex::LyricTickIndex(const MidiSong& song) {
  if (!song.lyricTrack) return;
  ticks_ = AbsoluteTicks(*song.lyricTrack);
  ordered_ = std::is_sorted(ticks_.begin(), ticks_.end());
}

std::pair<int, int> LyricTickIndex::At(std::int64_t tick) const {
  if (!ordered_) return {0, static_cast<int>(ticks_.size())};
  const auto [first, end] = std::equal_range(ticks_.begin(), ticks_.end(), tick);
  return {static_cast<int>(first - ticks_.begin()), static_cast<int>(end - ticks_.begin())};
}

int FindLyricAtTick(std::string& text, const MidiSong& song, std::int64_t tick) {
  return FindLyricAtTick(text, song, tick, LyricTickIndex(song));
}

int FindLyricAtTick(std::string& text, const MidiSong& song, std::int64_t tick, const LyricTickIndex& index) {
  static const std::string intro = Sjis("イントロ");
  static const std::string ending = Sjis("エンディング");
  static const std::string fullWidthBlank = Sjis("　");
  text.clear();
  int found = -1;
  if (song.lyricTrack) {
    const MidiTrack& lyrics = *song.lyricTrack;
    const auto [first, end] = index.At(tick);
    const int last = std::min(end, lyrics.count());
    for (int i = first; i < last; ++i) {
      const MidiEvent& event = lyrics.at(i);
      if (!index.Holds(i, tick) || !event.IsLyric()) continue;
      if (event.Length() == 0) {
        text.clear();
      } else {
        text = event.Text();
        if (!text.empty() && (text[0] == '<' || text[0] == '>')) text.erase(0, 1);
        text = CutCp932(text, kTextLimit);
        if (found == -1) found = i;
      }
      // An intro or ending mark, or "/", gives way to a later lyric at the tick.
      if (text != intro && text != ending && text != "/") break;
    }
  }
  if (found == -1 || (!text.empty() && text[0] == '/')) text.clear();
  if (text == intro || text == ending) text.clear();
  DeleteCharacters(text, ' ', fullWidthBlank);
  return found;
}

void ConvertLyrics(MidiSong& song, const std::string& dictionaryFolder) {
  if (!song.lyricTrack) return;
  CCantorixConvert convert(song);
  if (song.division != 480) ShowMessage(Sjis(msg::kDivisionWarning));
  ReplaceRubyReadings(song);
  convert.StripCharacters(' ', Sjis("　"));
  convert.StripCharacters('<', std::string());
  convert.SpellOutDigits();
  convert.ApplyDictionary(dictionaryFolder);
  convert.SplitAtNoteStarts();
  ResolveKanaMarks(convert);
  convert.ConvertReadings(dictionaryFolder);
}

}  // namespace lirabell
