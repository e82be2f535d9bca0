// The voicebank readers on arbitrary bytes: the input is read as an oto.ini
// (every entry's slice worked out against a one-second file) and as a WAV
// file, whose sound is sliced, resampled and measured as an import would.
#include <cmath>

#include "fuzz_support.h"
#include "voiceimport/alias_kana.h"
#include "voiceimport/bank_wave.h"
#include "voiceimport/oto_ini.h"
#include "voiceimport/pitch_estimate.h"
#include "voiceimport/resample.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lirabell::voiceimport;
  lirabell::fuzz::SilenceMessages();
  const std::vector<std::uint8_t> bytes(data, data + size);

  OtoFile oto = ParseOtoIni(bytes);
  for (const OtoEntry& e : oto.entries) {
    OtoSlice slice = SliceOf(e, 1000.0);
    if (slice.ok && !(slice.startMs >= 0 && slice.endMs <= 1000.0 && slice.startMs < slice.endMs)) std::abort();
    AliasToKana(e.alias, {});
  }

  BankWaveResult wave = DecodeBankWave(bytes);
  if (wave.ok) {
    const BankSound& s = wave.sound;
    // A short piece from the middle keeps each run quick.
    const std::size_t from = s.samples.size() / 2;
    const std::size_t to = std::min(s.samples.size(), from + 4096);
    std::vector<float> cut;
    std::string why;
    if (SliceAt44100(s.samples, s.rate, from, to, cut, why)) {
      ToPcm16(cut);
      EstimatePitch(cut, 44100);
    }
  }
  return 0;
}
