#include "lyrics/mora.h"

#include <array>

#include "platform/cp932.h"
#include "platform/utf8.h"

namespace lirabell {
namespace {

using Text32 = std::u32string;

Text32 FromCp932(const std::string& cp932) { return DecodeUtf8(Cp932ToUtf8Lossy(cp932)); }
std::string ToCp932(const Text32& text) { return Utf8ToCp932(EncodeUtf8(text)).value_or(std::string()); }

char32_t Fold(char32_t c) {
  // Katakana ァ (U+30A1) .. ヶ (U+30F6) sit 0x60 above their hiragana; ヴ
  // stays, as code page 932 has no hiragana for it.
  if (c >= 0x30A1 && c <= 0x30F6 && c != U'ヴ') return c - 0x60;
  return c;
}

// A kana that can be sung: a hiragana, or ヴ.
bool IsKana(char32_t c) { return (c >= 0x3041 && c <= 0x3096) || c == U'ヴ'; }

bool IsSmallKana(char32_t c) {
  switch (c) {
    case U'ぁ': case U'ぃ': case U'ぅ': case U'ぇ': case U'ぉ':
    case U'ゃ': case U'ゅ': case U'ょ': case U'ゎ':
      return true;
    default:
      return false;
  }
}

// The vowel column (0 a, 1 i, 2 u, 3 e, 4 o) of a small kana.
int SmallVowel(char32_t c) {
  switch (c) {
    case U'ぁ': case U'ゃ': case U'ゎ': return 0;
    case U'ぃ': return 1;
    case U'ぅ': case U'ゅ': return 2;
    case U'ぇ': return 3;
    default: return 4;  // ぉ ょ
  }
}

char32_t FullSize(char32_t c) {
  switch (c) {
    case U'ぁ': return U'あ';
    case U'ぃ': return U'い';
    case U'ぅ': return U'う';
    case U'ぇ': return U'え';
    case U'ぉ': return U'お';
    case U'ゃ': return U'や';
    case U'ゅ': return U'ゆ';
    case U'ょ': return U'よ';
    case U'ゎ': return U'わ';
    default: return c;
  }
}

bool IsLongMark(char32_t c) { return c == U'ー' || c == U'－' || c == U'～' || c == U'〜'; }
bool IsSmallTsu(char32_t c) { return c == U'っ'; }
bool IsKanji(char32_t c) { return (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF) || c == U'々'; }
bool IsLatinLetter(char32_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= U'Ａ' && c <= U'Ｚ') || (c >= U'ａ' && c <= U'ｚ');
}

// The plain kana by consonant row and vowel column; 0 where there is none.
constexpr std::array<std::array<char32_t, 5>, 15> kRows = {{
    {{U'あ', U'い', U'う', U'え', U'お'}},
    {{U'か', U'き', U'く', U'け', U'こ'}},
    {{U'が', U'ぎ', U'ぐ', U'げ', U'ご'}},
    {{U'さ', U'し', U'す', U'せ', U'そ'}},
    {{U'ざ', U'じ', U'ず', U'ぜ', U'ぞ'}},
    {{U'た', U'ち', U'つ', U'て', U'と'}},
    {{U'だ', U'ぢ', U'づ', U'で', U'ど'}},
    {{U'な', U'に', U'ぬ', U'ね', U'の'}},
    {{U'は', U'ひ', U'ふ', U'へ', U'ほ'}},
    {{U'ば', U'び', U'ぶ', U'べ', U'ぼ'}},
    {{U'ぱ', U'ぴ', U'ぷ', U'ぺ', U'ぽ'}},
    {{U'ま', U'み', U'む', U'め', U'も'}},
    {{U'や', 0, U'ゆ', 0, U'よ'}},
    {{U'ら', U'り', U'る', U'れ', U'ろ'}},
    {{U'わ', U'ゐ', 0, U'ゑ', U'を'}},
}};
constexpr int kRowB = 9;

// Row and column of a plain kana; false when it is none (ヴ counts as the
// b row, as Japanese sings it).
bool FindKana(char32_t c, int& row, int& column) {
  if (c == U'ヴ' || c == U'ゔ') {
    row = kRowB;
    column = 2;
    return true;
  }
  for (std::size_t r = 0; r < kRows.size(); ++r) {
    for (std::size_t k = 0; k < 5; ++k) {
      if (kRows[r][k] != 0 && kRows[r][k] == c) {
        row = static_cast<int>(r);
        column = static_cast<int>(k);
        return true;
      }
    }
  }
  return false;
}

}  // namespace

