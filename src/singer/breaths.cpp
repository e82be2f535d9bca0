/*
 * Gets breath recordings ready, finds the rests they are sung in and mixes them into the output.
 * BreathSound trims a recording, and the lengths of the trimmed sounds go to PlaceBreaths, whose
 * results point back into them by index and sample offset. LoudestFrameLevel measures the breath
 * and LoudLevel the voice; BreathGain turns the two into the gain that RenderBreath applies. The
 * lengths and the sounds must therefore keep the same order.
 */
#include "singer/breaths.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <sstream>

#include "platform/cp932.h"
#include "platform/files.h"
#include "singer/text_cells.h"

namespace lirabell::singer {
namespace {

// A breaths file names a few dozen recordings; a larger one is no breaths file.
constexpr std::size_t kMaxBreathFileBytes = 1024 * 1024;
// Upper limits: RenderBreath shortens both fades for a brief breath.
constexpr double kBreathFadeInSeconds = 0.03;
constexpr double kBreathFadeOutSeconds = 0.02;

}  // namespace

std::vector<std::string> ParseBreathText(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    const std::vector<std::string> cells = CommaCells(line);
    // The second cell has to be there, but its value is not read.
    if (cells.size() != 2 || cells[0].empty()) continue;
    const auto file = Utf8ToCp932(cells[0]);
    if (file) out.push_back(*file);
  }
  return out;
}

std::vector<std::string> ReadBreathList(const std::string& voiceFolder) {
  const auto bytes = ReadFileBytes(JoinPath(voiceFolder, kBreathFileName), kMaxBreathFileBytes);
  if (!bytes) return {};
  return ParseBreathText(std::string(bytes->begin(), bytes->end()));
}

std::vector<PlacedBreath> PlaceBreaths(const std::vector<SingerNote>& notes, const std::vector<SungUnit>& units,
                                       const std::vector<std::int64_t>& lengths) {
  std::vector<PlacedBreath> out;
  if (lengths.empty()) return out;
  const std::int64_t rest = SecondsToSamples(kBreathRestSeconds);
  std::size_t phrase = 0;
  for (std::size_t u = 0; u < units.size(); ++u) {
    const SungUnit& unit = units[u];
    // The rest before it (the song's start before the first), and the room
    // it leaves once the note before has died away.
    const std::int64_t restFrom = u == 0 ? 0 : units[u - 1].noteEnd;
    const std::int64_t roomFrom = u == 0 ? 0 : std::max(units[u - 1].end, units[u - 1].noteEnd);
    const std::int64_t beat = MicrosecondsToSamples(notes[unit.notes.front()].startUs);
    // The rest is measured up to the beat, but the breath has to end earlier, where the unit's
    // sound begins. If the note before ends at 2.0 s and its sound at 2.1 s, and this unit begins
    // at 2.6 s with its beat at 2.7 s, the rest is 0.7 s and the room 0.5 s.
    if (beat - restFrom < rest || unit.begin <= roomFrom) continue;
    const std::int64_t room = unit.begin - roomFrom;
    std::vector<std::size_t> fitting;
    for (std::size_t r = 0; r < lengths.size(); ++r)
      if (lengths[r] > 0 && lengths[r] <= room) fitting.push_back(r);
    PlacedBreath breath;
    if (!fitting.empty()) {
      // phrase counts only the breaths placed so far. With recordings 0 and 2 fitting and phrase
      // at 3, 3 % 2 = 1 picks recording 2.
      breath.recording = fitting[phrase % fitting.size()];
    } else {
      // Empty recordings keep their index but count as longest here, so one is picked only when
      // all are empty, and then no breath is placed.
      constexpr std::int64_t kNone = std::numeric_limits<std::int64_t>::max();
      const auto shortest = std::min_element(lengths.begin(), lengths.end(), [](std::int64_t a, std::int64_t b) {
        return (a > 0 ? a : kNone) < (b > 0 ? b : kNone);
      });
      breath.recording = static_cast<std::size_t>(shortest - lengths.begin());
      if (lengths[breath.recording] <= 0) continue;
    }
    // In a room of 0.5 s, a 0.8 s recording starts 0.3 s in, so that its end still meets the
    // unit's begin.
    const std::int64_t length = std::min(lengths[breath.recording], room);
    breath.end = unit.begin;
    breath.begin = unit.begin - length;
    breath.from = lengths[breath.recording] - length;
    out.push_back(breath);
    ++phrase;
  }
  return out;
}

