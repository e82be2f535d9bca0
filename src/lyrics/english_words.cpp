/*
 * Replaces English words in the lyric events by the kana of a two-column table. The constructor of
 * the step loads the table and hands each lyric that has a length to ConvertText. That cuts the
 * text into double-byte characters, runs of letters and other single bytes, and passes only the
 * runs to ConvertWord.
 */
#include "lyrics/english_words.h"

#include "lyrics/convert_pipeline.h"
#include "lyrics/lyric_text.h"
#include "platform/cp932.h"
#include "platform/limits.h"

namespace lirabell {
namespace {

bool IsAsciiLetter(unsigned char b) { return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z'); }

}  // namespace

CEnglishToKana::CEnglishToKana(const std::string& path) : table(CListFile::Load(path, 2)) {}

CEnglishToKana::~CEnglishToKana() {
  if (table) table->Free();
}

void LowerCaseLetters(std::string& text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const unsigned char b = static_cast<unsigned char>(text[i]);
    // The second byte of a double-byte character can itself lie in A to Z. Taking the pair as one
    // keeps the test below from turning it into another character.
    if (IsLeadByte(b) && i + 1 < text.size()) {
      const unsigned char second = static_cast<unsigned char>(text[i + 1]);
      // Full-width Ａ..Ｚ are 0x8260..0x8279, ａ..ｚ 0x8281..0x829A.
      if (b == 0x82 && second >= 0x60 && second <= 0x79) text[i + 1] = static_cast<char>(second + 0x21);
      i += 2;
      continue;
    }
    if (b >= 'A' && b <= 'Z') text[i] = static_cast<char>(b + 32);
    ++i;
  }
}

int ConvertWord(const CEnglishToKana& table, std::string& word, std::string& out) {
  // Copied before lowering, so a word without a row keeps its capitals: "Love" is looked up as
  // "love" but comes back as "Love".
  out = word;
  LowerCaseLetters(word);
  if (table.table) {
    const CListFile& list = *table.table;
    for (int row = 0; row < list.rowCount; ++row) {
      // The scan goes on after a match, so a later row overrides it. An empty second cell removes
      // the word.
      if (list.Cell(row, 0) == word) out = list.Cell(row, 1);
    }
  }
  return static_cast<int>(out.size());
}

void ConvertText(const CEnglishToKana& table, const std::string& text, std::string& out) {
  constexpr std::size_t limit = kLyricTextBufferSize - 1;
  out.clear();
  std::size_t i = 0;
  while (i < text.size()) {
    const unsigned char b = static_cast<unsigned char>(text[i]);
    std::string piece;
    if (IsLeadByte(b) && i + 1 < text.size()) {
      piece = text.substr(i, 2);
      i += 2;
    } else if (IsAsciiLetter(b)) {
      std::string word;
      while (i < text.size() && IsAsciiLetter(static_cast<unsigned char>(text[i])) &&
             word.size() < static_cast<std::size_t>(kWordBufferSize - 1)) {
        word += text[i];
        ++i;
      }
      ConvertWord(table, word, piece);
    } else {
      piece = text.substr(i, 1);
      ++i;
    }
    // Stopping drops the rest of the lyric, so no shorter piece can follow a gap.
    if (!AppendBounded(out, piece, limit)) return;  // the buffer is full
  }
}

CCantorixConvertEnglish::CCantorixConvertEnglish(const std::string& dictionaryFolder, MidiSong& song)
    : english_(std::make_unique<CEnglishToKana>(DictionaryPath(dictionaryFolder, "english.csv"))) {
  if (!song.lyricTrack) return;
  MidiTrack& lyrics = *song.lyricTrack;
  for (int i = 0; i < lyrics.count(); ++i) {
    MidiEvent& event = lyrics.at(i);
    if (!event.IsLyric() || event.Length() == 0) continue;
    std::string converted;
    ConvertText(*english_, std::string(event.Text()), converted);
    // A lyric whose words all map to empty cells converts to nothing and keeps its old text.
    if (!converted.empty()) WriteEventText(event, converted);
  }
}

CCantorixConvertEnglish::~CCantorixConvertEnglish() = default;

}  // namespace lirabell
