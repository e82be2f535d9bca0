// Throughput of the audio kernels, in samples per second (items processed).
// Input: one second of a voiced-like 16-bit stereo signal at 44100 Hz, a
// 220 Hz tone with a little harmonic, which has rising zero crossings for
// the time stretch to cut at.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/messages.h"
#include "render/pitch_shift.h"
#include "render/reverb.h"
#include "render/time_stretch.h"
#include "support/wav_fixture.h"

namespace {

using lirabell::WaveData;

WaveData Voice(std::size_t frames) {
  std::vector<std::int16_t> samples;
  samples.reserve(frames * 2);
  const double pi = std::acos(-1.0);
  for (std::size_t i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / 44100.0;
    const double v = 8000.0 * std::sin(2 * pi * 220.0 * t) + 2000.0 * std::sin(2 * pi * 660.0 * t);
    samples.insert(samples.end(), 2, static_cast<std::int16_t>(v));
  }
  return lirabell::test::MakeWaveData16(samples, 2);
}

// Samples (both channels) of the input that one call reads.
std::int64_t InputSamples(const WaveData& wave) { return static_cast<std::int64_t>(wave.data.size() / 2); }

// state.range(0): semitones.
void BM_PitchShift(benchmark::State& state) {
  const WaveData input = Voice(44100);
  const double factor = std::pow(2.0, static_cast<double>(state.range(0)) / 12.0);
  for (auto _ : state) {
    WaveData wave = input;
    lirabell::PitchShift(wave, factor);
    benchmark::DoNotOptimize(wave.data.data());
  }
  state.SetItemsProcessed(state.iterations() * InputSamples(input));
}
BENCHMARK(BM_PitchShift)->Arg(-7)->Arg(1)->Arg(12);

// state.range(0): the wanted length in percent of the input's.
void BM_TimeStretch(benchmark::State& state) {
  const WaveData input = Voice(44100);
  const double ratio = 100.0 / static_cast<double>(state.range(0));
  for (auto _ : state) {
    WaveData wave = input;
    lirabell::TimeStretch(wave, ratio);
    benchmark::DoNotOptimize(wave.data.data());
  }
  state.SetItemsProcessed(state.iterations() * InputSamples(input));
}
BENCHMARK(BM_TimeStretch)->Arg(25)->Arg(80)->Arg(125)->Arg(400);

// The stretch's and the shift's inner kernels on one channel of the same
// second, without the wave's conversions and buffers around them.
lirabell::SampleSequence Channel(std::size_t frames) {
  const WaveData wave = Voice(frames);
  lirabell::SampleSequence out(frames);
  for (std::size_t i = 0; i < frames; ++i)
    out[i] = static_cast<std::int16_t>(wave.data[4 * i] | (wave.data[4 * i + 1] << 8));
  return out;
}

void BM_MarkCrossings(benchmark::State& state) {
  const lirabell::SampleSequence channel = Channel(44100);
  for (auto _ : state) {
    std::vector<std::uint8_t> marks = lirabell::MarkCrossings(channel, 800);
    benchmark::DoNotOptimize(marks.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(channel.size()));
}
BENCHMARK(BM_MarkCrossings);

// state.range(0): samples added (positive) or removed (negative) in percent.
void BM_Segments(benchmark::State& state) {
  const lirabell::SampleSequence channel = Channel(44100);
  const std::vector<std::uint8_t> marks = lirabell::MarkCrossings(channel, 800);
  const double amount = static_cast<double>(channel.size()) * static_cast<double>(state.range(0)) / 100.0;
  for (auto _ : state) {
    lirabell::SampleSequence out = amount > 0 ? lirabell::RepeatSegments(channel, marks, amount)
                                              : lirabell::DropSegments(channel, marks, -amount);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(channel.size()));
}
BENCHMARK(BM_Segments)->Arg(-20)->Arg(25);

// state.range(0): semitones; the target buffer is made once.
void BM_ResampleLinear(benchmark::State& state) {
  const lirabell::SampleSequence channel = Channel(44100);
  const double step = std::pow(2.0, static_cast<double>(state.range(0)) / 12.0);
  std::vector<std::int16_t> target(static_cast<std::size_t>(static_cast<double>(channel.size()) / step));
  for (auto _ : state) {
    lirabell::ResampleLinear(channel.data(), channel.size(), target.size(), step, target.data());
    benchmark::DoNotOptimize(target.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(target.size()));
}
BENCHMARK(BM_ResampleLinear)->Arg(-7)->Arg(1)->Arg(12);

// state.range(0): repeats, at the dialog's default-like delay of 0.25 s.
void BM_AddEchoes(benchmark::State& state) {
  const WaveData input = Voice(44100 * 10);
  const int repeats = static_cast<int>(state.range(0));
  for (auto _ : state) {
    WaveData wave = input;
    lirabell::AddEchoes(wave, 11025, repeats, 0.5);
    benchmark::DoNotOptimize(wave.data.data());
  }
  state.SetItemsProcessed(state.iterations() * InputSamples(input));
}
BENCHMARK(BM_AddEchoes)->Arg(0)->Arg(3)->Arg(7);

}  // namespace

int main(int argc, char** argv) {
  lirabell::DiscardSink sink;
  lirabell::ScopedMessageSink scope(&sink);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
