// The WAV reader, then what note rendering does to a sample from a voice
// library: the format changes, then the pitch shift by a factor taken from
// the input and the time stretch to a note length taken from the input, and
// the mix into an output of the program's format; the echo at the end.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "fuzz_support.h"
#include "platform/limits.h"
#include "render/note_render.h"
#include "render/pitch_shift.h"
#include "render/reverb.h"
#include "render/time_stretch.h"
#include "render/wave_data.h"

namespace {

// About 0.37 s of output; the note's length is at most that.
constexpr std::uint32_t kOutputBytes = 1 << 16;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lirabell;
  fuzz::SilenceMessages();
  if (size < 4) return 0;
  // The first four bytes steer the processing; the rest is the file.
  const int semitones = static_cast<std::int8_t>(data[0]);  // note - sample note, -128 .. 127
  const std::uint32_t noteBytes = (static_cast<std::uint32_t>(data[1]) * 257u) & ~3u;  // 0 .. 65532
  const std::uint8_t delay = data[2] % 101;
  const std::uint8_t repeats = data[3] % 8;
  std::string path = fuzz::WriteInput("sample.wav", data + 4, size - 4);
  WaveData wave;
  ReadWaveFile(wave, path);
  if (!wave.HasSamples()) return 0;
  // What the reader keeps is the file's data chunk: never more than the file.
  if (wave.length != wave.data.size() || wave.data.size() + 4 > size) std::abort();
  ScaleSamples(wave, 0.5);
  ConvertToStereo(wave);
  // The pitch shift makes frames / factor frames: keep that bounded here.
  const double frames = static_cast<double>(wave.data.size()) / 4.0;
  if (frames * std::pow(2.0, -semitones / 12.0) > (1 << 22)) return 0;

  WaveData output;
  CreateSilentOutput(output, kOutputBytes / 4);
  const std::uint32_t start = (kOutputBytes - noteBytes) / 2 & ~3u;
  MixNote(wave, output, noteBytes, start, semitones);
  if (output.length != kOutputBytes || output.data.size() != kOutputBytes) std::abort();
  // Mixing touches the note's bytes only.
  for (std::uint32_t i = 0; i < start; ++i)
    if (output.data[i] != 0) std::abort();
  for (std::size_t i = start + noteBytes; i < output.data.size(); ++i)
    if (output.data[i] != 0) std::abort();

  ApplyReverb(output, repeats, delay / 100.0, 0.5);
  // The sample itself, at a rate the echo can take.
  if (wave.byteRate <= 4 * 96000) ApplyReverb(wave, repeats, delay / 100.0, 0.5);
  return 0;
}
