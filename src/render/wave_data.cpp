#include "render/wave_data.h"

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <optional>
#include <stdexcept>

#include "platform/byte_order.h"
#include "platform/cp932.h"
#include "platform/files.h"
#include "platform/limits.h"
#include "platform/memory.h"
#include "platform/messages.h"

namespace lirabell {
namespace {


// The body of a format chunk that the reader takes: format code, channels,
// rate, byte rate, block align and bits per sample.
constexpr std::uint64_t kFmtBodySize = 16;
// A chunk header: four tag bytes and a four-byte size.
constexpr std::uint64_t kChunkHeaderSize = 8;

// Chunks that may stand before the format chunk, each skipped at most once
// and only in this order.
constexpr std::array<std::uint32_t, 4> kBeforeFormat = {FourCC("PAD "), FourCC("bext"), FourCC("minf"),
                                                       FourCC("elm1")};

// Chunks skipped without a word between the format chunk and the data chunk.
constexpr std::array<std::uint32_t, 11> kSilentlySkipped = {
    FourCC("PAD "), FourCC("bext"), FourCC("minf"), FourCC("elm1"), FourCC("vphd"), FourCC("sav1"),
    FourCC("pad "), FourCC("elmo"), FourCC("regn"), FourCC("ovwf"), FourCC("umid")};

bool Contains(const auto& tags, std::uint32_t tag) {
  for (std::uint32_t t : tags)
    if (t == tag) return true;
  return false;
}

// The four characters of a tag as a name for a message; a zero byte ends it,
// as it ends the text of the message.
std::string TagName(std::uint32_t tag) {
  std::string name;
  for (int i = 0; i < 4; ++i) {
    char c = static_cast<char>((tag >> (8 * i)) & 0xFF);
    if (c == '\0') break;
    name.push_back(c);
  }
  return name;
}

// A chunk header read from the file image.
struct ChunkHeader {
  std::uint32_t tag;
  std::uint32_t size;  // body bytes, as the file says
};

// The file image and a position in it. Every access is checked against the
// image's size; positions are 64-bit so that no skip can wrap around.
class ChunkWalk {
 public:
  explicit ChunkWalk(const std::vector<std::uint8_t>& image) : image_(image) {}

  std::uint64_t Remaining(std::uint64_t from) const {
    return from < image_.size() ? image_.size() - from : 0;
  }
  // The chunk header at the position, when eight bytes are left for it.
  std::optional<ChunkHeader> Header() const {
    if (Remaining(pos_) < kChunkHeaderSize) return std::nullopt;
    const std::uint8_t* p = image_.data() + pos_;
    return ChunkHeader{GetLe32(p), GetLe32(p + 4)};
  }
  // The body of the chunk at the position, when all `size` bytes are there.
  const std::uint8_t* Body(std::uint64_t size) const {
    if (Remaining(pos_ + kChunkHeaderSize) < size) return nullptr;
    return image_.data() + pos_ + kChunkHeaderSize;
  }
  // Moves past a chunk of that size and its pad byte when the size is odd.
  // The position may pass the end; then no further header can be read.
  void Skip(std::uint32_t size) { pos_ += kChunkHeaderSize + size + (size & 1u); }

