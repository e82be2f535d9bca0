/*
 * Walks the lyric track once and writes its texts back with a hiragana vowel wherever a mark
 * stood. The pass carries one remembered kana along; katakana is folded to hiragana before it is
 * remembered, because the vowel table has hiragana keys. Both lookup tables hold code page 932
 * text, so a lookup takes one two-byte character.
 */
#include "lyrics/kana_marks.h"

#include <map>
#include <utility>

#include "lyrics/convert_pipeline.h"
#include "lyrics/lyric_text.h"
#include "platform/cp932.h"
#include "platform/limits.h"

namespace lirabell {
namespace {

// Kana -> the vowel it ends in, 80 entries.
const std::map<std::string, std::string>& VowelTable() {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid.
  static const std::map<std::string, std::string> table = [] {
    const std::pair<const char*, const char*> rows[] = {
        {"あかさたなはまやらわがざだばぱぁゃ", "あ"},
        {"いきしちにひみりぎじぢびぴぃ", "い"},
        {"うくすつぬふむゆるぐずづぶぷぅゅっ", "う"},
        {"えけせてねへめれげぜでべぺぇ", "え"},
        {"おこそとのほもよろをごぞどぼぽぉょ", "お"},
        {"ん", "ん"},
    };
    std::map<std::string, std::string> built;
    for (const auto& [kana, vowel] : rows) {
      const std::string keys = Sjis(kana);
      const std::string value = Sjis(vowel);
      // Each kana is two bytes in code page 932, so the row is cut in steps of two.
      for (std::size_t i = 0; i + 1 < keys.size(); i += 2) built[keys.substr(i, 2)] = value;
    }
    return built;
  }();
  return table;
}

// Katakana ァ (U+30A1) .. ン (U+30F3) without ヮ, ヰ, ヱ -> hiragana, 80 entries.
const std::map<std::string, std::string>& KatakanaTable() {
  static const std::map<std::string, std::string> table = [] {
    std::map<std::string, std::string> built;
    for (char32_t c = 0x30A1; c <= 0x30F3; ++c) {
      if (c == 0x30EE || c == 0x30F0 || c == 0x30F1) continue;
      // Three-byte UTF-8, enough for this range: U+30A1 gives E3 82 A1, and its hiragana, 0x60
      // lower, is U+3041.
      auto utf8 = [](char32_t u) {
        std::string s;
        s += static_cast<char>(0xE0 | (u >> 12));
        s += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (u & 0x3F));
        return s;
      };
      built[Sjis(utf8(c))] = Sjis(utf8(c - 0x60));
    }
    return built;
  }();
  return table;
}

}  // namespace

std::string VowelOf(const std::string& kana) {
  const auto& table = VowelTable();
  const auto found = table.find(kana);
  if (found == table.end()) {
    static const std::string a = Sjis("あ");
    return a;
  }
  return found->second;
}

std::string KatakanaToHiragana(const std::string& character) {
  const auto& table = KatakanaTable();
  const auto found = table.find(character);
  return found == table.end() ? character : found->second;
}

void ResolveKanaMarks(CCantorixConvert& convert) {
  static const std::string smallTsu = Sjis("っ");
  static const std::string smallTsuKatakana = Sjis("ッ");
  static const std::string longMark = Sjis("ー");
  if (!convert.song.lyricTrack) return;
  MidiTrack& lyrics = *convert.song.lyricTrack;
  // Declared outside the loop so a mark opening an event sees the previous event's kana; a mark
  // before any kana gives う.
  std::string remembered = Sjis("つ");
  for (int i = 0; i < lyrics.count(); ++i) {
    MidiEvent& event = lyrics.at(i);
    if (!event.IsLyric() || event.Length() == 0) continue;
    const std::string text(event.Text());
    std::string out;
    std::size_t k = 0;
    bool full = false;
    while (k < text.size() && !full) {
      // Single bytes leave the remembered kana alone, so a mark after a space still takes the
      // earlier vowel.
      if (!IsLeadByte(text[k]) || k + 1 >= text.size()) {
        // A single byte (or a lead byte without its second byte at the end).
        full = !AppendBounded(out, text.substr(k, 1), kLyricTextBufferSize - 1);
        ++k;
        continue;
      }
      const std::string character = text.substr(k, 2);
      k += 2;
      if (character == smallTsu || character == smallTsuKatakana || character == longMark) {
        // Storing the vowel lets repeated long marks work: かーー becomes かああ, since あ maps to
        // itself. After katakana the vowel is still hiragana: カー becomes カあ.
        remembered = VowelOf(remembered);
        full = !AppendBounded(out, remembered, kLyricTextBufferSize - 1);
      } else {
        full = !AppendBounded(out, character, kLyricTextBufferSize - 1);
      }
      if (character != smallTsu && character != longMark) remembered = KatakanaToHiragana(character);
    }
    if (!out.empty()) WriteEventText(event, out);
  }
}

}  // namespace lirabell
