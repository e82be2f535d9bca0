/*
 * Reads a voice's joins and picks the one that leads from a previous sound into a kana.
 * ReadJoinTable passes the file's text to ParseJoinText, and FindJoin searches the resulting rows.
 * EndingVowel names the vowel a syllable leaves behind, which serves as the previous key for the
 * next one; it does not return "-". FindJoin returns a pointer into the caller's vector, so the
 * result lasts only as long as that vector is left unchanged.
 */
#include "singer/join_table.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <locale>
#include <sstream>
#include <string_view>

#include "platform/cp932.h"
#include "platform/files.h"
#include "singer/text_cells.h"

namespace lirabell::singer {
namespace {

// A voice's joins file is a few hundred kilobytes; a larger one is no joins file.
constexpr std::uint64_t kMaxJoinFileBytes = 16u * 1024 * 1024;

bool IsPrevious(const std::string& p) {
  return p == "a" || p == "i" || p == "u" || p == "e" || p == "o" || p == "n" || p == "-";
}

bool ReadNumber(const std::string& cell, double& out) {
  std::istringstream in(cell);
  // The classic locale reads "12.5" with a point whatever the program's locale is.
  in.imbue(std::locale::classic());
  if (!(in >> out) || !std::isfinite(out)) return false;
  in >> std::ws;
  // The whole cell must be used up: "12 " passes, "12ms" does not.
  return in.eof();
}

}  // namespace

std::vector<JoinEntry> ParseJoinText(const std::string& text) {
  std::vector<JoinEntry> out;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    const std::vector<std::string> cells = CommaCells(line);
    if (cells.size() != 9 || !IsPrevious(cells[0]) || cells[1].empty() || cells[2].empty()) continue;
    JoinEntry join;
    join.previous = cells[0];
    auto kana = Utf8ToCp932(cells[1]);
    auto file = Utf8ToCp932(cells[2]);
    if (!kana || !file) continue;
    join.kana = *kana;
    join.file = *file;
    // Read as a double and checked before the cast to int: "60.0" passes, while "60.5" and "128"
    // drop the line.
    double note = 0;
    if (!ReadNumber(cells[3], join.offsetMs) || !ReadNumber(cells[4], join.consonantMs) ||
        !ReadNumber(cells[5], join.cutoffMs) || !ReadNumber(cells[6], join.preutteranceMs) ||
        !ReadNumber(cells[7], join.overlapMs) || !ReadNumber(cells[8], note) || note != std::floor(note) || note < 0 ||
        note > 127)
      continue;
    join.note = static_cast<int>(note);
    out.push_back(std::move(join));
  }
  return out;
}

std::vector<JoinEntry> ReadJoinTable(const std::string& voiceFolder) {
  const auto bytes = ReadFileBytes(JoinPath(voiceFolder, kJoinFileName), kMaxJoinFileBytes);
  if (!bytes) return {};
  return ParseJoinText(std::string(bytes->begin(), bytes->end()));
}

const JoinEntry* FindJoin(const std::vector<JoinEntry>& joins, const std::string& previous, const std::string& kana,
                          int note, int take) {
  int best = std::numeric_limits<int>::max();
  int bestNote = 0;
  for (const JoinEntry& j : joins) {
    if (j.previous != previous || j.kana != kana) continue;
    const int distance = std::abs(j.note - note);
    // The tie rule makes the result independent of file order: for note 60, rows at 58 and 62 give
    // 58 either way.
    if (distance < best || (distance == best && j.note < bestNote)) {
      best = distance;
      bestNote = j.note;
    }
  }
  if (best == std::numeric_limits<int>::max()) return nullptr;
  // Collected in file order, so take 0 is the first matching row in the file.
  std::vector<const JoinEntry*> takes;
  for (const JoinEntry& j : joins)
    if (j.previous == previous && j.kana == kana && j.note == bestNote) takes.push_back(&j);
  const auto count = static_cast<int>(takes.size());
  // In C++ the remainder of a negative number is not positive, hence the second step: with 3
  // takes, -1 gives 2 and 4 gives 1.
  return takes[static_cast<std::size_t>(((take % count) + count) % count)];
}

std::string EndingVowel(const std::string& kana) {
  auto utf8 = Cp932ToUtf8(kana);
  // The kana looked up here take three bytes each in UTF-8, so anything shorter cannot match.
  if (!utf8 || utf8->size() < 3) return "";
  // The last kana decides: き + ゃ ends on あ.
  const std::string last = utf8->substr(utf8->size() - 3);
  static const char* const kRows[][2] = {
      {"a", "あかさたなはまやらわがざだばぱぁゃゎアカサタナハマヤラワガザダバパァャヮヵ"},
      {"i", "いきしちにひみりぎじぢびぴぃイキシチニヒミリギジヂビピィ"},
      {"u", "うくすつぬふむゆるぐずづぶぷぅゅウクスツヌフムユルグズヅブプゥュヴ"},
      {"e", "えけせてねへめれげぜでべぺぇエケセテネヘメレゲゼデベペェヶ"},
      {"o", "おこそとのほもよろをごぞどぼぽぉょオコソトノホモヨロヲゴゾドボポォョ"},
      {"n", "んン"}};
  for (const auto& row : kRows) {
    const std::string_view set = row[1];
    // Steps of three bytes keep the comparison on character boundaries, so each character in the
    // table must be three bytes long.
    for (std::size_t i = 0; i + 3 <= set.size(); i += 3)
      if (set.substr(i, 3) == last) return row[0];
  }
  return "";
}

}  // namespace lirabell::singer
