// The recordings of a voicebank: RIFF/WAVE files of any common PCM form,
// read into one channel of float samples.
//
// Taken: integer PCM of 8 (unsigned), 16, 24 and 32 bits and IEEE float PCM
// of 32 and 64 bits, in a plain or an extensible format chunk; 1 to 16
// channels, folded to one by their mean; rates from 4,000 to 384,000 Hz.
// Chunks may come in any order ("LIST", "id3 " and others before or after
// the data are passed over); every size is checked against the bytes the
// file holds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lirabell::voiceimport {

struct BankSound {
  std::vector<float> samples;  // one channel, -1.0 .. 1.0 (float files may exceed it)
  std::uint32_t rate = 0;      // frames per second
  int channels = 0;            // channels of the file
  int bitsPerSample = 0;       // of the file
  bool floatingPoint = false;  // the file holds IEEE floats
  // Sizes the file lies about (a data chunk longer than the file, a RIFF
  // size that is not the file's), as lines for the report; the sound is
  // still read as far as the file goes.
  std::vector<std::string> warnings;

  double LengthMs() const { return rate ? 1000.0 * static_cast<double>(samples.size()) / rate : 0.0; }
};

struct BankWaveResult {
  bool ok = false;
  BankSound sound;
  std::string why;  // when not ok: what the file is, for the report
};

// Reads the bytes of a WAV file (at most kMaxWaveBytes are ever passed).
BankWaveResult DecodeBankWave(const std::vector<std::uint8_t>& image);

}  // namespace lirabell::voiceimport
