#include "singer/voice_line.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace lirabell::singer {

std::int64_t SecondsToSamples(double seconds) { return static_cast<std::int64_t>(std::llround(seconds * kSingRate)); }

std::int64_t MicrosecondsToSamples(std::int64_t us) {
  constexpr std::int64_t kLimit = std::numeric_limits<std::int64_t>::max() / 44100;
  return std::clamp<std::int64_t>(us, -kLimit, kLimit) * 44100 / 1000000;
}

std::vector<SungUnit> PlanUnits(const std::vector<SingerNote>& notes,
                                const std::vector<const SampleKnowledge*>& knowledge, std::int64_t maxEnd) {
  std::vector<SungUnit> units;
  const std::int64_t legatoGap = SecondsToSamples(kLegatoGapSeconds);
  for (std::size_t n = 0; n < notes.size(); ++n) {
    const std::int64_t start = std::max<std::int64_t>(0, MicrosecondsToSamples(notes[n].startUs));
    const std::int64_t end = std::max(start + 1, MicrosecondsToSamples(notes[n].endUs));
    if (notes[n].holdsVowel && !units.empty() && start - units.back().noteEnd <= legatoGap) {
      units.back().notes.push_back(n);
      units.back().noteEnd = std::max(units.back().noteEnd, end);
      continue;
    }
    if (!knowledge[n] || knowledge[n]->wave.empty() || knowledge[n]->soundEnd <= knowledge[n]->soundStart) continue;
    SungUnit unit;
    unit.notes.push_back(n);
    unit.beat = start;
    unit.noteEnd = end;
    units.push_back(unit);
  }
  // The consonants before the beats.
  for (std::size_t u = 0; u < units.size(); ++u) {
    SungUnit& unit = units[u];
    const SampleKnowledge& k = *knowledge[unit.notes.front()];
    const auto consonant = static_cast<std::int64_t>(k.vowelStart - std::min(k.vowelStart, k.soundStart));
    std::int64_t room = unit.beat;  // not before the song
    const bool legatoBefore = u > 0 && unit.beat - units[u - 1].noteEnd <= legatoGap;
    if (legatoBefore) {
      // Into the note before, but not over most of it.
      const SungUnit& before = units[u - 1];
      const std::int64_t lastStart =
          MicrosecondsToSamples(notes[before.notes.back()].startUs);
      room = std::min(room, (unit.beat - std::max(lastStart, before.beat)) * 6 / 10);
    } else if (u > 0) {
      room = std::min(room, std::max<std::int64_t>(0, unit.beat - units[u - 1].noteEnd));
    }
    // A note shorter than its consonant shortens the consonant.
    const std::int64_t pre = std::max<std::int64_t>(0, std::min({consonant, room, unit.noteEnd - unit.beat}));
    unit.begin = unit.beat - pre;
    unit.sourceBegin = static_cast<std::int64_t>(k.vowelStart) - pre;
    // The vowel's onset: where the voicing that reaches the vowel begins (a
    // nasal or a vowel's own onset is voiced throughout, the burst of b, d
    // or g is not; a devoiced vowel, as in "su", starts late).
    unit.voicedFrom = unit.begin;
    if (pre > 0) {
      const auto hop = static_cast<std::int64_t>(SampleKnowledge::kFrameHop);
      auto voiced = [&](std::int64_t s) { return k.VoicingAt(static_cast<double>(s)) >= 0.9f; };
      std::int64_t s = static_cast<std::int64_t>(k.vowelStart);
      if (voiced(s)) {
        while (s - hop >= unit.sourceBegin && voiced(s - hop)) s -= hop;
        if (s - hop < unit.sourceBegin && voiced(unit.sourceBegin)) s = unit.sourceBegin;
      } else {
        // (Looked for over half a second at most: a recording of noise has none.)
        const std::int64_t last = std::min<std::int64_t>(static_cast<std::int64_t>(k.soundEnd), s + SecondsToSamples(0.5));
        while (s < last && !voiced(s)) s += hop;
      }
      unit.voicedFrom = unit.begin + (s - unit.sourceBegin);
    }
    const double overlap = k.overlapSeconds >= 0 ? std::clamp(k.overlapSeconds, 0.005, 0.08) : kDefaultOverlapSeconds;
    unit.fadeIn = legatoBefore ? SecondsToSamples(overlap) : SecondsToSamples(0.005);
    if (legatoBefore) units[u - 1].legatoAfter = true;
  }
  // How long each holds.
  const std::int64_t release = SecondsToSamples(kReleaseSeconds);
  for (std::size_t u = 0; u < units.size(); ++u) {
    SungUnit& unit = units[u];
    if (unit.legatoAfter && u + 1 < units.size()) {
      const SungUnit& next = units[u + 1];
      unit.end = std::max(unit.beat + 1, next.begin + next.fadeIn);
      unit.fadeOut = std::min(next.fadeIn, unit.end - unit.beat);
    } else {
      unit.end = unit.noteEnd + release;
      unit.fadeOut = std::min(release + release / 5, unit.end - unit.begin);
    }
    unit.end = std::min(unit.end, maxEnd);
    if (unit.end <= unit.begin) unit.end = unit.begin;
    unit.fadeIn = std::min(unit.fadeIn, (unit.end - unit.begin) / 2);
    unit.fadeOut = std::min(unit.fadeOut, unit.end - unit.begin - unit.fadeIn);
  }
  return units;
}

}  // namespace lirabell::singer