 private:
  const std::vector<std::uint8_t>& image_;
  std::uint64_t pos_ = 12;  // after "RIFF", its size and "WAVE"
};

// Reads the whole file; nullopt after a message when it cannot be had.
std::optional<std::vector<std::uint8_t>> ReadImage(const std::string& path) {
  // The image is sized by the file, so a lying chunk size never makes the
  // reader allocate more than the file holds.
  auto size = FileSize(path);
  if (!size) {
    ShowMessage(Sjis(msg::kFileNotFound));
    return std::nullopt;
  }
  try {
    auto image = ReadFileBytes(path, static_cast<std::size_t>(*size));
    if (!image) ShowMessage(Sjis(msg::kFileNotFound));
    return image;
  } catch (const std::bad_alloc&) {
    ReportOutOfMemory();
  } catch (const std::length_error&) {
    ReportOutOfMemory();
  }
  return std::nullopt;
}

// The chunk walk from the form type to the data chunk. On success `wave` has
// its header fields and samples; on failure the message has been shown.
bool ParseImage(WaveData& wave, const std::vector<std::uint8_t>& image) {
  // A file too short for a tag fails as that tag would.
  if (image.size() < 8) {
    ReportTagError("RIFF");
    return false;
  }
  wave.riffTag = GetLe32(image.data());
  wave.riffSize = GetLe32(image.data() + 4);
  if (wave.riffTag != FourCC("RIFF")) {
    ReportTagError("RIFF");
    return false;
  }
  if (image.size() < 12) {
    ReportTagError("WAVE");
    return false;
  }
  wave.waveTag = GetLe32(image.data() + 8);
  if (wave.waveTag != FourCC("WAVE")) {
    ReportTagError("WAVE");
    return false;
  }

  ChunkWalk walk(image);
  for (std::uint32_t optional : kBeforeFormat) {
    auto header = walk.Header();
    if (header && header->tag == optional) walk.Skip(header->size);
  }

  // The format chunk: its first 16 bytes must be there.
  auto fmt = walk.Header();
  if (!fmt) {
    ReportTagError("fmt ");
    return false;
  }
  wave.fmtTag = fmt->tag;
  wave.fmtSize = static_cast<std::int32_t>(fmt->size);
  const std::uint8_t* body = walk.Body(kFmtBodySize);
  if (fmt->tag != FourCC("fmt ") || fmt->size < kFmtBodySize || body == nullptr) {
    ReportTagError("fmt ");
    return false;
  }
  wave.formatTag = GetLe16(body);
  wave.channels = GetLe16(body + 2);
  wave.sampleRate = GetLe32(body + 4);
  wave.byteRate = GetLe32(body + 8);
  wave.blockAlign = GetLe16(body + 12);
  wave.bitsPerSample = GetLe16(body + 14);
  walk.Skip(fmt->size);

  if (auto fact = walk.Header(); fact && fact->tag == FourCC("fact")) {
    if (fact->size != 4) {
      ReportTagError("fact");
      return false;
    }
    walk.Skip(fact->size);
  }

  while (true) {
    auto chunk = walk.Header();
    if (!chunk) {
      // The file ends before its data chunk.
      ReportTagError("data");
      return false;
    }
    if (chunk->tag == FourCC("data")) {
      const std::uint8_t* samples = walk.Body(chunk->size);
      if (samples == nullptr) {
        // The data chunk says more bytes than the file holds.
        ReportTagError("data");
        return false;
      }
      wave.dataTag = chunk->tag;
      wave.dataSize = chunk->size;
      wave.SetData(std::vector<std::uint8_t>(samples, samples + chunk->size));
      return true;
    }
    if (!Contains(kSilentlySkipped, chunk->tag)) ReportTagError(TagName(chunk->tag));
    walk.Skip(chunk->size);
  }
}

// A new sample buffer of `count` bytes; nullopt after the out-of-memory
// message when it cannot be had or its length does not fit `length`.
std::optional<std::vector<std::uint8_t>> NewSampleBuffer(std::uint64_t count) {
  if (count > std::numeric_limits<std::uint32_t>::max()) {
    ReportOutOfMemory();
    return std::nullopt;
  }
  std::vector<std::uint8_t> buffer;
  if (!AllocZeroed(buffer, static_cast<std::size_t>(count))) return std::nullopt;
  return buffer;
}

// The 16-bit sample factor x s, truncated toward zero and kept to its low 16
// bits (two's complement, as 16-bit arithmetic wraps).
std::int16_t ScaleOne(std::int16_t s, double factor) {
  double v = std::trunc(factor * static_cast<double>(s));
  constexpr double kLimit = 9.2e18;  // inside the 64-bit range
  if (!(v > -kLimit)) v = -kLimit;   // also NaN
  if (v > kLimit) v = kLimit;
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::int64_t>(v) & 0xFFFF));
}

}  // namespace

