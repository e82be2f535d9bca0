// Builders of WAV data for tests, the benchmarks, the fuzz targets and the
// benchmark-input tool (header only; no test library needed).
//
//   MakeWav(samples, channels, rate)     16-bit PCM, canonical 44-byte header
//   MakeWav8(bytes, channels, rate)      8-bit PCM (unsigned, 128 = zero level)
//   WavBuilder                           any chunk list, in any order, with any
//                                        sizes (also wrong ones) for reader tests
//   MakeWaveData(channels, bits, bytes)  a wave held in memory, as the reader
//   MakeWaveData16(samples, channels)    leaves it, for the kernels and mixing
//
// All numbers are little-endian as in a WAV file. Sizes are in bytes, rates in
// frames per second. Samples are interleaved, left first.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/byte_order.h"
#include "render/wave_data.h"

namespace lirabell::test {

namespace wav_detail {

// A tag of up to four characters, padded with blanks (so that a short tag
// never reads past its text).
inline void PutTag4(std::vector<std::uint8_t>& out, const std::string& tag) {
  for (int i = 0; i < 4; ++i)
    out.push_back(i < static_cast<int>(tag.size()) ? static_cast<std::uint8_t>(tag[i]) : ' ');
}

}  // namespace wav_detail

// The 16-byte body of a "fmt " chunk for PCM.
inline std::vector<std::uint8_t> FmtBody(int channels, int sampleRate, int bitsPerSample,
                                         std::uint16_t formatTag = 1) {
  std::vector<std::uint8_t> body;
  const int blockAlign = channels * bitsPerSample / 8;
  AppendLe16(body, formatTag);
  AppendLe16(body, static_cast<std::uint16_t>(channels));
  AppendLe32(body, static_cast<std::uint32_t>(sampleRate));
  AppendLe32(body, static_cast<std::uint32_t>(sampleRate * blockAlign));
  AppendLe16(body, static_cast<std::uint16_t>(blockAlign));
  AppendLe16(body, static_cast<std::uint16_t>(bitsPerSample));
  return body;
}

// 16-bit samples as little-endian bytes.
inline std::vector<std::uint8_t> Pcm16Bytes(const std::vector<std::int16_t>& samples) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(samples.size() * 2);
  for (std::int16_t s : samples) AppendLe16(bytes, static_cast<std::uint16_t>(s));
  return bytes;
}

// Builds a RIFF/WAVE file chunk by chunk. Each chunk is its tag, its size
// and its body; an odd-sized body is followed by one pad byte (0) unless the
// chunk is added with pad = false. The RIFF size is the file size less 8
// unless set with RiffSize().
//
//   auto bytes = WavBuilder()
//       .Fmt(1, 44100, 16)
//       .Chunk("LIST", {1, 2, 3, 4})
//       .Data(Pcm16Bytes({1, 2, 3}))
//       .Build();
class WavBuilder {
 public:
  // A chunk whose size field is the body's size.
  WavBuilder& Chunk(const std::string& tag, const std::vector<std::uint8_t>& body, bool pad = true) {
    return ChunkWithSize(tag, static_cast<std::uint32_t>(body.size()), body, pad);
  }
  // A chunk whose size field says `size`, whatever the body holds (for
  // truncated or lying files).
  WavBuilder& ChunkWithSize(const std::string& tag, std::uint32_t size,
                            const std::vector<std::uint8_t>& body, bool pad = true) {
    wav_detail::PutTag4(body_, tag);
    AppendLe32(body_, size);
    body_.insert(body_.end(), body.begin(), body.end());
    if (pad && (body.size() % 2) == 1) body_.push_back(0);
    return *this;
  }
  // A "fmt " chunk of 16 bytes (or more: `extra` zero bytes follow, e.g. 2
  // for an 18-byte format chunk, 24 for a 40-byte one).
  WavBuilder& Fmt(int channels, int sampleRate, int bitsPerSample, int extra = 0) {
    std::vector<std::uint8_t> body = FmtBody(channels, sampleRate, bitsPerSample);
    body.insert(body.end(), static_cast<std::size_t>(extra), 0);
    return Chunk("fmt ", body);
  }
  WavBuilder& Data(const std::vector<std::uint8_t>& bytes) { return Chunk("data", bytes); }
  // Raw bytes appended as they are (e.g. a partial chunk header at the end).
  WavBuilder& Raw(const std::vector<std::uint8_t>& bytes) {
    body_.insert(body_.end(), bytes.begin(), bytes.end());
    return *this;
  }
  WavBuilder& RiffTag(const std::string& tag) { riffTag_ = tag; return *this; }
  WavBuilder& WaveTag(const std::string& tag) { waveTag_ = tag; return *this; }
  WavBuilder& RiffSize(std::uint32_t size) { riffSize_ = size; hasRiffSize_ = true; return *this; }

  std::vector<std::uint8_t> Build() const {
    std::vector<std::uint8_t> out;
    out.reserve(body_.size() + 12);
    wav_detail::PutTag4(out, riffTag_);
    AppendLe32(out, hasRiffSize_ ? riffSize_ : static_cast<std::uint32_t>(body_.size() + 4));
    wav_detail::PutTag4(out, waveTag_);
    out.insert(out.end(), body_.begin(), body_.end());
    return out;
  }

 private:
  std::string riffTag_ = "RIFF";
  std::string waveTag_ = "WAVE";
  std::uint32_t riffSize_ = 0;
  bool hasRiffSize_ = false;
  std::vector<std::uint8_t> body_;
};

// A canonical 44-byte-header WAV file of 16-bit PCM samples (interleaved when
// channels is 2).
inline std::vector<std::uint8_t> MakeWav(const std::vector<std::int16_t>& samples, int channels = 1,
                                         int sampleRate = 44100) {
  return WavBuilder().Fmt(channels, sampleRate, 16).Data(Pcm16Bytes(samples)).Build();
}

// A canonical WAV file of 8-bit PCM samples (unsigned, 128 is silence).
inline std::vector<std::uint8_t> MakeWav8(const std::vector<std::uint8_t>& samples, int channels = 1,
                                          int sampleRate = 44100) {
  return WavBuilder().Fmt(channels, sampleRate, 8).Data(samples).Build();
}

// The little-endian 16-bit samples of a byte buffer (a trailing odd byte is
// ignored).
inline std::vector<std::int16_t> Samples16(const std::vector<std::uint8_t>& bytes) {
  std::vector<std::int16_t> out;
  out.reserve(bytes.size() / 2);
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
    out.push_back(GetSample(bytes.data() + i));
  return out;
}

// A PCM wave held in memory as the reader leaves it: the header fields that
// follow from channels, bits and rate, and `bytes` as its data.
inline WaveData MakeWaveData(int channels, int bits, std::vector<std::uint8_t> bytes,
                             std::uint32_t sampleRate = 44100) {
  WaveData wave;
  wave.formatTag = 1;
  wave.channels = static_cast<std::uint16_t>(channels);
  wave.sampleRate = sampleRate;
  wave.blockAlign = static_cast<std::uint16_t>(channels * bits / 8);
  wave.byteRate = sampleRate * wave.blockAlign;
  wave.bitsPerSample = static_cast<std::uint16_t>(bits);
  wave.SetData(std::move(bytes));
  return wave;
}

// The same for 16-bit samples (interleaved when channels is 2).
inline WaveData MakeWaveData16(const std::vector<std::int16_t>& samples, int channels,
                               std::uint32_t sampleRate = 44100) {
  return MakeWaveData(channels, 16, Pcm16Bytes(samples), sampleRate);
}

}  // namespace lirabell::test
