// PCM audio in memory and WAV files.
//
// WaveData mirrors a canonical RIFF/WAVE header and then holds the samples.
// Sample files of the voice library and the output are both held in it.
// All sizes are in bytes unless a name says frames or samples.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/limits.h"

namespace lirabell {

struct WaveData {
  std::uint32_t riffTag = 0;   // first four bytes as read ("RIFF")
  std::uint32_t riffSize = 0;  // RIFF size as read; never used
  std::uint32_t waveTag = 0;   // form type as read ("WAVE")
  std::uint32_t fmtTag = 0;    // tag found where the format chunk belongs
  std::int32_t fmtSize = 0;    // that chunk's size
  // The 16-byte body of a format chunk, in file order.
  std::uint16_t formatTag = 0;  // 1 = PCM; never tested
  std::uint16_t channels = 0;
  std::uint32_t sampleRate = 0;  // frames per second
  std::uint32_t byteRate = 0;    // bytes per second
  std::uint16_t blockAlign = 0;  // bytes per frame, all channels
  std::uint16_t bitsPerSample = 0;
  std::uint32_t dataTag = 0;   // tag of the data chunk as read
  std::uint32_t dataSize = 0;  // data chunk size as read
  std::vector<std::uint8_t> data;  // the samples, little-endian
  std::uint32_t length = 0;        // bytes in data; always data.size()
  std::int32_t borrowed = 0;       // always 0 here: data is owned

  // Replaces the samples, keeping `length` in step.
  void SetData(std::vector<std::uint8_t> bytes) {
    data = std::move(bytes);
    length = static_cast<std::uint32_t>(data.size());
  }
  bool HasSamples() const { return !data.empty(); }
};

// Every field of `wave` but its samples (none, length 0).
inline WaveData FormatOf(const WaveData& wave) {
  WaveData format;
  format.riffTag = wave.riffTag;
  format.riffSize = wave.riffSize;
  format.waveTag = wave.waveTag;
  format.fmtTag = wave.fmtTag;
  format.fmtSize = wave.fmtSize;
  format.formatTag = wave.formatTag;
  format.channels = wave.channels;
  format.sampleRate = wave.sampleRate;
  format.byteRate = wave.byteRate;
  format.blockAlign = wave.blockAlign;
  format.bitsPerSample = wave.bitsPerSample;
  format.dataTag = wave.dataTag;
  format.dataSize = wave.dataSize;
  format.borrowed = wave.borrowed;
  return format;
}

// Reads a sample file (RIFF/WAVE). On failure a message has been shown and
// `wave` holds no samples. Never reads past the end of the file, and never
// holds more sample bytes than the file has. Besides the usual messages, a
// file too short for its "RIFF" or "WAVE" tag, a format chunk missing or
// shorter than 16 bytes, and a file that ends before its "data" chunk or
// whose "data" chunk says more bytes than the file holds are reported with
// ReportTagError and the name that was expected ("RIFF", "WAVE", "fmt ",
// "data").
void ReadWaveFile(WaveData& wave, const std::string& path);

// Sets the format fields, and `length` = bitsPerSample x channels x frames / 8
// bytes copied from `source` (which must hold at least that many bytes;
// nullptr gives silence). Returns false (after "ファイルが見つかりませんでした。")
// when the buffer cannot be had or its length does not fit 32 bits.
bool CreateOutputWave(WaveData& wave, std::uint16_t formatTag, std::uint16_t channels,
                      std::uint32_t sampleRate, std::uint32_t byteRate, std::uint16_t blockAlign,
                      std::uint16_t bitsPerSample, const std::uint8_t* source, std::uint32_t frames);

// The longest echo delay of the settings (100 hundredths of a second) in
// bytes of the output: the most the echo lengthens it by.
inline constexpr std::uint32_t kOutputEchoRoomBytes = kOutputByteRate;

// The silent output of a conversion: `frames` frames of 16-bit stereo at
// 44100 Hz (4 bytes a frame), with the format fields and message of
// CreateOutputWave; its buffer has kOutputEchoRoomBytes of room after them.
// `silence`, when given and made by MakeSilentSamples for as many frames, is
// taken as the samples instead of zeroing new ones (of another size it is
// emptied and not used).
bool CreateSilentOutput(WaveData& wave, std::uint32_t frames, std::vector<std::uint8_t>* silence = nullptr);
// The zeroed samples of CreateSilentOutput, with the same room after them;
// false (`samples` as it was, nothing shown) when they cannot be had. Safe on
// any thread.
bool MakeSilentSamples(std::vector<std::uint8_t>& samples, std::uint32_t frames);

// WAV files are written by render/wave_file_writer.h.
// The 44-byte header of a wave file holding `length` bytes of the wave's
// samples; nullopt when the file would be too long for the 32-bit RIFF size.
std::optional<std::array<std::uint8_t, kWaveHeaderSize>> WaveFileHeader(const WaveData& wave, std::uint64_t length);

// Format changes that note rendering applies to every sample. Each keeps
// the tags and chunk sizes that the reader found.
// 8-bit b -> 16-bit (b - 128) x 256; length, byteRate, blockAlign doubled.
// Other depths are left as they are.
void ConvertTo16Bit(WaveData& wave);
// One channel -> two: each 16-bit sample s becomes the frame (s, s); a
// trailing odd byte (half a sample) is dropped. Any other channel count is
// left as it is.
void ConvertToStereo(WaveData& wave);
// Every 16-bit sample s -> factor x s truncated toward zero (kept to 16 bits,
// wrapping). 8-bit data is first converted, with "ビット数を変更しました。";
// other depths get that message too but no conversion, and their bytes are
// taken as 16-bit samples. A trailing odd byte is left as it is.
void ScaleSamples(WaveData& wave, double factor);

// "不明なタグが検出されました。処理は継続可能です。 [name]"
void ReportTagError(const std::string& name);

// A four-character tag as the little-endian number the reader compares.
constexpr std::uint32_t FourCC(const char (&tag)[5]) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(tag[0])) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(tag[1])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(tag[2])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(tag[3])) << 24;
}

}  // namespace lirabell
