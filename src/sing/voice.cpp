/*
 * Finds the recording that a syllable and note are sung with. DropRowsOutsideTheNoteRange filters
 * a list in place, the NaturalSampleChooser constructor indexes its syllables under folded keys,
 * and Resolve returns a spelling just as the list has it, which ChooseSample needs because it
 * compares syllables exactly. The index is built once, so later changes to the list do not reach
 * it.
 */
#include "sing/voice.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "lyrics/mora.h"
#include "platform/cp932.h"
#include "platform/messages.h"

namespace lirabell {
namespace {

// Widened to 64 bits before subtracting, as the difference of two far-apart ints can overflow int.
std::int64_t Distance(int a, int b) {
  const std::int64_t d = static_cast<std::int64_t>(a) - b;
  return d < 0 ? -d : d;
}

}  // namespace

int ParseNoteNumber(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  std::int64_t value = 0;
  // One past the largest int, so that the smallest int can be reached: "-2147483648" keeps its
  // value, while "2147483648" is cut to 2147483647 below.
  constexpr std::int64_t kLimit = static_cast<std::int64_t>(std::numeric_limits<int>::max()) + 1;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > kLimit) value = kLimit;
  }
  if (negative) value = -value;
  if (value > std::numeric_limits<int>::max()) value = std::numeric_limits<int>::max();
  return static_cast<int>(value);
}

void DropRowsOutsideTheNoteRange(CListFile& sampleList) {
  const int rows = std::min(sampleList.rowCount, static_cast<int>(sampleList.cells.size()));
  std::vector<std::vector<std::string>> kept;
  kept.reserve(static_cast<std::size_t>(rows));
  for (int row = 0; row < rows; ++row) {
    // A cell without a number reads as 0, which is in the range, so its row stays.
    const int note = ParseNoteNumber(sampleList.Cell(row, 2));
    if (note >= kLowestSampleNote && note <= kHighestSampleNote) {
      kept.push_back(std::move(sampleList.cells[static_cast<std::size_t>(row)]));
      continue;
    }
    // The cells are replaced only after the loop, so the number shown counts rows of the list as
    // it came in.
    ShowMessage(FillSjisMessage(msg::kSampleNote, {std::to_string(row + 1), sampleList.Cell(row, 2)}),
                MessageStyle::SystemModal);
  }
  sampleList.cells = std::move(kept);
  sampleList.rowCount = static_cast<int>(sampleList.cells.size());
}

SampleChoice ChooseSample(const CListFile& sampleList, const std::string& syllable, int note) {
  SampleChoice choice;
  const int rows = sampleList.rowCount;
  if (rows <= 0) return choice;
  int chosen = -1;
  int chosenNote = 0;
  for (int row = 0; row < rows; ++row) {
    if (sampleList.Cell(row, 1) != syllable) continue;
    const int n = ParseNoteNumber(sampleList.Cell(row, 2));
    // This relies on a syllable's rows rising by note. With rows at 60 and 67, note 63 stays on 60
    // (3 against 4) and note 64 takes 67; were 67 listed first, note 62 would end there without
    // seeing 60.
    if (note > n) {
      // Below the note: the nearest so far from beneath; walk on.
      chosen = row;
      chosenNote = n;
      continue;
    }
    // The first row at or above the note ends the walk; it wins only when
    // strictly closer than the row below.
    if (chosen < 0 || Distance(note, n) < Distance(note, chosenNote)) chosen = row;
    break;
  }
  // Must be taken before the fallback below sets chosen to 0.
  choice.matched = chosen >= 0;
  // No row sings the syllable: the first row of the list stands in.
  if (chosen < 0) chosen = 0;
  choice.row = chosen;
  choice.file = sampleList.Cell(chosen, 0);
  choice.syllable = sampleList.Cell(chosen, 1);
  choice.recordedNote = ParseNoteNumber(sampleList.Cell(chosen, 2));
  return choice;
}

NaturalSampleChooser::NaturalSampleChooser(const CListFile* sampleList) : list_(sampleList) {
  if (!list_) return;
  for (int row = 0; row < list_->rowCount; ++row) {
    const std::string& syllable = list_->Cell(row, 1);
    // emplace keeps the first spelling of a folded syllable and ignores later ones.
    spellings_.emplace(FoldKana(syllable), syllable);
  }
}

std::string NaturalSampleChooser::Resolve(const std::string& mora, Match& match) const {
  match = Match::kExact;
  if (!list_) return mora;
  const std::string folded = FoldKana(mora);
  struct Candidate {
    std::string syllable;
    Match match;
  };
  // In order of preference. A candidate that repeats an earlier one can only miss again, so the
  // closer match is the one reported.
  std::vector<Candidate> candidates = {{folded, Match::kExact},
                                       {WithoutGlide(folded), Match::kSubstitute},
                                       {MoraVowel(folded), Match::kVowel}};
  if (folded == Sjis("ん")) candidates.push_back({Sjis("う"), Match::kSubstitute});
  candidates.push_back({Sjis("あ"), Match::kVowel});
  for (const Candidate& candidate : candidates) {
    if (candidate.syllable.empty()) continue;
    const auto found = spellings_.find(candidate.syllable);
    if (found == spellings_.end()) continue;
    match = candidate.match;
    return found->second;
  }
  match = Match::kNone;
  return {};
}

}  // namespace lirabell
