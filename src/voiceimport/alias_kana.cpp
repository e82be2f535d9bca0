/*
 * Turns one alias of a bank into the syllable, join or consonant transition it names, and tells
 * breath names apart from syllables. ConventionsOf runs first over the bank's aliases, since the
 * meaning of "ti" depends on what else is spelled; its result then goes into each AliasToKana
 * call. That method peels off the rest mark, splits at a blank, strips take numbers, and reads
 * what remains as kana or through the romaji table. For a vowel-and-syllable join it calls itself
 * once more on the part after the blank. An alias it can't read comes back as Unmapped with a
 * reason, phrased to follow the alias in a sentence.
 */
#include "voiceimport/alias_kana.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <string_view>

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

// The lookup form of kRomaji, built at the first call and shared afterwards, so references into it
// stay valid. Its keys are lower case: callers must lower a word before they look it up. Were a
// spelling listed twice, emplace would keep the first.
const std::map<std::string, std::string>& RomajiTable() {
  static const std::map<std::string, std::string> table = [] {
    std::map<std::string, std::string> t;
    for (const Spelling& s : kRomaji) t.emplace(s.romaji, s.kana);
    return t;
  }();
  return table;
}


bool IsKana(char32_t c) { return (c >= U'ぁ' && c <= U'ゖ') || (c >= U'ァ' && c <= U'ヺ') || c == U'ー'; }

// Expects hiragana, so katakana must pass through ToHiragana first. っ is left out on purpose: it
// counts as a syllable by itself and may not follow another kana, so "かっ" is refused.
bool IsSmallKana(char32_t c) {
  return c == U'ぁ' || c == U'ぃ' || c == U'ぅ' || c == U'ぇ' || c == U'ぉ' || c == U'ゃ' || c == U'ゅ' || c == U'ょ' ||
         c == U'ゎ';
}

// Katakana ァ..ン -> hiragana, as the lyrics turn readings; ゔ, which code
// page 932 lacks, -> ヴ.
std::u32string ToHiragana(std::u32string text) {
  for (char32_t& c : text) {
    // The two blocks lie 0x60 apart in Unicode: ア U+30A2 becomes あ U+3042. The range ends at ン, so
    // ヴ and ー pass unchanged.
    if (c >= U'ァ' && c <= U'ン') c -= 0x60;
    else if (c == U'ゔ') c = U'ヴ';
  }
  return text;
}

bool IsBlank(char32_t c) { return c == U' ' || c == U'\t' || c == U'\u3000'; }

// The vowel a VCV alias starts with ("a", "あ", "ア"; "n", "ん", "ン"), as
// romaji; empty when `head` is none.
std::string VowelOf(const std::u32string& head) {
  // A longer head such as "ka" is no vowel, which is what makes "ka sa" fail as a VCV alias.
  if (head.size() != 1) return "";
  switch (head[0]) {
    case U'a': case U'A': case U'あ': case U'ア': return "a";
    case U'i': case U'I': case U'い': case U'イ': return "i";
    case U'u': case U'U': case U'う': case U'ウ': return "u";
    case U'e': case U'E': case U'え': case U'エ': return "e";
    case U'o': case U'O': case U'お': case U'オ': return "o";
    case U'n': case U'N': case U'ん': case U'ン': return "n";
    default: return "";
  }
}

// One to three romaji consonant letters with no vowel: "k", "ts", "ch", "ng".
bool IsConsonant(const std::u32string& text) {
  if (text.empty() || text.size() > 3) return false;
  // The letter is a copy, so lowering it leaves the text alone. Digits, kana and the apostrophe
  // fail the a to z test, and a single vowel anywhere fails the whole: "ts" passes, "tsu" does
  // not.
  return std::all_of(text.begin(), text.end(), [](char32_t c) {
    if (c >= U'A' && c <= U'Z') c += 0x20;
    return c >= U'a' && c <= U'z' && std::u32string_view(U"aiueo").find(c) == std::u32string_view::npos;
  });
}

// Starts from a fresh reading, so marks gathered before the failure, such as blankForm or
// anotherTake, don't reach the caller.
AliasReading Unmapped(std::string why) {
  AliasReading r;
  r.kind = AliasKind::Unmapped;
  r.why = std::move(why);
  return r;
}

}  // namespace

