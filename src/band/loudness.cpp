#include "band/loudness.h"

#include <algorithm>
#include <cmath>

#include "platform/limits.h"

#if LIRABELL_HAVE_BAND
#include <ebur128.h>

#include "band/optional_library.h"
#include "render/worker_pool.h"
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

#if LIRABELL_HAVE_BAND
namespace {

// The oversampling filter of the true peak reaches back fewer samples than
// this: where a signal has this many zeros, what follows is measured the
// same from a meter of its own as from one that measured all before.
constexpr std::size_t kPeakFilterReach = 64;

// Where the signal may be cut into pieces of about `length` samples whose
// true peaks are measured apart: inside runs of at least twice the filter's
// reach of exact zeros (a rest), that reach past the run's start (so the
// piece before holds all its ringing). The pieces' first samples, 0 first.
std::vector<std::size_t> PeakPieces(const std::vector<float>& mono, std::size_t length) {
  std::vector<std::size_t> starts = {0};
  std::size_t run = 0;  // zeros up to here
  for (std::size_t i = 0; i < mono.size(); ++i) {
    run = mono[i] == 0.0f ? run + 1 : 0;
    if (run != 2 * kPeakFilterReach) continue;
    const std::size_t cut = i + 1 - kPeakFilterReach;
    if (cut >= starts.back() + length) starts.push_back(cut);
  }
  return starts;
}

}  // namespace
#endif

std::optional<LoudnessFigures> DualMonoLoudness(const std::vector<float>& mono, int jobs) {
#if LIRABELL_HAVE_BAND
  const Ebur128Library& ebur128 = Ebur128();
  if (!ebur128.TruePeakLoaded()) return std::nullopt;
  // One meter measures `mode` of samples [from, to): true when it was measured.
  const auto measure = [&](int mode, std::size_t from, std::size_t to, double* loudness, double* peak) {
    ebur128_state* state = ebur128.init(1, kOutputSampleRate, mode);
    if (!state) return false;
    const bool measured = ebur128.setChannel(state, 0, EBUR128_DUAL_MONO) == EBUR128_SUCCESS &&
                          ebur128.addFramesFloat(state, mono.data() + from, to - from) == EBUR128_SUCCESS &&
                          (!loudness || ebur128.loudnessGlobal(state, loudness) == EBUR128_SUCCESS) &&
                          (!peak || ebur128.truePeak(state, 0, peak) == EBUR128_SUCCESS);
    ebur128.destroy(&state);
    return measured;
  };
  double loudness = -HUGE_VAL;
  double peak = 0;
  bool measured = false;
  if (jobs <= 1) {
    measured = measure(EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK, 0, mono.size(), &loudness, &peak);
  } else {
    // The loudness and the true peak are worked out from the signal apart
    // (the filter and gating blocks, the oversampled peaks), so meters of
    // their own give the same figures as one for both: the loudness on one
    // job, and the true peak, the longer work, in pieces cut at rests (the
    // peak of the whole is the greatest of theirs) on all of them.
    const std::size_t threads = static_cast<std::size_t>(jobs);
    const std::vector<std::size_t> starts = PeakPieces(mono, mono.size() / (4 * threads) + 1);
    std::vector<double> peaks(starts.size(), 0.0);
    std::vector<char> done(starts.size() + 1, 0);
    WorkerPool pool(jobs);
    pool.ForEach(starts.size() + 1, [&](std::size_t task) {
      if (task == 0) {
        done[0] = measure(EBUR128_MODE_I, 0, mono.size(), &loudness, nullptr);
        return;
      }
      const std::size_t piece = task - 1;
      const std::size_t to = piece + 1 < starts.size() ? starts[piece + 1] : mono.size();
      done[task] = measure(EBUR128_MODE_TRUE_PEAK, starts[piece], to, nullptr, &peaks[piece]);
    });
    measured = std::all_of(done.begin(), done.end(), [](char d) { return d != 0; });
    for (double p : peaks) peak = std::max(peak, p);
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
