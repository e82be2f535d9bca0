// Timing like a singer: the notes of the melody grouped into sung units (a
// note and the melisma notes that hold its vowel), each placed so that its
// vowel lands on the beat, its consonant before it (as long as a singer's),
// overlapping the unit
// before with an equal-power crossfade, and held until the next consonant
// (legato) or to the note's end and a short release before a rest.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "singer/sample_analysis.h"

namespace lirabell::singer {

// What a syllable starts with, as far as its timing goes.
enum class Onset {
  kUnknown,    // told by the recording's voicing
  kVowel,      // a vowel or ん
  kVoiceless,  // k, t, p, ch, ts: a closure, a burst, then the voice
  kFricative,  // s, sh, h, f: noise before the voice
  kVoiced,     // n, m, r, b, d, g, z, j, y, w, v
};

// The onset of a syllable written in kana (UTF-8, hiragana or katakana; its first kana counts).
Onset OnsetOfKana(const std::u32string& kana);

// One note as the singer gets it (times in microseconds).
struct SingerNote {
  std::int64_t startUs = 0;
  std::int64_t endUs = 0;
  int note = 60;
  int velocity = 100;
  std::string sampleFile;    // empty: nothing to sing
  int sampleNote = 60;       // the note the voice says it was recorded at
  bool holdsVowel = false;   // a melisma note: the vowel of the note before goes on
  Onset onset = Onset::kUnknown;  // of the syllable it sings
  // The recording's timing when the note brings its own (a VCV voice's
  // join); otherwise the voice's timing file has it.
  std::optional<SampleTiming> timing;
  // The recording is a join from the vowel before into the syllable ("a か"):
  // it begins on that vowel and carries the move into the syllable.
  bool fromVowel = false;
  // The recording of the syllable's bare vowel, sung instead when the
  // note's own has no voice in it (a bank's silent or broken take); empty: none.
  std::string vowelFile;
  int vowelNote = 60;
};

// Joins closer than this are legato.
inline constexpr double kLegatoGapSeconds = 0.05;
// The release after a note that a rest follows.
inline constexpr double kReleaseSeconds = 0.05;
// The crossfade of a voice whose timing says nothing.
inline constexpr double kDefaultOverlapSeconds = 0.03;
// How long a singer's consonants last before the vowel: voiceless ones (k,
// s, t, h, p: closure and noise) and voiced ones (n, m, r, b, d, g, z, y,
// w). A recording's own consonant is kept within a band around these and
// stretched or shortened to it.
inline constexpr double kVoicelessConsonantSeconds = 0.12;
inline constexpr double kVoicedConsonantSeconds = 0.055;

// A sung unit, in output samples at kSingRate.
struct SungUnit {
  std::vector<std::size_t> notes;  // indices into the notes, the first one sings the sample
  std::int64_t begin = 0;          // its sound begins (the consonant)
  std::int64_t beat = 0;           // the first note's start: the vowel lands here
  std::int64_t noteEnd = 0;        // the last note's end
  std::int64_t end = 0;            // its sound ends
  std::int64_t sourceBegin = 0;    // the recording's position at `begin`
  double consonantRate = 1.0;      // recording samples per output sample from `begin` to `beat`
  std::int64_t consonantLead = 0;  // output samples from `begin` that sing the consonant's noise backwards first
  std::int64_t fadeIn = 0;         // equal-power fade at the start, samples
  std::int64_t fadeOut = 0;        // and at the end
  bool legatoAfter = false;        // the next unit joins it
  std::int64_t voicedFrom = 0;     // the voicing that reaches its vowel starts here
  // A recorded join's closure shortened: the recording from skipFrom on is
  // sung skipLength samples further on (0: nothing skipped).
  std::int64_t skipFrom = 0;
  std::int64_t skipLength = 0;
};

std::int64_t SecondsToSamples(double seconds);
std::int64_t MicrosecondsToSamples(std::int64_t us);

// The notes as sung: a note that holds the vowel of the note before it but
// comes after a pause (more than kLegatoGapSeconds) has nothing to hold, and
// sings its own recording (the vowel's) anew.
std::vector<SingerNote> HeldVowelsAfterPausesSungAnew(std::vector<SingerNote> notes);

// The units of the notes (in time order), with the knowledge of each note's
// recording (null: the note is not sung). `maxEnd` bounds every unit's end.
std::vector<SungUnit> PlanUnits(const std::vector<SingerNote>& notes,
                                const std::vector<const SampleKnowledge*>& knowledge, std::int64_t maxEnd);

}  // namespace lirabell::singer
