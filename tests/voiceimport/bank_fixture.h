// Voicebanks made by the tests: WAV files of tones in any PCM form, oto.ini
// files in Shift-JIS or UTF-8 with a byte-order mark, and a voice library to
// import into.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "support/wav_fixture.h"

namespace lirabell::test {

// How a test recording is stored.
struct WavForm {
  int rate = 44100;
  int channels = 1;
  int bits = 16;
  bool floatingPoint = false;
  bool listAfterData = false;  // a "LIST" chunk after the samples, as editors write
};

// The sound of a recording: a value -1..1 per frame.
using Signal = std::vector<double>;

// A sine of `hz` with its first five harmonics (a voice-like tone the pitch
// estimator reads surely), `seconds` long at `rate`.
inline Signal Tone(double hz, double seconds, int rate, double amplitude = 0.5) {
  Signal s(static_cast<std::size_t>(seconds * rate));
  for (std::size_t i = 0; i < s.size(); ++i) {
    double t = static_cast<double>(i) / rate, v = 0;
    for (int h = 1; h <= 5; ++h) v += std::sin(2 * std::numbers::pi * hz * h * t) / h;
    s[i] = amplitude * v / 2.3;
  }
  return s;
}

// A plain sine.
inline Signal Sine(double hz, double seconds, int rate, double amplitude = 0.5) {
  Signal s(static_cast<std::size_t>(seconds * rate));
  for (std::size_t i = 0; i < s.size(); ++i) s[i] = amplitude * std::sin(2 * std::numbers::pi * hz * i / rate);
  return s;
}

inline double NoteHz(int note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }

// The WAV file of a signal; every channel carries the signal.
inline std::vector<std::uint8_t> EncodeWav(const Signal& signal, const WavForm& form) {
  std::vector<std::uint8_t> data;
  for (double v : signal) {
    for (int c = 0; c < form.channels; ++c) {
      if (form.floatingPoint && form.bits == 32) {
        float f = static_cast<float>(v);
        std::uint32_t u;
        std::memcpy(&u, &f, 4);
        AppendLe32(data, u);
      } else if (form.floatingPoint) {
        std::uint64_t u;
        std::memcpy(&u, &v, 8);
        AppendLe32(data, static_cast<std::uint32_t>(u));
        AppendLe32(data, static_cast<std::uint32_t>(u >> 32));
      } else if (form.bits == 8) {
        data.push_back(static_cast<std::uint8_t>(std::lround(v * 127) + 128));
      } else {
        const double scale = std::ldexp(1.0, form.bits - 1) - 1;
        auto x = static_cast<std::int64_t>(std::llround(v * scale));
        for (int b = 0; b < form.bits / 8; ++b) data.push_back(static_cast<std::uint8_t>((x >> (8 * b)) & 0xFF));
      }
    }
  }
  WavBuilder builder;
  builder.Chunk("fmt ", FmtBody(form.channels, form.rate, form.bits, form.floatingPoint ? 3 : 1));
  builder.Data(data);
  if (form.listAfterData) builder.Chunk("LIST", {'I', 'N', 'F', 'O', 'I', 'S', 'F', 'T', 2, 0, 0, 0, 'x', 0});
  return builder.Build();
}

// One oto.ini line: file=alias,offset,consonant,cutoff,preutterance,overlap
// (UTF-8; the bank writes it in its encoding).
struct OtoLine {
  std::string file;
  std::string alias;
  double offsetMs = 0;
  double cutoffMs = 0;
};

class Bank {
 public:
  explicit Bank(std::string dir) : dir_(std::move(dir)) { std::filesystem::create_directories(dir_); }
  const std::string& dir() const { return dir_; }
  std::string Path(const std::string& relative) const { return dir_ + "/" + relative; }

  void Wav(const std::string& relative, const Signal& signal, const WavForm& form = {}) {
    std::filesystem::create_directories(std::filesystem::path(Path(relative)).parent_path());
    WriteBytes(Path(relative), EncodeWav(signal, form));
  }
  // oto.ini of a folder ("" for the bank's own), in Shift-JIS or UTF-8
  // with a byte-order mark, CR LF lines.
  void Oto(const std::string& folder, const std::vector<OtoLine>& lines, bool utf8Bom = false) {
    std::string text;
    for (const OtoLine& l : lines) {
      char times[96];
      std::snprintf(times, sizeof times, ",%g,50,%g,60,20\r\n", l.offsetMs, l.cutoffMs);
      text += l.file + "=" + l.alias + times;
    }
    const std::string path = folder.empty() ? Path("oto.ini") : Path(folder + "/oto.ini");
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    WriteText(path, utf8Bom ? "\xEF\xBB\xBF" + text : J(text));
  }
  void Text(const std::string& relative, const std::string& bytes) { WriteText(Path(relative), bytes); }

 private:
  std::string dir_;
};

// The 16-bit samples of a WAV file's data chunk (the importer writes the
// canonical 44-byte header).
inline std::vector<std::int16_t> WavSamples(const std::string& path) {
  auto bytes = ReadBytes(path);
  if (bytes.size() < 44) return {};
  return Samples16(std::vector<std::uint8_t>(bytes.begin() + 44, bytes.end()));
}

}  // namespace lirabell::test
