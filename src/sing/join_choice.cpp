/*
 * Tries a syllable's joins from the closest fit down to its plain row, keeping a count per join so
 * that repeats move on.
 */
#include "sing/join_choice.h"

#include "lyrics/mora.h"
#include "platform/cp932.h"

namespace lirabell {

JoinChoice JoinChooser::Choose(const std::string& previousKana, const std::string& kana, int note) {
  JoinChoice choice;
  if (joins_.empty()) return choice;
  const std::string folded = FoldKana(kana);
  const std::string vowel = previousKana.empty() ? std::string() : singer::EndingVowel(FoldKana(previousKana));
  auto find = [&](const std::string& previous) -> const singer::JoinEntry* {
    // A new pair starts at 0 and only a hit raises it: the first "a か" asks for take 0, the next
    // for take 1.
    int& take = used_[{previous, folded}];
    const singer::JoinEntry* entry = singer::FindJoin(joins_, previous, folded, note, take);
    if (entry) ++take;
    return entry;
  };
  if (!vowel.empty() && (choice.entry = find(vowel))) {
    choice.taken = JoinTaken::kFromVowel;
  } else if ((choice.entry = find("-"))) {
    choice.taken = JoinTaken::kInitial;
  } else {
    choice.taken = JoinTaken::kRow;
  }
  return choice;
}

std::string JoinLabel(const JoinChoice& choice) {
  switch (choice.taken) {
    case JoinTaken::kNone: return {};
    case JoinTaken::kRow: return "CV";
    // Only kFromVowel and kInitial come here, and Choose sets those with a non-null entry.
    default: return choice.entry->previous + " " + Cp932ToUtf8Lossy(choice.entry->kana);
  }
}

}  // namespace lirabell
