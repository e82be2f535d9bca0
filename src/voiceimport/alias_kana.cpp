#include "voiceimport/alias_kana.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>

#include "platform/cp932.h"
#include "platform/utf8.h"
#include "voiceimport/bank_text.h"

namespace lirabell::voiceimport {
namespace {

struct Spelling {
  const char* romaji;
  const char* kana;
};

// Hepburn and kunrei (Nihon-shiki) spellings of every syllable, and the
// spellings of the small kana that input methods use. Spellings that mean
// two things ("ti", "tu", "si", "zi", "di", "du") are here with their kunrei
// meaning; RomajiConventions overrides them.
constexpr Spelling kRomaji[] = {
    {"a", "あ"}, {"i", "い"}, {"u", "う"}, {"e", "え"}, {"o", "お"},
    {"ka", "か"}, {"ki", "き"}, {"ku", "く"}, {"ke", "け"}, {"ko", "こ"},
    {"sa", "さ"}, {"shi", "し"}, {"si", "し"}, {"su", "す"}, {"se", "せ"}, {"so", "そ"},
    {"ta", "た"}, {"chi", "ち"}, {"ti", "ち"}, {"tsu", "つ"}, {"tu", "つ"}, {"te", "て"}, {"to", "と"},
    {"na", "な"}, {"ni", "に"}, {"nu", "ぬ"}, {"ne", "ね"}, {"no", "の"},
    {"ha", "は"}, {"hi", "ひ"}, {"fu", "ふ"}, {"hu", "ふ"}, {"he", "へ"}, {"ho", "ほ"},
    {"ma", "ま"}, {"mi", "み"}, {"mu", "む"}, {"me", "め"}, {"mo", "も"},
    {"ya", "や"}, {"yu", "ゆ"}, {"yo", "よ"}, {"ye", "いぇ"},
    {"ra", "ら"}, {"ri", "り"}, {"ru", "る"}, {"re", "れ"}, {"ro", "ろ"},
    {"wa", "わ"}, {"wo", "を"}, {"wi", "うぃ"}, {"we", "うぇ"}, {"who", "うぉ"}, {"whi", "うぃ"}, {"whe", "うぇ"},
    {"n", "ん"}, {"nn", "ん"}, {"n'", "ん"},
    {"ga", "が"}, {"gi", "ぎ"}, {"gu", "ぐ"}, {"ge", "げ"}, {"go", "ご"},
    {"za", "ざ"}, {"ji", "じ"}, {"zi", "じ"}, {"zu", "ず"}, {"ze", "ぜ"}, {"zo", "ぞ"},
    {"da", "だ"}, {"di", "ぢ"}, {"du", "づ"}, {"dzu", "づ"}, {"de", "で"}, {"do", "ど"},
    {"ba", "ば"}, {"bi", "び"}, {"bu", "ぶ"}, {"be", "べ"}, {"bo", "ぼ"},
    {"pa", "ぱ"}, {"pi", "ぴ"}, {"pu", "ぷ"}, {"pe", "ぺ"}, {"po", "ぽ"},
    // Youon.
    {"kya", "きゃ"}, {"kyu", "きゅ"}, {"kye", "きぇ"}, {"kyo", "きょ"},
    {"sha", "しゃ"}, {"shu", "しゅ"}, {"she", "しぇ"}, {"sho", "しょ"},
    {"sya", "しゃ"}, {"syu", "しゅ"}, {"sye", "しぇ"}, {"syo", "しょ"},
    {"cha", "ちゃ"}, {"chu", "ちゅ"}, {"che", "ちぇ"}, {"cho", "ちょ"},
    {"tya", "ちゃ"}, {"tyu", "ちゅ"}, {"tye", "ちぇ"}, {"tyo", "ちょ"},
    {"cya", "ちゃ"}, {"cyu", "ちゅ"}, {"cye", "ちぇ"}, {"cyo", "ちょ"},
    {"nya", "にゃ"}, {"nyu", "にゅ"}, {"nye", "にぇ"}, {"nyo", "にょ"},
    {"hya", "ひゃ"}, {"hyu", "ひゅ"}, {"hye", "ひぇ"}, {"hyo", "ひょ"},
    {"mya", "みゃ"}, {"myu", "みゅ"}, {"mye", "みぇ"}, {"myo", "みょ"},
    {"rya", "りゃ"}, {"ryu", "りゅ"}, {"rye", "りぇ"}, {"ryo", "りょ"},
    {"gya", "ぎゃ"}, {"gyu", "ぎゅ"}, {"gye", "ぎぇ"}, {"gyo", "ぎょ"},
    {"ja", "じゃ"}, {"ju", "じゅ"}, {"je", "じぇ"}, {"jo", "じょ"},
    {"jya", "じゃ"}, {"jyu", "じゅ"}, {"jye", "じぇ"}, {"jyo", "じょ"},
    {"zya", "じゃ"}, {"zyu", "じゅ"}, {"zye", "じぇ"}, {"zyo", "じょ"},
    {"dya", "ぢゃ"}, {"dyu", "ぢゅ"}, {"dye", "ぢぇ"}, {"dyo", "ぢょ"},
    {"bya", "びゃ"}, {"byu", "びゅ"}, {"bye", "びぇ"}, {"byo", "びょ"},
    {"pya", "ぴゃ"}, {"pyu", "ぴゅ"}, {"pye", "ぴぇ"}, {"pyo", "ぴょ"},
    // Syllables of loanwords.
    {"fa", "ふぁ"}, {"fi", "ふぃ"}, {"fe", "ふぇ"}, {"fo", "ふぉ"}, {"fyu", "ふゅ"},
    {"va", "ヴぁ"}, {"vi", "ヴぃ"}, {"vu", "ヴ"}, {"ve", "ヴぇ"}, {"vo", "ヴぉ"},
    {"tsa", "つぁ"}, {"tsi", "つぃ"}, {"tse", "つぇ"}, {"tso", "つぉ"},
    {"thi", "てぃ"}, {"thu", "てゅ"}, {"dhi", "でぃ"}, {"dhu", "でゅ"},
    {"twu", "とぅ"}, {"dwu", "どぅ"}, {"kwa", "くぁ"}, {"gwa", "ぐぁ"},
    // Small kana.
    {"xa", "ぁ"}, {"xi", "ぃ"}, {"xu", "ぅ"}, {"xe", "ぇ"}, {"xo", "ぉ"},
    {"la", "ぁ"}, {"li", "ぃ"}, {"lu", "ぅ"}, {"le", "ぇ"}, {"lo", "ぉ"},
    {"xya", "ゃ"}, {"xyu", "ゅ"}, {"xyo", "ょ"}, {"lya", "ゃ"}, {"lyu", "ゅ"}, {"lyo", "ょ"},
    {"xtu", "っ"}, {"ltu", "っ"}, {"xtsu", "っ"}, {"ltsu", "っ"}, {"xwa", "ゎ"}, {"lwa", "ゎ"},
};

const std::map<std::string, std::string>& RomajiTable() {
  static const std::map<std::string, std::string> table = [] {
    std::map<std::string, std::string> t;
    for (const Spelling& s : kRomaji) t.emplace(s.romaji, s.kana);
    return t;
  }();
  return table;
}


bool IsKana(char32_t c) { return (c >= U'ぁ' && c <= U'ゖ') || (c >= U'ァ' && c <= U'ヺ') || c == U'ー'; }

bool IsSmallKana(char32_t c) {
  return c == U'ぁ' || c == U'ぃ' || c == U'ぅ' || c == U'ぇ' || c == U'ぉ' || c == U'ゃ' || c == U'ゅ' || c == U'ょ' ||
         c == U'ゎ';
}

// Katakana ァ..ン -> hiragana, as the lyrics turn readings; ゔ, which code
// page 932 lacks, -> ヴ.
std::u32string ToHiragana(std::u32string text) {
  for (char32_t& c : text) {
    if (c >= U'ァ' && c <= U'ン') c -= 0x60;
    else if (c == U'ゔ') c = U'ヴ';
  }
  return text;
}

bool IsBlank(char32_t c) { return c == U' ' || c == U'\t' || c == U'\u3000'; }

AliasReading Unmapped(std::string why) {
  AliasReading r;
  r.kind = AliasKind::Unmapped;
  r.why = std::move(why);
  return r;
}

}  // namespace

RomajiConventions ConventionsOf(const std::vector<std::string>& aliases) {
  std::set<std::string> words;
  for (const std::string& alias : aliases) {
    std::string word = Trim(alias);
    if (word.rfind("-", 0) == 0) word = Trim(word.substr(1));
    while (!word.empty() && std::isdigit(static_cast<unsigned char>(word.back()))) word.pop_back();
    std::transform(word.begin(), word.end(), word.begin(), [](unsigned char ch) { return std::tolower(ch); });
    words.insert(word);
  }
  auto has = [&](const char* w) { return words.count(w) > 0; };
  RomajiConventions c;
  // A spelling means the loanword syllable only when the bank spells both.
  c.tiIsTei = has("chi") && has("ti");
  c.tuIsTou = has("tsu") && has("tu");
  c.siIsSui = has("shi") && has("si");
  c.ziIsZui = has("ji") && has("zi");
  // "di" and "du" go with "ti" and "tu": a bank that writes its da row
  // da di du de do without the loanword t syllables means ぢ and づ.
  c.diIsDei = c.tiIsTei && has("di");
  c.duIsDou = c.tuIsTou && has("du");
  return c;
}

std::vector<std::string> DescribeConventions(const RomajiConventions& c) {
  std::vector<std::string> lines;
  if (c.tiIsTei) lines.push_back("\"ti\" is てぃ (the bank also spells ち \"chi\")");
  if (c.tuIsTou) lines.push_back("\"tu\" is とぅ (the bank also spells つ \"tsu\")");
  if (c.siIsSui) lines.push_back("\"si\" is すぃ (the bank also spells し \"shi\")");
  if (c.ziIsZui) lines.push_back("\"zi\" is ずぃ (the bank also spells じ \"ji\")");
  if (c.diIsDei) lines.push_back("\"di\" is でぃ (the bank also has \"ti\" for てぃ)");
  if (c.duIsDou) lines.push_back("\"du\" is どぅ (the bank also has \"tu\" for とぅ)");
  return lines;
}

AliasReading AliasToKana(const std::string& alias, const RomajiConventions& conventions) {
  std::u32string text = DecodeUtf8(Trim(alias));
  AliasReading reading;
  // "- か": the syllable after a rest.
  if (!text.empty() && text[0] == U'-') {
    reading.blankForm = true;
    text.erase(0, 1);
    while (!text.empty() && IsBlank(text.front())) text.erase(0, 1);
  }
  if (text.empty()) return Unmapped("names no syllable");
  // "a か": a VCV alias.
  if (std::any_of(text.begin(), text.end(), IsBlank)) {
    reading.kind = AliasKind::Vcv;
    reading.why = "a VCV alias (the vowel before, then the syllable), not one syllable";
    return reading;
  }
  while (text.size() > 1 && text.back() >= U'0' && text.back() <= U'9') {
    text.pop_back();
    reading.anotherTake = true;
  }
  std::u32string kana;
  if (std::all_of(text.begin(), text.end(), IsKana)) {
    kana = ToHiragana(text);
    // One syllable: a full kana and at most one small kana after it (ん
    // and っ stand alone).
    bool one = !IsSmallKana(kana[0]) && kana[0] != U'ー' &&
               (kana.size() == 1 || (kana.size() == 2 && IsSmallKana(kana[1]) && kana[0] != U'ん' && kana[0] != U'っ'));
    if (!one) return Unmapped("is not the kana of one syllable");
  } else {
    std::string word = EncodeUtf8(text);
    bool ascii = std::all_of(word.begin(), word.end(), [](unsigned char ch) { return ch < 0x80; });
    if (!ascii) return Unmapped("is neither kana nor romaji");
    std::transform(word.begin(), word.end(), word.begin(), [](unsigned char ch) { return std::tolower(ch); });
    const std::map<std::string, std::string> overrides = {
        {"ti", conventions.tiIsTei ? "てぃ" : ""}, {"tu", conventions.tuIsTou ? "とぅ" : ""},
        {"si", conventions.siIsSui ? "すぃ" : ""}, {"zi", conventions.ziIsZui ? "ずぃ" : ""},
        {"di", conventions.diIsDei ? "でぃ" : ""}, {"du", conventions.duIsDou ? "どぅ" : ""}};
    auto over = overrides.find(word);
    if (over != overrides.end() && !over->second.empty()) {
      kana = DecodeUtf8(over->second);
    } else {
      auto found = RomajiTable().find(word);
      if (found == RomajiTable().end()) return Unmapped("is no romaji syllable of the kana table");
      kana = DecodeUtf8(found->second);
    }
  }
  reading.kana = EncodeUtf8(kana);
  if (!Utf8ToCp932(reading.kana)) return Unmapped("has no Shift-JIS form");
  reading.kind = AliasKind::Syllable;
  return reading;
}

const std::vector<std::string>& BasicKana() {
  static const std::vector<std::string> kana = {
      "あ", "い", "う", "え", "お", "か", "き", "く", "け", "こ", "さ", "し", "す", "せ", "そ", "た", "ち", "つ",
      "て", "と", "な", "に", "ぬ", "ね", "の", "は", "ひ", "ふ", "へ", "ほ", "ま", "み", "む", "め", "も", "や",
      "ゆ", "よ", "ら", "り", "る", "れ", "ろ", "わ", "を", "ん", "が", "ぎ", "ぐ", "げ", "ご", "ざ", "じ", "ず",
      "ぜ", "ぞ", "だ", "ぢ", "づ", "で", "ど", "ば", "び", "ぶ", "べ", "ぼ", "ぱ", "ぴ", "ぷ", "ぺ", "ぽ"};
  return kana;
}

const std::vector<std::string>& Youon() {
  static const std::vector<std::string> kana = [] {
    std::vector<std::string> out;
    for (const char* head : {"き", "し", "ち", "に", "ひ", "み", "り", "ぎ", "じ", "び", "ぴ"})
      for (const char* small : {"ゃ", "ゅ", "ょ"}) out.push_back(std::string(head) + small);
    return out;
  }();
  return kana;
}

}  // namespace lirabell::voiceimport
