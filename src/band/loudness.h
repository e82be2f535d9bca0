// Loudness of interleaved stereo 44.1 kHz audio, as ITU-R BS.1770 measures
// it (integrated, gated; libebur128).
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

namespace lirabell {

// LUFS; nullopt for silence (nothing above the absolute gate) or when the
// meter is not in this build.
std::optional<double> IntegratedLoudness(const std::vector<float>& stereo);

// The integrated loudness (LUFS) and true peak (dBTP, 4x oversampled) of a
// mono signal sung alike on both channels of the stereo output; nullopt as
// above. With `jobs` 2 or more they are measured on that many threads, the
// true peak in pieces of `peakPieceSamples` (0: a quarter of a job's share)
// measured apart: the same figures.
struct LoudnessFigures {
  double integratedLufs = 0;
  double truePeakDb = 0;
};
std::optional<LoudnessFigures> DualMonoLoudness(const std::vector<float>& mono, int jobs = 1,
                                                std::size_t peakPieceSamples = 0);

}  // namespace lirabell
