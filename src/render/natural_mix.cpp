/*
 * Mixes samples into a 16-bit output with faded ends and clipped sums. MixNaturalSample takes a
 * loaded sample through the whole path: checks, half level, stereo, span, pitch, length and then
 * AddFaded. AddFaded trims and fades a copy before AddSaturating sums it, so the prepared sample
 * stays unchanged. Positions come from the sample's own header through FrameBytes, whose -1 makes
 * FadedSpanOfNote drop the note.
 */
#include "render/natural_mix.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/cp932.h"
#include "platform/messages.h"
#include "render/pitch_shift.h"
#include "render/time_stretch.h"

namespace lirabell {
namespace {

// A 16-bit sample of a WAV buffer: little-endian, two's complement.
std::int16_t Load16(const std::uint8_t* p) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | (p[1] << 8)));
}
void Store16(std::uint8_t* p, std::int16_t value) {
  const auto bits = static_cast<std::uint16_t>(value);
  p[0] = static_cast<std::uint8_t>(bits & 0xFF);
  p[1] = static_cast<std::uint8_t>(bits >> 8);
}

// A time in microseconds as a byte offset of whole frames; -1 when it does
// not fit.
std::int64_t FrameBytes(std::int64_t microseconds, std::uint32_t byteRate, std::uint32_t blockAlign) {
  if (microseconds < 0 || blockAlign == 0) return -1;
  // Tested by division, since the product itself could overflow.
  if (byteRate != 0 && microseconds > std::numeric_limits<std::int64_t>::max() / byteRate) return -1;
  // Truncated to bytes and then to frames: 5000 us at 176400 bytes a second is 882 bytes, which
  // gives 880 in frames of 4.
  const std::int64_t bytes = microseconds * static_cast<std::int64_t>(byteRate) / 1000 / 1000;
  return bytes / blockAlign * blockAlign;
}

}  // namespace

void AddSaturating(std::uint8_t* out, const std::uint8_t* in, std::size_t count) {
  for (std::size_t k = 0; k < count; ++k) {
    // Summed as int, so 30000 + 10000 reaches the clamp as 40000 and is stored as 32767.
    const int sum = Load16(out + 2 * k) + Load16(in + 2 * k);
    Store16(out + 2 * k, static_cast<std::int16_t>(std::clamp(sum, -32768, 32767)));
  }
}

void ApplyFades(WaveData& wave, std::uint32_t fadeFrames) {
  const std::uint32_t channels = std::max<std::uint32_t>(wave.channels, 1);
  const std::size_t frames = wave.data.size() / 2 / channels;
  // At most half the frames, so that the two fades share no frame and none is scaled twice: 5
  // frames allow 2 at each end and leave the middle one as it is.
  const std::size_t fade = std::min<std::size_t>(fadeFrames, frames / 2);
  if (fade == 0) return;
  for (std::size_t f = 0; f < fade; ++f) {
    // The outermost frames become silent: a fade of 4 gives 0, 0.25, 0.5 and 0.75 going inward
    // from either end.
    const double gain = static_cast<double>(f) / static_cast<double>(fade);
    for (std::uint32_t c = 0; c < channels; ++c) {
      for (std::size_t frame : {f, frames - 1 - f}) {
        std::uint8_t* p = wave.data.data() + 2 * (frame * channels + c);
        Store16(p, static_cast<std::int16_t>(std::lround(Load16(p) * gain)));
      }
    }
  }
}

std::optional<NoteSpan> FadedSpanOfNote(const PlannedNote& note, const WaveData& decoded, std::size_t outputBytes) {
  const std::int64_t start = FrameBytes(note.startUs, decoded.byteRate, decoded.blockAlign);
  const std::int64_t e = FrameBytes(note.endUs, decoded.byteRate, decoded.blockAlign);
  // An empty span is refused too, so a span's length is above 0 and MixNaturalSample can divide by
  // it.
  if (start < 0 || e <= start || static_cast<std::uint64_t>(e) >= outputBytes) return std::nullopt;
  if (e - start > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  NoteSpan span;
  span.start = static_cast<std::uint32_t>(start);
  span.length = static_cast<std::uint32_t>(e - start);
  const std::int64_t semitones = static_cast<std::int64_t>(note.note) - note.sampleNote;
  span.semitones = static_cast<int>(std::clamp<std::int64_t>(semitones, -1000, 1000));
  return span;
}

void AddFaded(const WaveData& prepared, WaveData& output, std::uint32_t start, std::uint32_t length) {
  AddFaded(prepared, std::span<std::uint8_t>(output.data), start, length);
}

void AddFaded(const WaveData& prepared, std::span<std::uint8_t> output, std::uint32_t start, std::uint32_t length) {
  WaveData heard = prepared;
  // Cut to the heard length before fading, so that the fade out ends where the note ends and not
  // in a tail that is dropped.
  const std::uint64_t n = std::min<std::uint64_t>(length, heard.data.size() & ~std::size_t{3});
  heard.data.resize(static_cast<std::size_t>(n));
  heard.length = static_cast<std::uint32_t>(n);
  const std::uint32_t frameRate = heard.sampleRate != 0 ? heard.sampleRate : 44100;
  // At 44100 Hz this is 5000 * 44100 / 1000000 = 220 frames, the half frame dropped.
  ApplyFades(heard, static_cast<std::uint32_t>(kNaturalFadeUs * frameRate / 1000000));
  AddSaturating(output.data() + start, heard.data.data(), static_cast<std::size_t>(n / 2));
}

bool MixNaturalSample(WaveData& sample, WaveData& output, std::int64_t startUs, std::int64_t endUs, int semitones) {
  if (!sample.HasSamples()) return false;
  if (sample.channels != 1 && sample.channels != 2) {
    ReportTagError("channels");
    return false;
  }
  ScaleSamples(sample, 0.5);
  if (sample.bitsPerSample != 16) {
    ShowMessage(Sjis(msg::kFileNotFound));
    return false;
  }
  ConvertToStereo(sample);
  PlannedNote note;
  note.startUs = startUs;
  note.endUs = endUs;
  // Found before the shift and the stretch, so a dropped note costs neither. The pitch comes from
  // the semitones argument, not from the span.
  const std::optional<NoteSpan> span = FadedSpanOfNote(note, sample, output.data.size());
  if (!span) return false;
  if (semitones != 0) PitchShift(sample, std::pow(2.0, semitones / 12.0));
  // Taken from the length after the shift; a ratio below 1 lengthens the sample.
  TimeStretch(sample, static_cast<double>(sample.length) / static_cast<double>(span->length));
  AddFaded(sample, output, span->start, span->length);
  return true;
}

}  // namespace lirabell
