#include "lyrics/line_reading.h"

#include <algorithm>
#include <optional>
#include <map>
#include <utility>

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

// Matches the items against the reading: kana stand for themselves, each run
// of kanji takes a part of the reading after which the rest still matches.
// Of the ways that match, the one whose runs read the number of morae
// expected of their texts wins (the notes of each event); among equals the
// one whose first runs take the shortest parts. Each (run, place in the
// reading) is worked out once.
struct ReadingMatch {
  static constexpr std::size_t kNoMatch = static_cast<std::size_t>(-1);
  struct Best {
    std::size_t cost = kNoMatch;
    std::size_t length = 0;
  };

  const std::vector<Item>& items;
  const Text32& reading;
  const std::vector<int>& expected;
  const std::vector<int>& kanaMorae;  // per text, the morae of its own kana
  std::vector<Text32>& given;
  std::map<std::pair<std::size_t, std::size_t>, Best> known;

  // The cost of the best match of the items from i with the reading from p.
  std::size_t Cost(std::size_t i, std::size_t p) {
    while (i < items.size() && items[i].kind == Kind::kKana) {
      if (!KanaMatch(items, i, i + 1, reading, p)) return kNoMatch;
      ++i;
      ++p;
    }
    if (i == items.size()) return p == reading.size() ? 0 : kNoMatch;
    if (p >= reading.size()) return kNoMatch;
    const auto found = known.find({i, p});
    if (found != known.end()) return found->second.cost;
    std::size_t j = i;
    while (j < items.size() && items[j].kind == Kind::kKanji) ++j;
    std::size_t k = j;
    while (k < items.size() && items[k].kind == Kind::kKana) ++k;
    Best best;
    if (j == items.size()) {
      best = {Mismatch(i, j, p, reading.size() - p), reading.size() - p};
    } else {
      const std::size_t left = reading.size() - p;
      const std::size_t most = std::min(left >= k - j ? left - (k - j) : 0, kMaxKanaPerKanji * (j - i));
      for (std::size_t n = 1; n <= most; ++n) {
        if (!KanaMatch(items, j, k, reading, p + n)) continue;
        const std::size_t rest = Cost(j, p + n);
        if (rest == kNoMatch) continue;
        const std::size_t cost = rest + Mismatch(i, j, p, n);
        if (cost < best.cost) best = {cost, n};
        if (best.cost == 0) break;
      }
    }
    known[{i, p}] = best;
    return best.cost;
  }

  // Gives each run its part of the best match found by Cost(0, 0).
  void GiveBest() {
    std::size_t i = 0, p = 0;
    while (i < items.size()) {
      if (items[i].kind == Kind::kKana) {
        ++i;
        ++p;
        continue;
      }
      std::size_t j = i;
      while (j < items.size() && items[j].kind == Kind::kKanji) ++j;
      const std::size_t length = known.at({i, p}).length;
      Give(i, j, reading.substr(p, length));
      i = j;
      p += length;
    }
  }

  // How far the morae of the run's part (`length` reading characters from
  // p) are from the morae its texts expect beyond their own kana; 0 when
  // they expect nothing.
  std::size_t Mismatch(std::size_t i, std::size_t j, std::size_t p, std::size_t length) const {
    std::size_t want = 0;
    for (std::size_t m = i; m < j; ++m) {
      const std::size_t t = items[m].text;
      if ((m == i || t != items[m - 1].text) && t < expected.size() && expected[t] > 0)
        want += static_cast<std::size_t>(std::max(1, expected[t] - kanaMorae[t]));
    }
    if (want == 0) return 0;
    std::size_t morae = 0;
    for (std::size_t m = p; m < p + length; ++m)
      if (m == p || StartsMora(reading[m])) ++morae;
    return morae > want ? morae - want : want - morae;
  }

  // The run of kanji [i, j) reads `part`: each text of the run takes its
  // share of the morae by its number of kanji, on the first of its kanji.
  void Give(std::size_t i, std::size_t j, const Text32& part) {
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
      const std::size_t cutMora = last == j ? morae : (morae * done + kanji / 2) / kanji;
      const std::size_t cut = cutMora >= morae ? part.size() : moraStarts[cutMora];
      given[first] = cut > previousCut ? part.substr(previousCut, cut - previousCut) : Text32();
      previousCut = std::max(previousCut, cut);
      first = last;
    }
  }
};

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
                      std::vector<std::string>& out, const std::vector<int>& expectedMorae) {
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
  std::vector<int> kanaMorae(texts.size(), 0);
  for (const Item& item : items)
    if (item.kind == Kind::kKana && StartsMora(item.c)) ++kanaMorae[item.text];
  ReadingMatch match{items, reading, expectedMorae, kanaMorae, given, {}};
  if (match.Cost(0, 0) == ReadingMatch::kNoMatch) return false;
  match.GiveBest();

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
