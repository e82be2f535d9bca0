#include "band/loudness.h"

#include <algorithm>
#include <cmath>
#include <future>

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
// this (13): a meter given these samples before a piece first sings the
// piece's own oversampled samples as a meter of the whole would.
constexpr std::size_t kPeakFilterReach = 64;

// One meter measures `mode` of samples [from, to) of `mono`: false when it
// could not.
bool Measure(const Ebur128Library& ebur128, const std::vector<float>& mono, int mode, std::size_t from, std::size_t to,
             double* loudness, double* peak) {
  ebur128_state* state = ebur128.init(1, kOutputSampleRate, mode);
  if (!state) return false;
  const bool measured = ebur128.setChannel(state, 0, EBUR128_DUAL_MONO) == EBUR128_SUCCESS &&
                        ebur128.addFramesFloat(state, mono.data() + from, to - from) == EBUR128_SUCCESS &&
                        (!loudness || ebur128.loudnessGlobal(state, loudness) == EBUR128_SUCCESS) &&
                        (!peak || ebur128.truePeak(state, 0, peak) == EBUR128_SUCCESS);
  ebur128.destroy(&state);
  return measured;
}

// The true peak (linear) of the whole as one meter measures it, from
// pieces measured apart on the pool: each piece after the first with the
// filter's reach before it. That lead also gives samples of its own, from a
// filter that starts from silence; measured alone it gives the same ones,
// so when a piece's peak is above its lead's, it is the piece's own. When
// a piece's is not (its loudest is in the lead) and it is above every piece
// whose own is known, the whole is measured after all. nullopt when a meter
// fails.
std::optional<double> TruePeakInPieces(const Ebur128Library& ebur128, const std::vector<float>& mono,
                                       std::size_t pieceSamples, WorkerPool& pool) {
  const std::size_t length = std::max<std::size_t>(pieceSamples, 2 * kPeakFilterReach);
  const std::size_t pieces = (mono.size() + length - 1) / length;
  std::vector<double> peaks(pieces, 0.0);
  std::vector<char> state(pieces, 0);  // 1: its own peak; 2: not known; 0: no meter
  pool.ForEach(pieces, [&](std::size_t piece) {
    const std::size_t from = piece * length;
    const std::size_t to = std::min(mono.size(), from + length);
    const std::size_t lead = piece == 0 ? from : from - kPeakFilterReach;
    double withLead = 0, leadAlone = 0;
    if (!Measure(ebur128, mono, EBUR128_MODE_TRUE_PEAK, lead, to, nullptr, &withLead)) return;
    if (lead < from && !Measure(ebur128, mono, EBUR128_MODE_TRUE_PEAK, lead, from, nullptr, &leadAlone)) return;
    peaks[piece] = withLead;
    state[piece] = lead == from || withLead > leadAlone ? 1 : 2;
  });
  if (std::count(state.begin(), state.end(), 0) > 0) return std::nullopt;
  // A piece whose own peak is not known is at most its peak with the lead:
  // under the greatest known peak, it changes nothing.
  double known = 0;
  for (std::size_t piece = 0; piece < pieces; ++piece)
    if (state[piece] == 1) known = std::max(known, peaks[piece]);
  for (std::size_t piece = 0; piece < pieces; ++piece) {
    if (state[piece] == 2 && peaks[piece] > known) {
      double peak = 0;
      if (!Measure(ebur128, mono, EBUR128_MODE_TRUE_PEAK, 0, mono.size(), nullptr, &peak)) return std::nullopt;
      return peak;
    }
  }
  return known;
}

}  // namespace
#endif

std::optional<LoudnessFigures> DualMonoLoudness(const std::vector<float>& mono, int jobs,
                                                std::size_t peakPieceSamples) {
#if LIRABELL_HAVE_BAND
  const Ebur128Library& ebur128 = Ebur128();
  if (!ebur128.TruePeakLoaded()) return std::nullopt;
  double loudness = -HUGE_VAL;
  double peak = 0;
  bool measured = false;
  if (jobs <= 1) {
    measured = Measure(ebur128, mono, EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK, 0, mono.size(), &loudness, &peak);
  } else {
    // The loudness and the true peak are worked out from the signal apart
    // (the filter and gating blocks, the oversampled peaks), so meters of
    // their own give the same figures as one for both: the loudness on a
    // thread of its own, the true peak, the longer work, in pieces on all.
    WorkerPool pool(jobs);
    std::future<void> loudnessDone =
        pool.Start([&] { measured = Measure(ebur128, mono, EBUR128_MODE_I, 0, mono.size(), &loudness, nullptr); });
    const std::size_t pieceSamples =
        peakPieceSamples > 0 ? peakPieceSamples : mono.size() / (4 * static_cast<std::size_t>(jobs)) + 1;
    const std::optional<double> piecesPeak = TruePeakInPieces(ebur128, mono, pieceSamples, pool);
    loudnessDone.get();
    measured = measured && piecesPeak.has_value();
    if (piecesPeak) peak = *piecesPeak;
  }
  if (!measured || !std::isfinite(loudness) || !(peak > 0)) return std::nullopt;
  return LoudnessFigures{loudness, 20.0 * std::log10(peak)};
#else
  (void)mono;
  (void)jobs;
  (void)peakPieceSamples;
  return std::nullopt;
#endif
}

}  // namespace lirabell
