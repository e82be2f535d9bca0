/*
 * Decodes a WAV image held in memory into mono float samples. DecodeBankWave walks the chunks
 * once, noting the format fields and where the sound data lies, and interprets the data only after
 * the walk, so the two chunks may come in either order. It then checks format, channels and rate
 * before SampleAt reads a single sample, since SampleAt relies on those checks. A file that cannot
 * be read returns early with a reason, while a wrong size only adds a warning.
 */
#include "voiceimport/bank_wave.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

#include "voiceimport/import_limits.h"

namespace lirabell::voiceimport {
namespace {

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatFloat = 3;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;

// Reads a little-endian number of up to 4 bytes, starting from the highest: 34 12 gives 0x1234.
// The result has 32 bits, so an 8-byte value is put together from two calls.
std::uint32_t Le(const std::uint8_t* p, int bytes) {
  std::uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

// Reads four bytes at p without a bounds check; the callers make sure that they are there.
bool TagIs(const std::uint8_t* p, const char* tag) { return std::memcmp(p, tag, 4) == 0; }

// One sample of the file as a float in -1.0 .. 1.0.
float SampleAt(const std::uint8_t* p, int bits, bool floatingPoint) {
  // The caller lets through only 32 and 64 bits for floats, so what is not 32 here is read as a
  // double.
  if (floatingPoint) {
    if (bits == 32) {
      std::uint32_t u = Le(p, 4);
      float f;
      std::memcpy(&f, &u, 4);
      return f;
    }
    std::uint64_t u = static_cast<std::uint64_t>(Le(p, 4)) | static_cast<std::uint64_t>(Le(p + 4, 4)) << 32;
    double d;
    std::memcpy(&d, &u, 8);
    // Beyond a float's range the value is kept at the float's largest, with its sign.
    if (std::isnan(d)) return std::numeric_limits<float>::quiet_NaN();
    // Converting a double that a float cannot hold is undefined, so it is clamped first. NaN has
    // left above, for the caller to drop.
    return static_cast<float>(std::clamp(d, -static_cast<double>(std::numeric_limits<float>::max()),
                                         static_cast<double>(std::numeric_limits<float>::max())));
  }
  switch (bits) {
    case 8:
      // 8-bit samples are unsigned with silence at 128: 0 gives -1.0 and 255 gives about 0.992.
      return (static_cast<int>(p[0]) - 128) / 128.0f;
    case 16:
      return static_cast<std::int16_t>(Le(p, 2)) / 32768.0f;
    case 24: {
      // Moves the 24 bits to the top and back down so that the sign bit is copied into the upper
      // byte: FF FF FF becomes -1, not 16777215.
      std::int32_t v = static_cast<std::int32_t>(Le(p, 3) << 8) >> 8;
      return static_cast<float>(v / 8388608.0);
    }
    default:
      return static_cast<float>(static_cast<std::int32_t>(Le(p, 4)) / 2147483648.0);
  }
}

}  // namespace

BankWaveResult DecodeBankWave(const std::vector<std::uint8_t>& image) {
  BankWaveResult result;
  const std::uint8_t* bytes = image.data();
  const std::uint64_t size = image.size();
  // The size is tested first, as the tags are read from the first 12 bytes.
  if (size < 12 || !TagIs(bytes, "RIFF") || !TagIs(bytes + 8, "WAVE")) {
    result.why = "not a RIFF/WAVE file";
    return result;
  }
  BankSound& sound = result.sound;
  const std::uint64_t riffSize = Le(bytes + 4, 4);
  // The RIFF size leaves out its own 8-byte header. One byte more in the file than it says is
  // accepted without a warning.
  if (riffSize + 8 != size && riffSize + 9 != size)
    sound.warnings.push_back("its RIFF size says " + std::to_string(riffSize + 8) + " bytes, the file has " +
                             std::to_string(size));

  std::uint16_t format = 0, channels = 0, blockAlign = 0, bits = 0;
  std::uint32_t rate = 0;
  bool haveFormat = false;
  const std::uint8_t* data = nullptr;
  std::uint64_t dataBytes = 0;
  // The chunk walk: positions are 64-bit, so no size can wrap them.
  for (std::uint64_t pos = 12; pos + 8 <= size;) {
    const std::uint8_t* header = bytes + pos;
    const std::uint64_t chunkSize = Le(header + 4, 4);
    const std::uint64_t body = pos + 8;
    // The part of the chunk that the file really holds. The loop condition guarantees body <=
    // size, so the subtraction cannot wrap.
    const std::uint64_t present = std::min<std::uint64_t>(chunkSize, size - body);
    if (TagIs(header, "fmt ")) {
      if (present < 16) {
        result.why = "its format chunk is shorter than 16 bytes";
        return result;
      }
      const std::uint8_t* f = bytes + body;
      format = static_cast<std::uint16_t>(Le(f, 2));
      channels = static_cast<std::uint16_t>(Le(f + 2, 2));
      rate = Le(f + 4, 4);
      blockAlign = static_cast<std::uint16_t>(Le(f + 12, 2));
      bits = static_cast<std::uint16_t>(Le(f + 14, 2));
      if (format == kFormatExtensible) {
        if (present < 40) {
          result.why = "its extensible format chunk is shorter than 40 bytes";
          return result;
        }
        format = static_cast<std::uint16_t>(Le(f + 24, 2));  // the sub-format's first two bytes
      }
      haveFormat = true;
    } else if (TagIs(header, "data") && !data) {
      // The first data chunk is kept and later ones are passed over.
      data = bytes + body;
      dataBytes = present;
      if (chunkSize > present)
        sound.warnings.push_back("its data chunk says " + std::to_string(chunkSize) + " bytes, the file holds " +
                                 std::to_string(present) + "; read " + std::to_string(present));
    }
    // Chunks start at even positions: a body at 20 with 5 bytes is followed by a pad byte, and the
    // next header is at 26. The stated size is used, so a chunk that runs past the file ends the
    // walk.
    pos = body + chunkSize + (chunkSize & 1u);
  }
  if (!haveFormat) {
    result.why = "it has no format chunk";
    return result;
  }
  if (!data) {
    result.why = "it has no data chunk";
    return result;
  }
  const bool floatingPoint = format == kFormatFloat;
  const bool intBits = bits == 8 || bits == 16 || bits == 24 || bits == 32;
  const bool floatBits = bits == 32 || bits == 64;
  // Keeps out every width that SampleAt has no case for, and with it a width of 0, which would
  // make frameBytes 0 and the division below fail.
  if (!((format == kFormatPcm && intBits) || (floatingPoint && floatBits))) {
    result.why = "its sample format (code " + std::to_string(format) + ", " + std::to_string(bits) +
                 " bits) is not 8/16/24/32-bit integer or 32/64-bit float PCM";
    return result;
  }
  if (channels < 1 || channels > kMaxChannels) {
    result.why = "it has " + std::to_string(channels) + " channels";
    return result;
  }
  if (rate < kMinSampleRate || rate > kMaxSampleRate) {
    result.why = "its rate of " + std::to_string(rate) + " Hz is outside 4000-384000 Hz";
    return result;
  }
  // The frame size comes from channels and bits, as in 2 channels of 24 bits = 6 bytes; the file's
  // own block size is only compared with it.
  const std::uint32_t frameBytes = static_cast<std::uint32_t>(channels) * (bits / 8u);
  if (blockAlign != frameBytes)
    sound.warnings.push_back("its block size says " + std::to_string(blockAlign) + " bytes, " +
                             std::to_string(channels) + " channels of " + std::to_string(bits) +
                             " bits take " + std::to_string(frameBytes));
  // An incomplete last frame is dropped: 10 bytes in frames of 4 give 2 frames. An empty data
  // chunk gives no samples and still succeeds.
  const std::uint64_t frames = dataBytes / frameBytes;
  sound.samples.resize(frames);
  const int sampleBytes = bits / 8;
  for (std::uint64_t i = 0; i < frames; ++i) {
    const std::uint8_t* frame = data + i * frameBytes;
    // Summed as a double, so that 16 channels near a float's largest value do not overflow before
    // the division.
    double sum = 0;
    for (int c = 0; c < channels; ++c) {
      const float v = SampleAt(frame + c * sampleBytes, bits, floatingPoint);
      if (std::isfinite(v)) sum += v;  // a NaN or infinity of a float file counts as silence
    }
    // The division is by all channels, those counted as silence included: 0.5 and a NaN give 0.25.
    sound.samples[i] = channels == 1 ? static_cast<float>(sum) : static_cast<float>(sum / channels);
  }
  sound.rate = rate;
  sound.channels = channels;
  sound.bitsPerSample = bits;
  sound.floatingPoint = floatingPoint;
  result.ok = true;
  return result;
}

}  // namespace lirabell::voiceimport
