// The voicebank importer's resampler (SliceAt44100) beside libsoxr (its
// "high quality" setting, float samples), on generated tones, for the rates
// banks are commonly recorded at. For each rate and each converter it prints:
//
//   ripple    the pass band's unevenness: the highest minus the lowest gain
//             (dB) of 40 tones from 0.0225 to 0.9 of the lower Nyquist
//             frequency (the lower of the input's and the output's);
//   stop      the stop band's attenuation: the least, over 40 tones, of how
//             far below the tone (dB) whatever it leaves in the output lies.
//             Going down: tones from the output's Nyquist frequency (22050
//             Hz) to 0.99 of the input's, where all that comes out is folded
//             back. Going up: tones from 0.0225 to 0.99 of the input's
//             Nyquist frequency, the output less the tone itself (its images
//             above the input's Nyquist frequency);
//   alias     going down: a 23000 Hz tone (above 22050 Hz, which 44100 Hz
//             cannot hold): its fold-back at 21100 Hz, dB below the tone.
//             Going up (there is no such tone): the image of a tone at 0.95
//             of the input's Nyquist frequency, dB below the tone;
//   THD+N     a 1 kHz tone at -6 dBFS: the output less the tone, dB below it;
//   ms/s      milliseconds per second of audio converted (10 s of tone, best
//             of three runs).
//
// A tone's level in the output is fitted by least squares (sine and cosine
// at its frequency) over the output less 4,000 frames at each end.
#include <soxr.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "voiceimport/resample.h"

namespace {

constexpr double kOutRate = 44100.0;
constexpr double kLevel = 0.5;
constexpr std::size_t kEdge = 4000;

using Converter = std::function<std::vector<float>(const std::vector<float>&, unsigned)>;

std::vector<float> Ours(const std::vector<float>& in, unsigned rate) {
  std::vector<float> out;
  std::string why;
  if (!lirabell::voiceimport::SliceAt44100(in, rate, 0, in.size(), out, why)) std::fprintf(stderr, "%s\n", why.c_str());
  return out;
}

std::vector<float> Soxr(const std::vector<float>& in, unsigned rate) {
  std::vector<float> out(static_cast<std::size_t>(std::ceil(in.size() * kOutRate / rate)) + 16);
  std::size_t used = 0, made = 0;
  const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
  const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
  if (soxr_error_t e = soxr_oneshot(rate, kOutRate, 1, in.data(), in.size(), &used, out.data(), out.size(), &made,
                                    &io, &quality, nullptr))
    std::fprintf(stderr, "soxr: %s\n", e);
  out.resize(made);
  return out;
}

std::vector<float> Tone(double hz, double seconds, unsigned rate) {
  std::vector<float> s(static_cast<std::size_t>(seconds * rate));
  for (std::size_t i = 0; i < s.size(); ++i)
    s[i] = static_cast<float>(kLevel * std::sin(2 * std::numbers::pi * hz * static_cast<double>(i) / rate));
  return s;
}

struct Fit {
  double amplitude;  // of the tone
  double rest;       // RMS of the output less the tone
  double rms;        // RMS of the output
};

// The tone of `hz` in the middle of `out` (at 44100 Hz).
Fit FitTone(const std::vector<float>& out, double hz) {
  double ss = 0, sc = 0, cc = 0, ys = 0, yc = 0, yy = 0;
  const std::size_t from = kEdge, to = out.size() - kEdge;
  const double w = 2 * std::numbers::pi * hz / kOutRate;
  for (std::size_t n = from; n < to; ++n) {
    const double s = std::sin(w * n), c = std::cos(w * n), y = out[n];
    ss += s * s, sc += s * c, cc += c * c, ys += y * s, yc += y * c, yy += y * y;
  }
  const double det = ss * cc - sc * sc;
  const double a = (ys * cc - yc * sc) / det, b = (yc * ss - ys * sc) / det;
  double rest = 0;
  for (std::size_t n = from; n < to; ++n) {
    const double e = out[n] - a * std::sin(w * n) - b * std::cos(w * n);
    rest += e * e;
  }
  const double count = static_cast<double>(to - from);
  return {std::hypot(a, b), std::sqrt(rest / count), std::sqrt(yy / count)};
}

double Db(double ratio) { return 20 * std::log10(std::max(ratio, 1e-12)); }

struct Figures {
  double ripple, stop, alias, thdn, msPerSecond;
};

Figures Measure(const Converter& convert, unsigned rate) {
  Figures f{};
  const double inNyquist = rate / 2.0, lowNyquist = std::min(inNyquist, kOutRate / 2);
  const bool down = rate > kOutRate;
  double lo = 1e9, hi = -1e9;
  for (int i = 1; i <= 40; ++i) {
    const double hz = 0.9 * lowNyquist * i / 40;
    const double gain = Db(FitTone(convert(Tone(hz, 0.5, rate), rate), hz).amplitude / kLevel);
    lo = std::min(lo, gain), hi = std::max(hi, gain);
  }
  f.ripple = hi - lo;
  // What is left of a tone that should not come through, in dB below it.
  auto leak = [&](double hz) {
    const Fit fit = FitTone(convert(Tone(hz, 0.5, rate), rate), down && hz >= kOutRate / 2 ? 1000.0 : hz);
    const double left = down && hz >= kOutRate / 2 ? fit.rms : fit.rest;
    return -Db(left / (kLevel / std::sqrt(2.0)));
  };
  f.stop = 1e9;
  for (int i = 0; i < 40; ++i) {
    const double hz = down ? kOutRate / 2 + (0.99 * inNyquist - kOutRate / 2) * i / 39 : 0.99 * inNyquist * (i + 1) / 40;
    f.stop = std::min(f.stop, leak(hz));
  }
  f.alias = leak(down ? 23000.0 : 0.95 * inNyquist);
  const Fit thd = FitTone(convert(Tone(1000, 0.5, rate), rate), 1000);
  f.thdn = Db(thd.rest / (thd.amplitude / std::sqrt(2.0)));
  const std::vector<float> tenSeconds = Tone(440, 10.0, rate);
  double best = 1e9;
  for (int run = 0; run < 3; ++run) {
    const auto start = std::chrono::steady_clock::now();
    const std::vector<float> out = convert(tenSeconds, rate);
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    if (!out.empty()) best = std::min(best, took.count() / 10.0);
  }
  f.msPerSecond = best;
  return f;
}

}  // namespace

int main() {
  std::printf("resampling to 44100 Hz: ours (SliceAt44100) and libsoxr (SOXR_HQ), float samples\n");
  std::printf("%-7s %-7s %10s %9s %10s %10s %8s\n", "rate", "", "ripple dB", "stop dB", "alias dB", "THD+N dB",
              "ms/s");
  for (unsigned rate : {48000u, 96000u, 32000u, 22050u, 16000u, 11025u}) {
    for (const auto& [name, convert] : {std::pair<const char*, Converter>{"ours", Ours}, {"libsoxr", Soxr}}) {
      const Figures f = Measure(convert, rate);
      std::printf("%-7u %-7s %10.5f %9.1f %10.1f %10.1f %8.2f\n", rate, name, f.ripple, f.stop, f.alias, f.thdn,
                  f.msPerSecond);
    }
  }
  return 0;
}
