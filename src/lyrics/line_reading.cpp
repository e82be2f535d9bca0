#include "lyrics/line_reading.h"

#include <algorithm>
#include <optional>

#include "platform/cp932.h"
#include "platform/utf8.h"

namespace lirabell {
namespace {

using Text32 = std::u32string;

// A kanji's reading is rarely longer than this many kana; a run of kanji
// is matched against at most this many reading characters per kanji.
constexpr std::size_t kMaxKanaPerKanji = 8;

enum class Kind { kKana, kKanji, kOther };

Kind KindOf(char32_t c) {
  if ((c >= 0x3041 && c <= 0x3094) || (c >= 0x30A1 && c <= 0x30F4) || c == U'ー') return Kind::kKana;
  if ((c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0xF900 && c <= 0xFAFF) ||
      c == U'々' || c == U'〆' || c == U'ヵ' || c == U'ヶ' || (c >= 0x309D && c <= 0x309E) ||
      (c >= 0x30FD && c <= 0x30FE))
    return Kind::kKanji;
  return Kind::kOther;
}

// Katakana compare as their hiragana.
char32_t Folded(char32_t c) { return (c >= 0x30A1 && c <= 0x30F4) ? c - 0x60 : c; }

// Small kana, っ and ー belong to the mora before them.
bool StartsMora(char32_t c) {
  switch (Folded(c)) {
    case U'ぁ': case U'ぃ': case U'ぅ': case U'ぇ': case U'ぉ':
    case U'ゃ': case U'ゅ': case U'ょ': case U'ゎ': case U'っ': case U'ー':
      return false;
    default:
      return true;
  }
}

Text32 Decode(const std::string& cp932) { return DecodeUtf8(Cp932ToUtf8Lossy(cp932)); }

std::optional<std::string> Encode(const Text32& text) { return Utf8ToCp932(EncodeUtf8(text)); }

// One kana or kanji of the line: the text it stands in and its place there.
struct Item {
  std::size_t text = 0;
  std::size_t at = 0;
  Kind kind = Kind::kKana;
  char32_t c = 0;
};

// The kana of the items [from, to) stand at `p` of the reading.
bool KanaMatch(const std::vector<Item>& items, std::size_t from, std::size_t to, const Text32& reading, std::size_t p) {
  if (p + (to - from) > reading.size()) return false;
  for (std::size_t k = from; k < to; ++k, ++p)
    if (Folded(reading[p]) != Folded(items[k].c)) return false;
  return true;
}

}  // namespace

bool NeedsReading(const std::string& cp932Text) {
  for (char32_t c : Decode(cp932Text))
    if (KindOf(c) == Kind::kKanji) return true;
  return false;
}

std::string WithoutKanji(const std::string& cp932Text) {
  Text32 kept;
  for (char32_t c : Decode(cp932Text))
    if (KindOf(c) != Kind::kKanji) kept.push_back(c);
  return Encode(kept).value_or(std::string());
}

std::string LineTextForReading(const std::vector<std::string>& cp932Texts) {
  Text32 line;
  std::size_t characters = 0;
  for (const std::string& text : cp932Texts) {
    for (char32_t c : Decode(text)) {
      if (KindOf(c) == Kind::kOther) {
        if (!line.empty() && line.back() != U' ') line.push_back(U' ');
        continue;
      }
      if (++characters > kLineReadingLimit) return {};
      line.push_back(c);
    }
  }
  while (!line.empty() && line.back() == U' ') line.pop_back();
  return Encode(line).value_or(std::string());
}

bool SplitLineReading(const std::vector<std::string>& cp932Texts, const std::string& cp932Reading,
                      std::vector<std::string>& out) {
  std::vector<Text32> texts;
  texts.reserve(cp932Texts.size());
  std::vector<Item> items;
  for (std::size_t t = 0; t < cp932Texts.size(); ++t) {
    texts.push_back(Decode(cp932Texts[t]));
    for (std::size_t at = 0; at < texts[t].size(); ++at) {
      const Kind kind = KindOf(texts[t][at]);
      if (kind != Kind::kOther) items.push_back({t, at, kind, texts[t][at]});
    }
  }
  // The reading's kana; a kanji in it is a word the service could not read.
  Text32 reading;
  for (char32_t c : Decode(cp932Reading)) {
    const Kind kind = KindOf(c);
    if (kind == Kind::kKanji) return false;
    if (kind == Kind::kKana) reading.push_back(c);
  }

  // Per item, the reading it is replaced by; kanji items only.
  std::vector<Text32> given(items.size());
  std::size_t p = 0;
  std::size_t i = 0;
  while (i < items.size()) {
    if (items[i].kind == Kind::kKana) {
      if (!KanaMatch(items, i, i + 1, reading, p)) return false;
      ++p;
      ++i;
      continue;
    }
    // A run of kanji [i, j), then a run of kana [j, k).
    std::size_t j = i;
    while (j < items.size() && items[j].kind == Kind::kKanji) ++j;
    std::size_t k = j;
    while (k < items.size() && items[k].kind == Kind::kKana) ++k;
    if (p >= reading.size()) return false;
    std::size_t length = 0;
    if (j == items.size()) {
      length = reading.size() - p;
    } else {
      // The shortest reading after which the kana that follow stand.
      const std::size_t left = reading.size() - p;
      const std::size_t most = std::min(left >= k - j ? left - (k - j) : 0, kMaxKanaPerKanji * (j - i));
      for (std::size_t n = 1; n <= most && length == 0; ++n)
        if (KanaMatch(items, j, k, reading, p + n)) length = n;
      if (length == 0) return false;
    }
    const Text32 part = reading.substr(p, length);
    // Where the part's morae start, and how many kanji each text of the run holds.
    std::vector<std::size_t> moraStarts;
    for (std::size_t m = 0; m < part.size(); ++m)
      if (m == 0 || StartsMora(part[m])) moraStarts.push_back(m);
    const std::size_t morae = moraStarts.size();
    const std::size_t kanji = j - i;
    std::size_t done = 0, previousCut = 0;
    for (std::size_t first = i; first < j;) {
      std::size_t last = first;
      while (last < j && items[last].text == items[first].text) ++last;
      done += last - first;
      // The morae up to this text's end, by its share of the run's kanji.
      const std::size_t cutMora = last == j ? morae : (morae * done + kanji / 2) / kanji;
      const std::size_t cut = cutMora >= morae ? part.size() : moraStarts[cutMora];
      if (cut > previousCut) given[first] = part.substr(previousCut, cut - previousCut);
      previousCut = std::max(previousCut, cut);
      first = last;
    }
    p += length;
    i = j;
  }
  if (p != reading.size()) return false;

  std::vector<std::string> result;
  result.reserve(texts.size());
  std::size_t item = 0;
  for (std::size_t t = 0; t < texts.size(); ++t) {
    Text32 text;
    for (std::size_t at = 0; at < texts[t].size(); ++at) {
      if (item < items.size() && items[item].text == t && items[item].at == at) {
        if (items[item].kind == Kind::kKanji) text += given[item];
        else text.push_back(items[item].c);
        ++item;
        continue;
      }
      text.push_back(texts[t][at]);
    }
    auto encoded = Encode(text);
    if (!encoded) return false;
    result.push_back(std::move(*encoded));
  }
  out = std::move(result);
  return true;
}

}  // namespace lirabell
