// The WAV reader, then what note rendering and the echo do to a sample: the
// format changes, a pitch shift by a factor taken from the input, a time
// stretch and the echo.
#include <cmath>
#include <cstring>

#include "fuzz_support.h"
#include "render/pitch_shift.h"
#include "render/reverb.h"
#include "render/time_stretch.h"
#include "render/wave_data.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lirabell;
  fuzz::SilenceMessages();
  if (size < 4) return 0;
  // The first four bytes steer the processing; the rest is the file.
  const std::uint8_t semitones = data[0] % 49;  // -24 .. +24
  const std::uint8_t stretch = data[1];
  const std::uint8_t delay = data[2] % 101;
  const std::uint8_t repeats = data[3] % 8;
  std::string path = fuzz::WriteInput("sample.wav", data + 4, size - 4);
  WaveData wave;
  ReadWaveFile(wave, path);
  if (!wave.HasSamples() || wave.length > (1u << 22)) return 0;
  ScaleSamples(wave, 0.5);
  ConvertToStereo(wave);
  if (wave.bitsPerSample == 16) PitchShift(wave, std::pow(2.0, (static_cast<int>(semitones) - 24) / 12.0));
  // A wanted length from 1/8 to 8 times the sample's.
  double ratio = std::pow(2.0, (static_cast<int>(stretch) - 128) / 42.0);
  TimeStretch(wave, ratio);
  if (wave.length <= (1u << 22)) ApplyReverb(wave, repeats, delay / 100.0, 0.5);
  return 0;
}
