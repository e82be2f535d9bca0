#include "singer/recorded_join.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace lirabell::singer {
namespace {

// The recording's vowel before the move is taken in from this much before
// the move begins (the crossfade with the held vowel lies in it).
constexpr double kVowelBeforeSeconds = 0.03;
// The move into the syllable is sung at most this much faster than recorded.
constexpr double kFastestMove = 1.6;
// A move longer than this is sung faster.
constexpr double kLongestMoveSeconds = 0.1;
// Quieter than this share of the recording's loudest is a stop's closure;
// before a vowel (the glottal stop and breath between two vowels, no
// consonant to keep) this.
constexpr double kQuiet = 0.03;
constexpr double kQuietBeforeVowel = 0.1;
// What a join keeps of the near-silence between two vowels.
constexpr double kLongestGlottalGapSeconds = 0.02;

// The level (rms) of each frame of kFrameHop samples, over two hops.
std::vector<double> FrameLevels(const std::vector<float>& x, std::size_t frames) {
  const std::size_t hop = SampleKnowledge::kFrameHop;
  std::vector<double> out(frames, 0.0);
  for (std::size_t f = 0; f < frames; ++f) {
    const std::size_t from = f * hop;
    const std::size_t to = std::min(x.size(), from + 2 * hop);
    double sum = 0;
    for (std::size_t i = from; i < to; ++i) sum += static_cast<double>(x[i]) * x[i];
    out[f] = to > from ? std::sqrt(sum / static_cast<double>(to - from)) : 0.0;
  }
  return out;
}

}  // namespace

void PlaceRecordedJoin(const SampleKnowledge& k, std::int64_t room, bool intoVowel, SungUnit& unit) {
  const auto hop = static_cast<std::int64_t>(SampleKnowledge::kFrameHop);
  const auto vowel = static_cast<std::int64_t>(std::min(k.vowelStart, k.wave.size()));
  unit.consonantLead = 0;
  unit.consonantRate = 1.0;
  unit.skipFrom = unit.skipLength = 0;
  room = std::max<std::int64_t>(0, room);
  const std::size_t frames = static_cast<std::size_t>(vowel / hop);
  if (frames < 4 || room == 0) {
    unit.begin = unit.beat;
    unit.sourceBegin = vowel;
    unit.fadeIn = SecondsToSamples(0.005);
    return;
  }
  const std::vector<double> level = FrameLevels(k.wave, frames);
  const std::vector<double> all = FrameLevels(k.wave, k.wave.size() / static_cast<std::size_t>(hop));
  const double loudest = all.empty() ? 0.0 : *std::max_element(all.begin(), all.end());
  // The vowel the recording starts on, and where it begins to leave it.
  const std::size_t head = std::min<std::size_t>(frames, static_cast<std::size_t>(SecondsToSamples(0.05) / hop) + 1);
  const double before = *std::max_element(level.begin(), level.begin() + static_cast<std::ptrdiff_t>(head));
  std::size_t leave = 0;
  while (leave < frames && level[leave] >= 0.5 * before) ++leave;
  std::int64_t moveFrom = std::min(static_cast<std::int64_t>(leave) * hop, vowel - SecondsToSamples(0.06));
  moveFrom = std::max<std::int64_t>(0, moveFrom);
  // The closure: the longest near-silence of the move.
  const double quiet = (intoVowel ? kQuietBeforeVowel : kQuiet) * loudest;
  std::size_t quietFrom = 0, quietLength = 0;
  for (std::size_t f = static_cast<std::size_t>(moveFrom / hop); f < frames;) {
    if (level[f] >= quiet) {
      ++f;
      continue;
    }
    std::size_t g = f;
    while (g < frames && level[g] < quiet) ++g;
    if (g - f > quietLength) {
      quietFrom = f;
      quietLength = g - f;
    }
    f = g;
  }
  const std::int64_t closure = static_cast<std::int64_t>(quietLength) * hop;
  const std::int64_t kept = SecondsToSamples(intoVowel ? kLongestGlottalGapSeconds : kLongestJoinClosureSeconds);
  if (closure > kept) {
    unit.skipLength = closure - kept;
    unit.skipFrom = static_cast<std::int64_t>(quietFrom) * hop + kept / 2;
  }
  // The move (and a little of the vowel before it) in the room there is.
  const std::int64_t start = std::max<std::int64_t>(0, moveFrom - SecondsToSamples(kVowelBeforeSeconds));
  const std::int64_t move = vowel - moveFrom - unit.skipLength;
  const std::int64_t wanted = vowel - start - unit.skipLength;
  std::int64_t lead = std::min(wanted, room);
  // (A slow move, a vowel fading for longer than a singer's at speed, is
  // sung faster too.)
  const std::int64_t longest = std::min(room, SecondsToSamples(kLongestMoveSeconds));
  if (move > longest && longest > 0) {
    unit.consonantRate = std::min(kFastestMove, static_cast<double>(move) / static_cast<double>(longest));
    lead = std::min(room, static_cast<std::int64_t>(std::llround(static_cast<double>(wanted) / unit.consonantRate)));
  }
  unit.begin = unit.beat - lead;
  // (Where the skip lies before the begin, the source starts after it.)
  unit.sourceBegin = vowel - unit.skipLength -
                     static_cast<std::int64_t>(std::llround(static_cast<double>(lead) * unit.consonantRate));
  if (unit.sourceBegin < unit.skipFrom) {
    // fine: the skip comes on the way
  } else {
    unit.sourceBegin += unit.skipLength;
    unit.skipFrom = unit.skipLength = 0;
  }
  // The crossfade with the held vowel: the voice's overlap, within the
  // recording's vowel before the move.
  const double overlap = k.overlapSeconds >= 0 ? std::clamp(k.overlapSeconds, 0.005, 0.08) : kDefaultOverlapSeconds;
  const std::int64_t vowelLeft = static_cast<std::int64_t>(
      std::llround(static_cast<double>(moveFrom - unit.sourceBegin) / unit.consonantRate));
  unit.fadeIn = std::clamp<std::int64_t>(vowelLeft, SecondsToSamples(0.005), SecondsToSamples(overlap));
}

}  // namespace lirabell::singer