// Reduces each alias to a bare lower-case word the way AliasToKana does, so that "- Ti2" counts as
// "ti"; the two must keep in step or the evidence won't match the words later looked up. A VCV
// alias such as "a ti" stays whole and so is no evidence for "ti".
RomajiConventions ConventionsOf(const std::vector<std::string>& aliases) {
  std::set<std::string> words;
  for (const std::string& alias : aliases) {
    std::string word = Trim(alias);
    // The mark is removed before the digits and the case are dealt with, and a second Trim takes
    // the blank that followed it.
    if (word.rfind("-", 0) == 0) word = Trim(word.substr(1));
    while (!word.empty() && std::isdigit(static_cast<unsigned char>(word.back()))) word.pop_back();
    std::transform(word.begin(), word.end(), word.begin(), [](unsigned char ch) { return std::tolower(ch); });
    // An alias made of digits alone ends up as an empty word, which does no harm because no rule
    // below asks for it.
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

// The lines come in a fixed order, and the list is empty when the bank follows the plain table.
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

// The order of steps matters: the rest mark goes first, because "- か" also holds a blank and would
// otherwise be taken for a vowel and a syllable. Take numbers go only after the blank split, so in
// "a か2" the inner call strips the 2 and its anotherTake mark is carried out with the join.
AliasReading AliasToKana(const std::string& alias, const RomajiConventions& conventions) {
  std::u32string text = DecodeUtf8(Trim(alias));
  AliasReading reading;
  // "- か": the syllable after a rest.
  if (!text.empty() && text[0] == U'-') {
    reading.blankForm = true;
    text.erase(0, 1);
    while (!text.empty() && IsBlank(text.front())) text.erase(0, 1);
  }
  // Reached by an empty alias and by a lone "-". From here on text has at least one character,
  // which the kana[0] tests below rely on.
  if (text.empty()) return Unmapped("names no syllable");
  // "a か": a VCV alias, or "a k": a VC alias.
  const auto blank = std::find_if(text.begin(), text.end(), IsBlank);
  if (blank != text.end()) {
    std::u32string head(text.begin(), blank), tail(blank, text.end());
    while (!tail.empty() && IsBlank(tail.front())) tail.erase(0, 1);
    const std::string vowel = VowelOf(head);
    // A rest mark and a vowel before the syllable exclude each other, so "- a か" is refused here.
    if (reading.blankForm || vowel.empty())
      return Unmapped("has a blank but does not start with a vowel (a i u e o n) as a VCV alias does");
    // Tested before the recursive call, which would find no syllable in a bare "k" and reject the
    // alias.
    if (IsConsonant(tail)) {
      reading.kind = AliasKind::Vc;
      reading.why = "a VC alias (a vowel into the next consonant, the other half of a CVVC bank's syllable)";
      return reading;
    }
    AliasReading joined = AliasToKana(EncodeUtf8(tail), conventions);
    // The tail must be one plain syllable. "a i か" fails because its tail is itself a join, and "a
    // - か" because its tail carries a rest mark.
    if (joined.kind != AliasKind::Syllable || joined.blankForm)
      return Unmapped("is a vowel, then \"" + EncodeUtf8(tail) + "\", which " +
                      (joined.kind == AliasKind::Unmapped ? joined.why : std::string("is no syllable")));
    // The inner reading is reused, keeping its kana and take mark; only the kind, the vowel and
    // the reason change.
    joined.kind = AliasKind::Vcv;
    joined.previous = vowel;
    joined.why = "a VCV alias (the vowel before, then the syllable): a join, not one syllable";
    return joined;
  }
  // Keeps at least one character, so an alias "2" stays as it is and fails later as romaji. "か12"
  // loses both digits.
  while (text.size() > 1 && text.back() >= U'0' && text.back() <= U'9') {
    text.pop_back();
    reading.anotherTake = true;
  }
  std::u32string kana;
  if (std::all_of(text.begin(), text.end(), IsKana)) {
    // Converted before the small-kana test, which knows only hiragana: "キャ" becomes "きゃ" and
    // passes as one syllable, while "かき" is refused for its full-size second kana.
    kana = ToHiragana(text);
    // One syllable: a full kana and at most one small kana after it (ん
    // and っ stand alone).
    bool one = !IsSmallKana(kana[0]) && kana[0] != U'ー' &&
               (kana.size() == 1 || (kana.size() == 2 && IsSmallKana(kana[1]) && kana[0] != U'ん' && kana[0] != U'っ'));
    if (!one) return Unmapped("is not the kana of one syllable");
  } else {
    std::string word = EncodeUtf8(text);
    bool ascii = std::all_of(word.begin(), word.end(), [](unsigned char ch) { return ch < 0x80; });
    // A mix such as "kaか" ends here, since it is neither all kana nor all ASCII.
    if (!ascii) return Unmapped("is neither kana nor romaji");
    std::transform(word.begin(), word.end(), word.begin(), [](unsigned char ch) { return std::tolower(ch); });
    // An empty value means the convention isn't in force; the word then falls through to the table
    // and its kunrei meaning. With tiIsTei set "ti" gives てぃ, without it ち.
    const std::map<std::string, std::string> overrides = {
        {"ti", conventions.tiIsTei ? "てぃ" : ""}, {"tu", conventions.tuIsTou ? "とぅ" : ""},
        {"si", conventions.siIsSui ? "すぃ" : ""}, {"zi", conventions.ziIsZui ? "ずぃ" : ""},
        {"di", conventions.diIsDei ? "でぃ" : ""}, {"du", conventions.duIsDou ? "どぅ" : ""}};
    auto over = overrides.find(word);
    if (over != overrides.end() && !over->second.empty()) {
      kana = DecodeUtf8(over->second);
    } else {
      auto found = RomajiTable().find(word);
      if (found == RomajiTable().end()) {
        // The unspaced VC form, tried only after the table has failed so that real syllables win:
        // "nn" is found there as ん, while "ak" and "ng" split into a vowel or n and a consonant.
        if (word.size() > 1 && !VowelOf(std::u32string(1, static_cast<char32_t>(word[0]))).empty() &&
            IsConsonant(DecodeUtf8(word.substr(1)))) {
          reading.kind = AliasKind::Vc;
          reading.why = "a VC alias (a vowel into the next consonant, the other half of a CVVC bank's syllable)";
          return reading;
        }
        return Unmapped("is no romaji syllable of the kana table");
      }
      kana = DecodeUtf8(found->second);
    }
  }
  reading.kana = EncodeUtf8(kana);
  // Checked last, on the finished kana, so a Syllable reading, and a join built from one, has a
  // code page 932 form.
  if (!Utf8ToCp932(reading.kana)) return Unmapped("has no Shift-JIS form");
  reading.kind = AliasKind::Syllable;
  return reading;
}

// Expects the name without its ".wav". Anything that begins with "息" or "breath" is taken at once;
// the shorter "br" needs the further test because it could also begin an ordinary word.
bool IsBreathName(const std::string& utf8) {
  std::string name = Trim(utf8);
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char ch) { return std::tolower(ch); });
  if (name.rfind("息", 0) == 0 || name.rfind("breath", 0) == 0) return true;
  if (name.rfind("br", 0) != 0) return false;
  // "br", then a number or a word that is no romaji syllable ("brlo1囁",
  // "br2"); "bra", "bre" stay syllable-like and are not taken for breaths.
  std::string rest = name.substr(2);
  while (!rest.empty() && std::isdigit(static_cast<unsigned char>(rest.back()))) rest.pop_back();
  // "br2" leaves nothing and is a breath; "bra1" leaves "a", a syllable of the table, and is not.
  return rest.empty() || RomajiTable().find(rest) == RomajiTable().end();
}

// Built once and shared; callers hold a reference that stays valid for the life of the program.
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
    // Eleven heads with three small kana each, the head moving slowest: きゃ きゅ きょ しゃ and so on. ぢゃ,
    // which AliasToKana can give for "dya", is not among them.
    for (const char* head : {"き", "し", "ち", "に", "ひ", "み", "り", "ぎ", "じ", "び", "ぴ"})
      for (const char* small : {"ゃ", "ゅ", "ょ"}) out.push_back(std::string(head) + small);
    return out;
  }();
  return kana;
}

}  // namespace lirabell::voiceimport
