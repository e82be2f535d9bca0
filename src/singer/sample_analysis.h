// What the natural singer knows about one recording of the voice: where its
// sound starts and ends, where the consonant ends and the steady vowel
// begins, the f0 of its voiced part and one pitch mark per glottal period.
//
// Imported voices bring the timing of their oto.ini entries (timing.txt
// beside samples.txt); other voices get the same from the sound itself
// (energy, periodicity and the steadiness of the level).
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace lirabell::singer {

// The rate everything is sung at: the output's.
inline constexpr double kSingRate = 44100.0;
// The part of a recording the singer uses (30 s, as the importer cuts).
inline constexpr std::size_t kMaxRecordingSamples = 30 * 44100;

// The oto.ini timing of a recording, in milliseconds from the start of the
// file as the voice folder holds it.
struct SampleTiming {
  double consonantMs = 0;     // end of the part never stretched
  double preutteranceMs = 0;  // the point sung on the beat
  double overlapMs = 0;       // how long the note before goes on under this one
};

// The timing file of a voice folder: "file,consonant,preutterance,overlap"
// per line. Lines that do not read are skipped; a missing file gives none.
std::map<std::string, SampleTiming> ParseTimingText(const std::string& text);
std::map<std::string, SampleTiming> ReadTimingFile(const std::string& voiceFolder);
inline constexpr const char* kTimingFileName = "timing.txt";

struct SampleKnowledge {
  std::vector<float> wave;  // mono at kSingRate
  std::size_t soundStart = 0;
  std::size_t soundEnd = 0;   // one past the last sounding sample
  std::size_t vowelStart = 0;  // sung on the beat: consonant before, vowel after
  std::size_t steadyStart = 0;  // the part the vowel is held from
  std::size_t steadyEnd = 0;
  double overlapSeconds = -1;  // from the timing; < 0: the singer's default
  // Voicing per frame of kFrameHop samples (0..1, smoothed) and its f0 (0 unvoiced).
  std::vector<float> voicing;
  std::vector<float> f0;
  // Pitch marks (sample positions, rising) with the period at each (samples)
  // and the gain that brings its period to the steady level.
  std::vector<std::size_t> marks;
  std::vector<float> markPeriod;
  std::vector<float> markGain;
  double steadyF0 = 0;  // median f0 of the steady part; 0: no voiced part

  static constexpr std::size_t kFrameHop = 220;  // 5 ms
  bool Voiced() const { return !marks.empty(); }
  // Voicing at a sample position (linear between frames).
  float VoicingAt(double position) const;
  // The index of the mark nearest to a position (marks must not be empty).
  std::size_t NearestMark(double position) const;
};

// Analyses a mono recording at `rate` frames per second. `nominalNote` is the
// note the voice says it was recorded at (guides the f0 search); `timing`
// the oto timing when the voice has it (kept within the sound, in order).
SampleKnowledge AnalyseSample(std::vector<float> wave, double rate, int nominalNote,
                              const std::optional<SampleTiming>& timing);

}  // namespace lirabell::singer
