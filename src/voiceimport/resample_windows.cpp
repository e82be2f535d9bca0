// Sample-rate conversion in the Windows build, which has no libsoxr: a
// recording at 44100 Hz is taken as it is; one at another rate is refused
// with a reason, so the import says which recording it could not take.
#include "voiceimport/resample.h"

#include <algorithm>

#include "voiceimport/import_limits.h"

namespace lirabell::voiceimport {

bool SliceAt44100(const std::vector<float>& samples, std::uint32_t rate, std::size_t fromFrame, std::size_t toFrame,
                  std::vector<float>& out, std::string& why) {
  out.clear();
  toFrame = std::min(toFrame, samples.size());
  if (fromFrame >= toFrame) return true;
  if (rate != kVoiceSampleRate) {
    why = "this build has no resampler: only recordings at 44100 Hz can be imported, not " + std::to_string(rate) +
          " Hz";
    return false;
  }
  out.assign(samples.begin() + static_cast<std::ptrdiff_t>(fromFrame),
             samples.begin() + static_cast<std::ptrdiff_t>(toFrame));
  return true;
}

}  // namespace lirabell::voiceimport
