// Loudness of interleaved stereo 44.1 kHz audio, as ITU-R BS.1770 measures
// it (integrated, gated; libebur128).
#pragma once

#include <optional>
#include <vector>

namespace lirabell {

// LUFS; nullopt for silence (nothing above the absolute gate) or when the
// meter is not in this build.
std::optional<double> IntegratedLoudness(const std::vector<float>& stereo);

}  // namespace lirabell
