// A VCV voice's join ("a か": the end of an あ sliding into か) sung as it
// was recorded: the unit begins on the recording's own vowel before the
// syllable (crossfaded with the held vowel of the note before, which is the
// same vowel), and its move into the syllable plays at its own speed, or
// faster when the note before leaves too little room. A stop's closure
// longer than a singer's at speed (the recording's are slow) is shortened
// by skipping the middle of its near-silence.
#pragma once

#include <cstdint>

#include "singer/sample_analysis.h"
#include "singer/voice_line.h"

namespace lirabell::singer {

// The longest near-silence a join keeps of its closure.
inline constexpr double kLongestJoinClosureSeconds = 0.02;

// Places a join's unit whose beat is set: its begin, sourceBegin,
// consonantRate, the skip in its closure and its fadeIn. `room` is how far
// before the beat it may begin (output samples); the recording's vowel
// starts at k.vowelStart. `intoVowel`: the syllable is a vowel (or ん), so
// what lies between the two vowels is a glottal stop or a breath, kept
// shorter.
void PlaceRecordedJoin(const SampleKnowledge& k, std::int64_t room, bool intoVowel, SungUnit& unit);

}  // namespace lirabell::singer
