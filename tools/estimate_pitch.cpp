// estimate_pitch: measures the fundamental frequency of a sung or spoken
// recording and prints it as the nearest MIDI note number.
//
//   estimate_pitch [--hz] FILE.wav
//
// The file is a RIFF/WAVE PCM file (8 or 16 bits, mono or stereo, any rate).
// Only the voiced middle of the recording counts: frames whose loudness is
// well above the quiet parts, and of those the middle half, where a sung
// syllable holds its vowel. Each frame is analysed by normalised
// autocorrelation; the median frequency over the frames is the result.
// With --hz the frequency in Hz is printed after the note number.
//
// Exit status: 0 with a result, 1 when the file cannot be read or holds no
// voiced sound, 2 for a bad command line.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/byte_order.h"

namespace {

struct MonoSound {
  std::vector<double> samples;  // -1.0 .. 1.0, channels averaged
  int rate = 0;                 // frames per second
};

std::optional<MonoSound> ReadWav(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<unsigned char> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (b.size() < 12 || std::string_view(reinterpret_cast<const char*>(b.data()), 4) != "RIFF" ||
      std::string_view(reinterpret_cast<const char*>(b.data()) + 8, 4) != "WAVE")
    return std::nullopt;
  int channels = 0, bits = 0, rate = 0, format = 0;
  size_t dataPos = 0, dataLen = 0;
  for (size_t pos = 12; pos + 8 <= b.size();) {
    std::string_view tag(reinterpret_cast<const char*>(b.data()) + pos, 4);
    size_t len = lirabell::GetLe32(b.data() + pos + 4);
    size_t body = pos + 8;
    size_t avail = std::min(len, b.size() - body);
    if (tag == "fmt " && avail >= 16) {
      format = static_cast<int>(lirabell::GetLe16(b.data() + body));
      channels = static_cast<int>(lirabell::GetLe16(b.data() + body + 2));
      rate = static_cast<int>(lirabell::GetLe32(b.data() + body + 4));
      bits = static_cast<int>(lirabell::GetLe16(b.data() + body + 14));
    } else if (tag == "data") {
      dataPos = body;
      dataLen = avail;
      break;
    }
    pos = body + len + (len & 1);  // chunks are padded to even sizes
  }
  // 0xFFFE is the extensible header, which still carries plain PCM here.
  if ((format != 1 && format != 0xFFFE) || channels < 1 || channels > 2 ||
      (bits != 8 && bits != 16) || rate <= 0 || dataPos == 0)
    return std::nullopt;
  const size_t frameBytes = static_cast<size_t>(channels) * (bits / 8);
  MonoSound s;
  s.rate = rate;
  s.samples.reserve(dataLen / frameBytes);
  for (size_t p = dataPos; p + frameBytes <= dataPos + dataLen; p += frameBytes) {
    double sum = 0;
    for (int c = 0; c < channels; ++c) {
      if (bits == 16)
        sum += lirabell::GetSample(b.data() + p + 2 * c) / 32768.0;
      else
        sum += (static_cast<int>(b[p + c]) - 128) / 128.0;
    }
    s.samples.push_back(sum / channels);
  }
  return s;
}

double Rms(const std::vector<double>& x, size_t from, size_t count) {
  double e = 0;
  for (size_t i = from; i < from + count; ++i) e += x[i] * x[i];
  return std::sqrt(e / static_cast<double>(count));
}

// Fundamental of one frame in Hz, or 0 when the frame shows no clear period.
// Lags from 1/1000 s to 1/60 s cover any sung voice. The first lag whose
// normalised correlation comes close to the best one is taken, so that a
// period of two cycles does not win over the true one (octave error).
double FramePitch(const std::vector<double>& x, size_t from, size_t len, int rate) {
  const size_t minLag = static_cast<size_t>(rate / 1000);
  const size_t maxLag = std::min(static_cast<size_t>(rate / 60), len / 2);
  if (minLag < 2 || maxLag <= minLag + 2) return 0;
  const size_t n = len - maxLag;  // products per lag
  std::vector<double> r(maxLag + 2, 0.0);
  for (size_t lag = minLag - 1; lag <= maxLag + 1 && lag < len; ++lag) {
    double xy = 0, xx = 0, yy = 0;
    for (size_t i = 0; i < n && from + i + lag < x.size(); ++i) {
      double a = x[from + i], c = x[from + i + lag];
      xy += a * c;
      xx += a * a;
      yy += c * c;
    }
    r[lag] = (xx > 0 && yy > 0) ? xy / std::sqrt(xx * yy) : 0;
  }
  double best = 0;
  for (size_t lag = minLag; lag <= maxLag; ++lag) best = std::max(best, r[lag]);
  if (best < 0.5) return 0;  // noise or a consonant
  for (size_t lag = minLag; lag <= maxLag; ++lag) {
    bool peak = r[lag] >= r[lag - 1] && r[lag] >= r[lag + 1];
    if (peak && r[lag] >= 0.9 * best) {
      // Parabola through the peak and its neighbours refines the lag.
      double a = r[lag - 1], m = r[lag], c = r[lag + 1];
      double denom = a - 2 * m + c;
      double shift = denom != 0 ? 0.5 * (a - c) / denom : 0;
      return rate / (static_cast<double>(lag) + std::clamp(shift, -0.5, 0.5));
    }
  }
  return 0;
}

std::optional<double> EstimateHz(const MonoSound& s) {
  const size_t win = static_cast<size_t>(s.rate) * 40 / 1000;  // 40 ms
  const size_t hop = static_cast<size_t>(s.rate) * 10 / 1000;  // 10 ms
  if (win < 8 || hop < 1 || s.samples.size() < win) return std::nullopt;
  std::vector<double> loud;
  for (size_t f = 0; f + win <= s.samples.size(); f += hop) loud.push_back(Rms(s.samples, f, win));
  const double peak = *std::max_element(loud.begin(), loud.end());
  if (peak < 1e-3) return std::nullopt;  // silence
  // The voiced span: from the first to the last frame at a quarter of the peak.
  size_t first = loud.size(), last = 0;
  for (size_t i = 0; i < loud.size(); ++i) {
    if (loud[i] >= 0.25 * peak) {
      first = std::min(first, i);
      last = i;
    }
  }
  if (first > last) return std::nullopt;
  const size_t span = last - first + 1;
  const size_t lo = first + span / 4, hi = std::max(lo, first + span * 3 / 4);
  std::vector<double> found;
  for (size_t i = lo; i <= hi; ++i) {
    if (loud[i] < 0.25 * peak) continue;
    double hz = FramePitch(s.samples, i * hop, win, s.rate);
    if (hz > 0) found.push_back(hz);
  }
  if (found.empty()) return std::nullopt;
  std::nth_element(found.begin(), found.begin() + found.size() / 2, found.end());
  return found[found.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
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
  auto sound = ReadWav(path);
  if (!sound) {
    std::fprintf(stderr, "estimate_pitch: %s: not a readable PCM WAV file\n", path);
    return 1;
  }
  auto hz = EstimateHz(*sound);
  if (!hz) {
    std::fprintf(stderr, "estimate_pitch: %s: no voiced sound found\n", path);
    return 1;
  }
  const long note = std::lround(69.0 + 12.0 * std::log2(*hz / 440.0));
  if (printHz)
    std::printf("%ld %.1f\n", note, *hz);
  else
    std::printf("%ld\n", note);
  return 0;
}
