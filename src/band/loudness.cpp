#include "band/loudness.h"

#include <cmath>

#include "platform/limits.h"

#if LIRABELL_HAVE_BAND
#include <ebur128.h>
#endif

namespace lirabell {

std::optional<double> IntegratedLoudness(const std::vector<float>& stereo) {
#if LIRABELL_HAVE_BAND
  ebur128_state* state = ebur128_init(2, kOutputSampleRate, EBUR128_MODE_I);
  if (!state) return std::nullopt;
  double loudness = -HUGE_VAL;
  const bool measured = ebur128_add_frames_float(state, stereo.data(), stereo.size() / 2) == EBUR128_SUCCESS &&
                        ebur128_loudness_global(state, &loudness) == EBUR128_SUCCESS;
  ebur128_destroy(&state);
  if (!measured || !std::isfinite(loudness)) return std::nullopt;
  return loudness;
#else
  (void)stereo;
  return std::nullopt;
#endif
}

}  // namespace lirabell
