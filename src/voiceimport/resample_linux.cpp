// Sample-rate conversion with libsoxr.
#include "voiceimport/resample.h"

#include <soxr.h>

#include <algorithm>
#include <cmath>

#include "voiceimport/import_limits.h"

namespace lirabell::voiceimport {
namespace {

// Frames of context on each side of a slice: more than the filter's length
// at the high quality used (a few hundred frames at these rates).
constexpr std::size_t kContextFrames = 4096;

}  // namespace

bool SliceAt44100(const std::vector<float>& samples, std::uint32_t rate, std::size_t fromFrame, std::size_t toFrame,
                  std::vector<float>& out, std::string& why) {
  out.clear();
  toFrame = std::min(toFrame, samples.size());
  if (fromFrame >= toFrame) return true;
  if (rate == kVoiceSampleRate) {
    out.assign(samples.begin() + static_cast<std::ptrdiff_t>(fromFrame),
               samples.begin() + static_cast<std::ptrdiff_t>(toFrame));
    return true;
  }
  const std::size_t contextFrom = fromFrame > kContextFrames ? fromFrame - kContextFrames : 0;
  const std::size_t contextTo = std::min(samples.size(), toFrame + kContextFrames);
  const double ratio = static_cast<double>(kVoiceSampleRate) / rate;
  const std::size_t inFrames = contextTo - contextFrom;
  std::vector<float> converted(static_cast<std::size_t>(std::ceil(inFrames * ratio)) + 16);
  std::size_t used = 0, made = 0;
  const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
  const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
  soxr_error_t error = soxr_oneshot(rate, kVoiceSampleRate, 1, samples.data() + contextFrom, inFrames, &used,
                                    converted.data(), converted.size(), &made, &io, &quality, nullptr);
  if (error) {
    why = std::string("the resampler failed: ") + error;
    return false;
  }
  converted.resize(made);
  // The slice's place in the converted context; soxr keeps time aligned.
  const auto begin = static_cast<std::size_t>(std::llround((fromFrame - contextFrom) * ratio));
  const auto length = static_cast<std::size_t>(std::llround((toFrame - fromFrame) * ratio));
  if (begin >= converted.size()) return true;
  const std::size_t end = std::min(converted.size(), begin + length);
  out.assign(converted.begin() + static_cast<std::ptrdiff_t>(begin), converted.begin() + static_cast<std::ptrdiff_t>(end));
  return true;
}

}  // namespace lirabell::voiceimport
