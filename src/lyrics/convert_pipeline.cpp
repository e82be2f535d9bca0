#include "lyrics/convert_pipeline.h"

#include <algorithm>
#include <array>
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
    if (!IsLyricEvent(event)) continue;
    std::string text = EventText(event);
    DeleteCharacters(text, byte, doubleByte);
    if (text.empty()) {
      WriteEventText(event, std::string(1, '\0'));
      continue;
    }
    // The kept bytes go back to the start of the event's own buffer.
    if (event.data.size() < text.size() + 1) event.data.resize(text.size() + 8, 0);
    std::copy(text.begin(), text.end(), event.data.begin());
    event.data[text.size()] = 0;
    event.length = static_cast<int>(text.size());
  }
}

void CCantorixConvert::SpellOutDigits() {
  if (!song.lyricTrack) return;
  const auto& words = NumberWords();
  MidiTrack& lyrics = *song.lyricTrack;
  for (int i = 0; i < lyrics.count(); ++i) {
    MidiEvent& event = lyrics.at(i);
    if (!IsLyricEvent(event)) continue;
    const std::string text = EventText(event);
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

void CCantorixConvert::SplitAtNoteStarts() {
  if (!song.lyricTrack || !song.melodyTrack) return;
  MidiTrack& lyrics = *song.lyricTrack;
  const MidiTrack& melody = *song.melodyTrack;
  long long noteTick = 0;
  for (int m = 0; m < melody.count(); ++m) {
    const MidiEvent& note = melody.at(m);
    noteTick += note.delta;
    if (!IsMelodyNote(note, melodyChannel)) continue;

    // The first lyric-track event at or after the note.
    int r = -1;
    long long tick = 0;
    for (int i = 0; i < lyrics.count(); ++i) {
      tick += lyrics.at(i).delta;
      if (tick >= noteTick) {
        r = i;
        break;
      }
    }
    if (r < 0) return;  // the note lies after every lyric: no later note is looked at
    if (tick == noteTick || r == 0) continue;

    int c = r - 1;
    if (!IsLyricEvent(lyrics.at(c))) continue;
    if (EventText(lyrics.at(c)) == "/") {
      c = r - 2;
      if (c < 0 || !IsLyricEvent(lyrics.at(c))) continue;
    }
    MidiEvent& source = lyrics.at(c);
    const std::string text = EventText(source);
    if (text.size() < 4) continue;

    const std::string rest = text.substr(2);
    SetEventByte(source, 2, 0);
    source.length = 2;

    auto added = std::make_unique<MidiEvent>();
    InitEvent(*added);
    added->kind = kKindMeta;
    added->subtype = kMetaLyric;
    WriteEventText(*added, rest.empty() ? std::string(1, '\0') : rest);
    InsertEventAtTick(std::move(added), lyrics, static_cast<int>(noteTick));
  }
}

void CCantorixConvert::ConvertReadings(const std::string& dictionaryFolder) {
  if (!song.lyricTrack) return;
  if (IsSingleByteLyrics(song)) return;
  { CCantorixConvertPhonetic phonetic(song); }
  { CCantorixConvertEnglish english(dictionaryFolder, song); }
}

int FindLyricAtTick(std::string& text, const MidiSong& song, int tick) {
  static const std::string intro = Sjis("イントロ");
  static const std::string ending = Sjis("エンディング");
  static const std::string fullWidthBlank = Sjis("　");
  text.clear();
  int found = -1;
  if (song.lyricTrack) {
    const MidiTrack& lyrics = *song.lyricTrack;
    long long at = 0;
    for (int i = 0; i < lyrics.count(); ++i) {
      const MidiEvent& event = lyrics.at(i);
      at += event.delta;
      if (at != tick || !IsLyricEvent(event)) continue;
      if (event.length == 0) {
        text.clear();
      } else {
        text = EventText(event);
        if (!text.empty() && (text[0] == '<' || text[0] == '>')) text.erase(0, 1);
        TruncateText(text, kTextLimit);
        if (found == -1) found = i;
      }
      if (text == intro || text == ending || text == "/") continue;
      break;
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
