// Playing a converted song in the window: 16-bit stereo 44.1 kHz samples to
// the system's sound output (QtMultimedia), and how far it has played.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace lirabell {

class AudioOutput {
 public:
  virtual ~AudioOutput() = default;
  // Starts playing the samples (16-bit little-endian, stereo, 44.1 kHz) from
  // the start; false when no sound output can take them.
  virtual bool Start(std::vector<std::uint8_t> samples) = 0;
  virtual void Stop() = 0;
  // Whether it is still playing (false once everything has been played).
  virtual bool Playing() const = 0;
  // How much has been played, in microseconds.
  virtual std::int64_t PlayedUs() const = 0;
};

// The system's default sound output.
std::unique_ptr<AudioOutput> MakeSystemAudioOutput();

// The samples of a 16-bit stereo 44.1 kHz WAV file as this program writes
// them (its "data" chunk), in the file's own buffer; empty when the file is
// not one.
std::vector<std::uint8_t> SamplesOfWaveFile(std::vector<std::uint8_t> file);

}  // namespace lirabell