std::vector<float> BreathSound(const std::vector<float>& recording) {
  const std::size_t hop = SampleKnowledge::kFrameHop;
  std::vector<double> level;
  for (std::size_t from = 0; from < recording.size(); from += hop) {
    const std::size_t to = std::min(recording.size(), from + hop);
    double sum = 0;
    for (std::size_t i = from; i < to; ++i) sum += static_cast<double>(recording[i]) * recording[i];
    // Divided by the frame's own size, as the last frame may be shorter than a hop.
    level.push_back(std::sqrt(sum / static_cast<double>(to - from)));
  }
  if (level.empty()) return {};
  const double loudest = *std::max_element(level.begin(), level.end());
  if (!(loudest > 0)) return {};
  // A hundredth of the loudest rms is 40 dB down. Neither loop can pass the loudest frame, so at
  // least one frame is kept.
  std::size_t first = 0, last = level.size() - 1;
  while (first < last && level[first] < 0.01 * loudest) ++first;
  while (last > first && level[last] < 0.01 * loudest) --last;
  return std::vector<float>(recording.begin() + static_cast<std::ptrdiff_t>(first * hop),
                            recording.begin() + static_cast<std::ptrdiff_t>(std::min(recording.size(), (last + 1) * hop)));
}

namespace {

// A tail shorter than a frame is left out. A sound under 441 samples thus has no levels,
// LoudestFrameLevel gives 0 for it, BreathGain gives 0 in turn, and RenderBreath adds nothing.
std::vector<double> FrameLevels(const std::vector<float>& x) {
  constexpr std::size_t kFrame = 441;
  std::vector<double> out;
  for (std::size_t from = 0; from + kFrame <= x.size(); from += kFrame) {
    double sum = 0;
    for (std::size_t i = from; i < from + kFrame; ++i) sum += static_cast<double>(x[i]) * x[i];
    out.push_back(std::sqrt(sum / kFrame));
  }
  return out;
}

}  // namespace

double LoudestFrameLevel(const std::vector<float>& sound) {
  const std::vector<double> levels = FrameLevels(sound);
  return levels.empty() ? 0.0 : *std::max_element(levels.begin(), levels.end());
}

double LoudLevel(const std::vector<float>& mix) {
  std::vector<double> levels = FrameLevels(mix);
  // Silent frames would pull the percentile down in a song with many rests. The negated test also
  // removes NaN, which nth_element could not order.
  std::erase_if(levels, [](double l) { return !(l > 1e-5); });
  if (levels.empty()) return 0.0;
  // The index stays below the size for any count: 200 levels give 190, a single one gives 0.
  const auto at = levels.begin() + static_cast<std::ptrdiff_t>(levels.size() * 95 / 100);
  std::nth_element(levels.begin(), at, levels.end());
  return *at;
}

float BreathGain(double breathLevel, double voiceLevel, double percent) {
  if (!(breathLevel > 0) || !(voiceLevel > 0) || !(percent > 0)) return 0.0f;
  // The percentage scales amplitude, not decibels: 50 is about 6 dB lower than 100. At 100, a
  // voice level of 0.2 wants about 0.0126, so a breath level of 0.005 gets a gain of about 2.5.
  const double wanted = voiceLevel * std::pow(10.0, -kBreathBelowVoiceDb / 20.0) * percent / 100.0;
  return static_cast<float>(std::min(wanted / breathLevel, 100.0));
}

void RenderBreath(const std::vector<float>& sound, const PlacedBreath& breath, float gain, std::vector<float>& mix) {
  const std::int64_t length = breath.end - breath.begin;
  if (length <= 0 || gain <= 0) return;
  // Half the length at most, so that the two fades do not overlap, and at least 1, because the
  // fades are divisors below.
  const double fadeIn = static_cast<double>(std::max<std::int64_t>(1, std::min(length / 2, SecondsToSamples(kBreathFadeInSeconds))));
  const double fadeOut = static_cast<double>(std::max<std::int64_t>(1, std::min(length / 2, SecondsToSamples(kBreathFadeOutSeconds))));
  for (std::int64_t i = 0; i < length; ++i) {
    const std::int64_t at = breath.begin + i;
    const std::int64_t source = breath.from + i;
    // Tested for each sample, so a breath that runs over an edge of the mix keeps the envelope of
    // its remaining part.
    if (at < 0 || at >= static_cast<std::int64_t>(mix.size()) || source < 0 ||
        source >= static_cast<std::int64_t>(sound.size()))
      continue;
    double envelope = gain;
    if (static_cast<double>(i) < fadeIn) envelope *= std::sin(0.5 * std::numbers::pi * static_cast<double>(i) / fadeIn);
    const double toEnd = static_cast<double>(length - 1 - i);
    if (toEnd < fadeOut) envelope *= std::sin(0.5 * std::numbers::pi * toEnd / fadeOut);
    mix[static_cast<std::size_t>(at)] += static_cast<float>(envelope * sound[static_cast<std::size_t>(source)]);
  }
}

}  // namespace lirabell::singer
