// The natural voice at one loudness whatever the voice: a bank recorded low
// and quiet sings as loud as one recorded close and bright. The whole song is
// measured (integrated loudness, ITU-R BS.1770, by a meter the caller gives),
// one gain brings it to the target, so the dynamics of velocity, volume and
// expression stay as they were relative to each other, and a look-ahead
// peak limiter keeps its true peak at or under the ceiling.
#pragma once

#include <functional>
#include <optional>
#include <vector>

namespace lirabell::singer {

inline constexpr double kVoiceLoudnessLufs = -18.0;
inline constexpr double kVoiceTruePeakDb = -1.0;

struct VoiceLoudness {
  double integratedLufs = 0;
  double truePeakDb = 0;
};
// Measures a mono signal as sung on both channels; nullopt for silence or
// when no meter is at hand.
using LoudnessMeter = std::function<std::optional<VoiceLoudness>(const std::vector<float>& mono)>;

// Brings `mono` (full scale 1.0) to kVoiceLoudnessLufs with its true peak at
// most kVoiceTruePeakDb. Without a meter, or for silence, it is left as it
// is; returns whether it was levelled.
bool LevelVoice(std::vector<float>& mono, const LoudnessMeter& meter);

// The look-ahead limiter: every sample's magnitude at most `ceiling`, the
// gain moving smoothly over `lookahead` samples either side of a peak.
void LimitPeaks(std::vector<float>& samples, double ceiling, std::size_t lookahead);

}  // namespace lirabell::singer