void ReportTagError(const std::string& name) {
  ShowMessage(Sjis(msg::kUnknownChunk) + " [" + name + "]");
}

void ReadWaveFile(WaveData& wave, const std::string& path) {
  wave = WaveData{};  // no samples until the data chunk is found
  auto image = ReadImage(path);
  if (image) ParseImage(wave, *image);
}

namespace {

// Fills a new sample buffer with `fill` and gives it to the wave. A buffer
// that cannot be had shows "ファイルが見つかりませんでした。" and returns
// false, the wave left as it was.
template <typename Fill>
bool GiveNewSamples(WaveData& wave, Fill fill) {
  std::vector<std::uint8_t> buffer;
  try {
    fill(buffer);
  } catch (const std::bad_alloc&) {
    ShowMessage(Sjis(msg::kFileNotFound));
    return false;
  } catch (const std::length_error&) {
    ShowMessage(Sjis(msg::kFileNotFound));
    return false;
  }
  wave.SetData(std::move(buffer));
  return true;
}

}  // namespace

bool CreateOutputWave(WaveData& wave, std::uint16_t formatTag, std::uint16_t channels, std::uint32_t sampleRate,
                      std::uint32_t byteRate, std::uint16_t blockAlign, std::uint16_t bitsPerSample,
                      const std::uint8_t* source, std::uint32_t frames) {
  wave.formatTag = formatTag;
  wave.channels = channels;
  wave.sampleRate = sampleRate;
  wave.byteRate = byteRate;
  wave.blockAlign = blockAlign;
  wave.bitsPerSample = bitsPerSample;
  wave.borrowed = 0;
  wave.SetData({});
  const std::uint64_t length = static_cast<std::uint64_t>(bitsPerSample) * channels * frames / 8;
  return GiveNewSamples(wave, [&](std::vector<std::uint8_t>& buffer) {
    if (length > std::numeric_limits<std::uint32_t>::max()) throw std::bad_alloc();
    if (source != nullptr)
      buffer.assign(source, source + length);
    else
      buffer.assign(static_cast<std::size_t>(length), 0);
  });
}

