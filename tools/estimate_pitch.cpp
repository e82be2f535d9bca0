// estimate_pitch: measures the fundamental frequency of a sung or spoken
// recording and prints it as the nearest MIDI note number.
//
//   estimate_pitch [--hz] FILE.wav
//
// The file is a RIFF/WAVE PCM file (8/16/24/32-bit integer or 32/64-bit
// float, any number of channels up to 16, any rate); the measurement is the
// voicebank importer's (src/voiceimport/pitch_estimate.h).
// With --hz the frequency in Hz is printed after the note number.
//
// Exit status: 0 with a result, 1 when the file cannot be read or holds no
// voiced sound, 2 for a bad command line.

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string_view>
#include <vector>

#include "voiceimport/bank_wave.h"
#include "voiceimport/pitch_estimate.h"

int main(int argc, char** argv) {
  using namespace lirabell::voiceimport;
  bool printHz = false, usable = true;
  const char* path = nullptr;
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    if (a == "--hz")
      printHz = true;
    else if (!path && !a.starts_with("--"))
      path = argv[i];
    else
      usable = false;  // an unknown option or a second file
  }
  if (!path || !usable) {
    std::fprintf(stderr, "usage: estimate_pitch [--hz] FILE.wav\n");
    return 2;
  }
  std::ifstream in(path, std::ios::binary);
  std::vector<std::uint8_t> bytes;
  if (in) bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  BankWaveResult wave = DecodeBankWave(bytes);
  if (!in || !wave.ok) {
    std::fprintf(stderr, "estimate_pitch: %s: not a readable PCM WAV file\n", path);
    return 1;
  }
  PitchEstimate estimate = EstimatePitch(wave.sound.samples, wave.sound.rate);
  if (!estimate.found) {
    std::fprintf(stderr, "estimate_pitch: %s: no voiced sound found\n", path);
    return 1;
  }
  if (printHz)
    std::printf("%d %.1f\n", estimate.note, estimate.hz);
  else
    std::printf("%d\n", estimate.note);
  return 0;
}