std::string FoldKana(const std::string& cp932Text) {
  Text32 text = FromCp932(cp932Text);
  bool changed = false;
  for (char32_t& c : text) {
    const char32_t folded = Fold(c);
    changed = changed || folded != c;
    c = folded;
  }
  return changed ? ToCp932(text) : cp932Text;
}

std::vector<Mora> SplitMorae(const std::string& cp932Text) {
  std::vector<Mora> morae;
  const Text32 text = FromCp932(cp932Text);
  Text32 latin;
  auto flushLatin = [&] {
    if (latin.empty()) return;
    morae.push_back(Mora{ToCp932(latin)});
    latin.clear();
  };
  for (char32_t raw : text) {
    const char32_t c = Fold(raw);
    if (IsLatinLetter(c)) {
      latin.push_back(c);
      continue;
    }
    flushLatin();
    if (IsLongMark(c) || IsSmallTsu(c)) {
      if (morae.empty()) continue;  // a mark of an earlier text's mora
      (IsSmallTsu(c) ? morae.back().closed : morae.back().lengthened) = true;
      continue;
    }
    if (IsSmallKana(c)) {
      // A small kana joins the kana before it, unless that mora is already
      // closed, lengthened or has its small kana.
      if (!morae.empty() && !morae.back().closed && !morae.back().lengthened && !morae.back().glideOnly) {
        Text32 base = FromCp932(morae.back().kana);
        if (base.size() == 1 && IsKana(base[0]) && !IsSmallKana(base[0]) && base[0] != U'ん') {
          base.push_back(c);
          morae.back().kana = ToCp932(base);
          continue;
        }
      }
      Mora lone{ToCp932(Text32(1, c))};
      lone.glideOnly = true;
      morae.push_back(std::move(lone));
      continue;
    }
    if (IsKana(c) || IsKanji(c)) {
      morae.push_back(Mora{ToCp932(Text32(1, c))});
      continue;
    }
    // Blanks, karaoke marks, punctuation, symbols: not sung.
  }
  flushLatin();
  return morae;
}

std::string MoraVowel(const std::string& cp932Mora) {
  const Text32 text = FromCp932(FoldKana(cp932Mora));
  if (text.empty()) return {};
  const char32_t last = text.back();
  static const std::array<std::string, 5> vowels = {Sjis("あ"), Sjis("い"), Sjis("う"), Sjis("え"), Sjis("お")};
  if (last == U'ん') return Sjis("ん");
  if (IsSmallKana(last)) return vowels[static_cast<std::size_t>(SmallVowel(last))];
  int row = 0, column = 0;
  if (FindKana(last, row, column)) return vowels[static_cast<std::size_t>(column)];
  return {};
}

std::string WithoutGlide(const std::string& cp932Mora) {
  const Text32 text = FromCp932(FoldKana(cp932Mora));
  if (text.size() != 2 || !IsSmallKana(text[1])) return {};
  int row = 0, column = 0;
  if (!FindKana(text[0], row, column)) return {};
  const char32_t plain = kRows[static_cast<std::size_t>(row)][static_cast<std::size_t>(SmallVowel(text[1]))];
  if (plain == 0) return {};
  return ToCp932(Text32(1, plain));
}

std::string FullSizeKana(const std::string& cp932Mora) {
  const Text32 text = FromCp932(FoldKana(cp932Mora));
  if (text.size() != 1 || !IsSmallKana(text[0])) return cp932Mora;
  return ToCp932(Text32(1, FullSize(text[0])));
}

}  // namespace lirabell