bool MakeSilentSamples(std::vector<std::uint8_t>& samples, std::uint32_t frames) {
  // The room for the echo's tail is reserved with the samples, so that an
  // echo added in place (ApplyReverb) lengthens the output where it lies
  // instead of moving it (which would hold two copies of it for a moment).
  // A conversion's echo is worked out on the way to the file and needs none;
  // pages of the room that nothing uses are never touched.
  const std::uint64_t length = static_cast<std::uint64_t>(kOutputBlockAlign) * frames;
  try {
    std::vector<std::uint8_t> buffer;
    buffer.reserve(static_cast<std::size_t>(length + kOutputEchoRoomBytes));
    AdviseLargeBlock(buffer.data(), buffer.capacity());
    buffer.assign(static_cast<std::size_t>(length), 0);
    samples = std::move(buffer);
    return true;
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  return false;
}

bool CreateSilentOutput(WaveData& wave, std::uint32_t frames, std::vector<std::uint8_t>* silence) {
  if (!CreateOutputWave(wave, 1, kOutputChannels, kOutputSampleRate, kOutputByteRate, kOutputBlockAlign,
                        kOutputBitsPerSample, nullptr, 0))
    return false;
  const std::uint64_t length = static_cast<std::uint64_t>(kOutputBlockAlign) * frames;
  if (silence != nullptr && silence->size() == length && silence->capacity() >= length + kOutputEchoRoomBytes) {
    wave.SetData(std::move(*silence));
    return true;
  }
  if (silence != nullptr) *silence = {};  // not the size asked for: its memory given back first
  std::vector<std::uint8_t> samples;
  if (!MakeSilentSamples(samples, frames)) {
    ShowMessage(Sjis(msg::kFileNotFound));
    return false;
  }
  wave.SetData(std::move(samples));
  return true;
}

std::optional<std::array<std::uint8_t, kWaveHeaderSize>> WaveFileHeader(const WaveData& wave, std::uint64_t length) {
  const std::uint64_t riffSize = length + kWaveHeaderSize - 8;
  if (riffSize > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  std::array<std::uint8_t, kWaveHeaderSize> header{};
  std::uint8_t* p = header.data();
  PutLe32(p + 0, FourCC("RIFF"));
  PutLe32(p + 4, static_cast<std::uint32_t>(riffSize));
  PutLe32(p + 8, FourCC("WAVE"));
  PutLe32(p + 12, FourCC("fmt "));
  PutLe32(p + 16, 16);
  PutLe16(p + 20, wave.formatTag);
  PutLe16(p + 22, wave.channels);
  PutLe32(p + 24, wave.sampleRate);
  PutLe32(p + 28, wave.byteRate);
  PutLe16(p + 32, wave.blockAlign);
  PutLe16(p + 34, wave.bitsPerSample);
  PutLe32(p + 36, FourCC("data"));
  PutLe32(p + 40, static_cast<std::uint32_t>(length));
  return header;
}

void ConvertTo16Bit(WaveData& wave) {
  // Only 8-bit samples are converted; other depths are left as they are.
  if (wave.bitsPerSample != 8) return;
  auto buffer = NewSampleBuffer(static_cast<std::uint64_t>(wave.data.size()) * 2);
  if (!buffer) return;
  for (std::size_t i = 0; i < wave.data.size(); ++i) {
    const std::int32_t value = (static_cast<std::int32_t>(wave.data[i]) - 128) * 256;
    PutLe16(buffer->data() + 2 * i, static_cast<std::uint16_t>(value));
  }
  wave.SetData(std::move(*buffer));
  wave.byteRate *= 2;
  wave.blockAlign = static_cast<std::uint16_t>(wave.blockAlign * 2);
  wave.bitsPerSample = 16;
}

void ConvertToStereo(WaveData& wave) {
  // Two channels (or any count other than one) stay as they are.
  if (wave.channels != 1) return;
  // The bytes are taken as 16-bit samples; a trailing odd byte, half a
  // sample, is dropped rather than read past.
  const std::size_t samples = wave.data.size() / 2;
  auto buffer = NewSampleBuffer(static_cast<std::uint64_t>(samples) * 4);
  if (!buffer) return;
  for (std::size_t i = 0; i < samples; ++i) {
    const std::uint8_t* s = wave.data.data() + 2 * i;
    std::uint8_t* frame = buffer->data() + 4 * i;
    frame[0] = frame[2] = s[0];
    frame[1] = frame[3] = s[1];
  }
  wave.SetData(std::move(*buffer));
  wave.byteRate *= 2;
  wave.blockAlign = static_cast<std::uint16_t>(wave.blockAlign * 2);
  wave.channels = 2;
}

void ScaleSamples(WaveData& wave, double factor) {
  if (wave.bitsPerSample != 16) {
    // 8-bit samples become 16-bit; any other depth is not converted, and
    // its bytes are taken as 16-bit samples from here on.
    ConvertTo16Bit(wave);
    ShowMessage(Sjis(msg::kBitsChanged));
  }
  // `length` / 2 whole samples; a trailing odd byte stays as it is.
  const std::size_t samples = wave.data.size() / 2;
  if (factor == 0.5) {
    // Every sample is halved as it is read: trunc(s x 0.5) is the integer
    // division s / 2, which truncates toward zero too.
    for (std::size_t i = 0; i < samples; ++i) {
      std::uint8_t* p = wave.data.data() + 2 * i;
      PutLe16(p, static_cast<std::uint16_t>(static_cast<std::int16_t>(GetLe16(p)) / 2));
    }
    return;
  }
  for (std::size_t i = 0; i < samples; ++i) {
    std::uint8_t* p = wave.data.data() + 2 * i;
    PutLe16(p, static_cast<std::uint16_t>(ScaleOne(static_cast<std::int16_t>(GetLe16(p)), factor)));
  }
}

}  // namespace lirabell
