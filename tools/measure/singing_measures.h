// Measuring sung audio the way a listener hears it: levels, a YIN pitch
// tracker, LPC spectral envelopes and how far one is frequency-scaled from
// another, clicks, vibrato. Signals are mono, in full scale (-1 .. 1).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lirabell::measure {

struct Signal {
  std::vector<float> samples;
  double rate = 44100.0;
  int channels = 1;  // of the file it was read from (folded to mono here)
  double Seconds() const { return rate > 0 ? static_cast<double>(samples.size()) / rate : 0.0; }
};

// A 16-bit PCM WAV file folded to mono; nullopt when it is not one. `clipped`
// (when given) gets the number of samples of any channel at -32768 or 32767.
std::optional<Signal> ReadWave(const std::string& path, std::int64_t* clipped = nullptr);

// Low-pass filtered and every `factor`-th sample kept.
Signal Decimate(const Signal& in, int factor);

// RMS level in dB full scale of consecutive frames of `frameSeconds`
// (-200 for digital silence).
std::vector<double> FrameLevelsDb(const Signal& s, double frameSeconds = 0.01);

// The p-th percentile (0 .. 100) of the values, interpolated; 0 when none.
double Percentile(std::vector<double> values, double p);
double Median(std::vector<double> values);

// f0 in Hz every `hop` seconds (frame k centred at k * hop); 0 where the
// frame is unvoiced or quieter than `floorDb` (dB full scale).
struct PitchTrack {
  double hop = 0.005;
  std::vector<double> f0;
  double At(double seconds) const;  // the nearest frame's f0 (0 outside)
};
struct PitchOptions {
  double hop = 0.005;
  double minHz = 70.0;
  double maxHz = 1100.0;
  double threshold = 0.15;  // of the cumulative-mean-normalised difference
  double floorDb = -200.0;
};
// YIN: the difference function on a copy decimated to about 11 kHz, its
// first dip under the threshold, refined on the signal itself.
PitchTrack TrackPitch(const Signal& s, const PitchOptions& options = {});

// Cents of `hz` above MIDI note `note` (A4 = 69 = 440 Hz).
double CentsFromNote(double hz, double note);

// The spectral envelope (dB) of an all-pole fit of `order`, averaged over
// 40 ms frames of [from, to) seconds, at the frequencies of a log grid:
// kGridLowHz * 2^(k / (12 * kGridStepsPerSemitone)), k = 0 .. kGridSize-1.
inline constexpr double kGridLowHz = 120.0;
inline constexpr int kGridStepsPerSemitone = 10;
inline constexpr int kGridSize = 12 * kGridStepsPerSemitone * 6;  // six octaves: up to 7.7 kHz
// Empty when the span holds no whole frame.
std::vector<double> LpcEnvelopeDb(const Signal& s, double from, double to, int order = 20);

// The frequency scale (semitones, positive: up) that best maps `reference`
// onto `measured` (both LpcEnvelopeDb grids) over 300 .. 4500 Hz of the
// measured one, searched within +-12 semitones, levels matched.
double EnvelopeWarpSemitones(const std::vector<double>& reference, const std::vector<double>& measured);

// A click at `seconds`: within 3 ms of it an isolated spike of the second
// difference (no value more than two samples from it reaches half its
// height) more than 8 times the median of the second difference around it:
// over the 17 ms before that window or the 17 ms after it, whichever is
// larger (a note that starts out of silence is compared with itself). The
// median counts as at least `floor` (full scale), so that quantisation noise
// in near-silence is not taken for a click.
bool ClickAt(const Signal& s, double seconds, double floor = 4.0 / 32768.0);

// The largest amplitude (cents) of a 4.5 .. 8 Hz sinusoid in a cents track
// sampled every `hop` seconds (NaN where unvoiced, left out; so are frames
// more than 300 cents from the median), after a straight line is taken away.
// 0 when fewer than three quarters of the frames are left (a note that is
// silent for a quarter of its length has no vibrato to hear).
double VibratoCents(const std::vector<double>& cents, double hop);

}  // namespace lirabell::measure
