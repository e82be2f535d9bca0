#include "band/loudness.h"

#include <cmath>
#include <thread>

#include "platform/limits.h"

#if LIRABELL_HAVE_BAND
#include <ebur128.h>

#include "band/optional_library.h"
#endif

namespace lirabell {

#if LIRABELL_HAVE_BAND
namespace {

// libebur128 is loaded when a loudness is first measured, not with the
// program (which seldom needs it). Its functions are the library's own, by
// their names; none when it cannot be loaded.
struct Ebur128Library {
  decltype(&::ebur128_init) init = nullptr;
  decltype(&::ebur128_add_frames_float) addFramesFloat = nullptr;
  decltype(&::ebur128_loudness_global) loudnessGlobal = nullptr;
  decltype(&::ebur128_destroy) destroy = nullptr;
  decltype(&::ebur128_set_channel) setChannel = nullptr;
  decltype(&::ebur128_true_peak) truePeak = nullptr;
  bool Loaded() const { return init && addFramesFloat && loudnessGlobal && destroy; }
  bool TruePeakLoaded() const { return Loaded() && setChannel && truePeak; }
};

const Ebur128Library& Ebur128() {
  static const Ebur128Library library = [] {
    Ebur128Library loaded;
    OptionalLibrary library(LIRABELL_EBUR128_LIBRARY);
    library.Find(loaded.init, "ebur128_init");
    library.Find(loaded.addFramesFloat, "ebur128_add_frames_float");
    library.Find(loaded.loudnessGlobal, "ebur128_loudness_global");
    library.Find(loaded.destroy, "ebur128_destroy");
    library.Find(loaded.setChannel, "ebur128_set_channel");
    library.Find(loaded.truePeak, "ebur128_true_peak");
    return loaded;
  }();
  return library;
}

}  // namespace
#endif

std::optional<double> IntegratedLoudness(const std::vector<float>& stereo) {
#if LIRABELL_HAVE_BAND
  const Ebur128Library& ebur128 = Ebur128();
  if (!ebur128.Loaded()) return std::nullopt;
  ebur128_state* state = ebur128.init(2, kOutputSampleRate, EBUR128_MODE_I);
  if (!state) return std::nullopt;
  double loudness = -HUGE_VAL;
  const bool measured = ebur128.addFramesFloat(state, stereo.data(), stereo.size() / 2) == EBUR128_SUCCESS &&
                        ebur128.loudnessGlobal(state, &loudness) == EBUR128_SUCCESS;
  ebur128.destroy(&state);
  if (!measured || !std::isfinite(loudness)) return std::nullopt;
  return loudness;
#else
  (void)stereo;
  return std::nullopt;
#endif
}

std::optional<LoudnessFigures> DualMonoLoudness(const std::vector<float>& mono, int jobs) {
#if LIRABELL_HAVE_BAND
  const Ebur128Library& ebur128 = Ebur128();
  if (!ebur128.TruePeakLoaded()) return std::nullopt;
  // One meter measures `mode` of the signal: true when it was measured.
  const auto measure = [&](int mode, double* loudness, double* peak) {
    ebur128_state* state = ebur128.init(1, kOutputSampleRate, mode);
    if (!state) return false;
    const bool measured = ebur128.setChannel(state, 0, EBUR128_DUAL_MONO) == EBUR128_SUCCESS &&
                          ebur128.addFramesFloat(state, mono.data(), mono.size()) == EBUR128_SUCCESS &&
                          (!loudness || ebur128.loudnessGlobal(state, loudness) == EBUR128_SUCCESS) &&
                          (!peak || ebur128.truePeak(state, 0, peak) == EBUR128_SUCCESS);
    ebur128.destroy(&state);
    return measured;
  };
  double loudness = -HUGE_VAL;
  double peak = 0;
  bool measured = false;
  if (jobs <= 1) {
    measured = measure(EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK, &loudness, &peak);
  } else {
    // The loudness and the true peak are worked out from the signal apart
    // (the filter and gating blocks, the oversampled peaks), so two meters,
    // one for each, give the same figures as one for both; the peak, the
    // longer work, on a thread of its own.
    bool peakMeasured = false;
    {
      const std::jthread peakThread([&] { peakMeasured = measure(EBUR128_MODE_TRUE_PEAK, nullptr, &peak); });
      measured = measure(EBUR128_MODE_I, &loudness, nullptr);
    }
    measured = measured && peakMeasured;
  }
  if (!measured || !std::isfinite(loudness) || !(peak > 0)) return std::nullopt;
  return LoudnessFigures{loudness, 20.0 * std::log10(peak)};
#else
  (void)mono;
  (void)jobs;
  return std::nullopt;
#endif
}

}  // namespace lirabell
