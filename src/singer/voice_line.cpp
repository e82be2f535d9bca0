#include "singer/voice_line.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "singer/recorded_join.h"

namespace lirabell::singer {

std::int64_t SecondsToSamples(double seconds) { return static_cast<std::int64_t>(std::llround(seconds * kSingRate)); }

std::int64_t MicrosecondsToSamples(std::int64_t us) {
  constexpr std::int64_t kLimit = std::numeric_limits<std::int64_t>::max() / 44100;
  return std::clamp<std::int64_t>(us, -kLimit, kLimit) * 44100 / 1000000;
}

namespace {

// A consonant shorter than this is the vowel's own onset; one longer than
// this is a recording's timing gone wrong, not a consonant.
constexpr double kShortestConsonantSeconds = 0.015;
constexpr double kLongestCredibleConsonantSeconds = 0.3;
// The crossfade from a vowel into a voiceless consonant.
constexpr double kVoicelessJoinSeconds = 0.012;
// Of a consonant's noise, what lies this close to the voice's onset is not
// sung to and fro (it holds the start of the vowel).
constexpr double kVoiceOnsetClearSeconds = 0.01;

// The share of the recording's consonant (its sound before the vowel) that is unvoiced.
double VoicelessShare(const SampleKnowledge& k) {
  const std::size_t hop = SampleKnowledge::kFrameHop;
  std::size_t frames = 0, unvoiced = 0;
  for (std::size_t s = k.soundStart; s < k.vowelStart; s += hop, ++frames)
    if (k.VoicingAt(static_cast<double>(s)) < 0.5f) ++unvoiced;
  return frames > 0 ? static_cast<double>(unvoiced) / static_cast<double>(frames) : 0.0;
}

// Where the voicing that reaches the vowel begins in the recording: a nasal
// or a vowel's own onset is voiced up to it, the burst of b, d or g is not,
// a devoiced vowel (as in "su") starts late. Looked for over half a second
// at most: a recording of noise has none.
std::int64_t VoiceOnset(const SampleKnowledge& k, std::int64_t from) {
  const auto hop = static_cast<std::int64_t>(SampleKnowledge::kFrameHop);
  auto voiced = [&](std::int64_t s) { return k.VoicingAt(static_cast<double>(s)) >= 0.9f; };
  std::int64_t s = static_cast<std::int64_t>(k.vowelStart);
  if (voiced(s)) {
    while (s - hop >= from && voiced(s - hop)) s -= hop;
    if (s - hop < from && voiced(from)) s = from;
  } else {
    const std::int64_t last = std::min<std::int64_t>(static_cast<std::int64_t>(k.soundEnd), s + SecondsToSamples(0.5));
    while (s < last && !voiced(s)) s += hop;
  }
  return s;
}

}  // namespace

Onset OnsetOfKana(const std::u32string& kana) {
  if (kana.empty()) return Onset::kUnknown;
  char32_t c = kana.front();
  if (c >= U'\u30A1' && c <= U'\u30F6') c -= 0x60;  // katakana as hiragana
  static const std::u32string kVowels = U"ぁあぃいぅうぇえぉおんゔ";
  static const std::u32string kVoiceless = U"かきくけこたちつってとぱぴぷぺぽ";
  static const std::u32string kFricative = U"さしすせそはひふへほ";
  static const std::u32string kVoiced =
      U"がぎぐげござじずぜぞだぢづでどばびぶべぼなにぬねのまみむめもゃやゅゆょよらりるれろゎわゐゑを";
  if (kVowels.find(c) != std::u32string::npos) return c == U'ゔ' ? Onset::kVoiced : Onset::kVowel;
  if (kVoiceless.find(c) != std::u32string::npos) return Onset::kVoiceless;
  if (kFricative.find(c) != std::u32string::npos) return Onset::kFricative;
  if (kVoiced.find(c) != std::u32string::npos) return Onset::kVoiced;
  return Onset::kUnknown;
}

std::vector<SingerNote> HeldVowelsAfterPausesSungAnew(std::vector<SingerNote> notes) {
  const auto legatoGapUs = static_cast<std::int64_t>(std::llround(kLegatoGapSeconds * 1e6));
  for (std::size_t n = 0; n < notes.size(); ++n) {
    SingerNote& note = notes[n];
    if (!note.holdsVowel || note.sampleFile.empty()) continue;
    if (n == 0 || note.startUs - notes[n - 1].endUs > legatoGapUs) note.holdsVowel = false;
  }
  return notes;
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
  // The consonants before the beats, as long as a singer's.
  for (std::size_t u = 0; u < units.size(); ++u) {
    SungUnit& unit = units[u];
    const SampleKnowledge& k = *knowledge[unit.notes.front()];
    const auto soundStart = static_cast<std::int64_t>(std::min(k.vowelStart, k.soundStart));
    const auto vowelStart = static_cast<std::int64_t>(k.vowelStart);
    const std::int64_t recorded = vowelStart - soundStart;
    Onset onset = notes[unit.notes.front()].onset;
    // (A consonant shorter than this in the recording is left as it is,
    // whatever the kana say: there is nothing of it to lengthen.)
    if (recorded < SecondsToSamples(kShortestConsonantSeconds)) onset = Onset::kVowel;
    if (onset == Onset::kUnknown) onset = VoicelessShare(k) >= 0.5 ? Onset::kFricative : Onset::kVoiced;
    // Where in the recording the beat falls: the vowel, or (voiceless) where
    // the voice starts, which is the vowel's onset whatever the timing says.
    std::int64_t onBeat = vowelStart;
    std::int64_t wanted = recorded;
    if (onset == Onset::kVoiceless || onset == Onset::kFricative) {
      // The unvoiced stretch before it: the recording's own, kept within a
      // band around a singer's, from later in it when it is long; a short
      // one (k, t, p) lengthened by its own noise sung backwards before it,
      // up to twice its length (an s or h keeps its own length).
      onBeat = std::clamp(VoiceOnset(k, soundStart), soundStart, vowelStart);
      const std::int64_t unvoiced = onBeat - soundStart;
      wanted = unvoiced > SecondsToSamples(kLongestCredibleConsonantSeconds)
                   ? SecondsToSamples(kVoicelessConsonantSeconds)
                   : std::clamp(unvoiced, SecondsToSamples(0.85 * kVoicelessConsonantSeconds),
                                SecondsToSamples(1.4 * kVoicelessConsonantSeconds));
      if (onset == Onset::kFricative || unvoiced < SecondsToSamples(kShortestConsonantSeconds))
        wanted = std::min(wanted, unvoiced);
    } else if (onset == Onset::kVoiced) {
      // (Sung at no less than half its own speed.)
      wanted = recorded > SecondsToSamples(kLongestCredibleConsonantSeconds)
                   ? SecondsToSamples(kVoicedConsonantSeconds)
                   : std::min(2 * recorded, std::clamp(recorded, SecondsToSamples(0.8 * kVoicedConsonantSeconds),
                                                       SecondsToSamples(1.4 * kVoicedConsonantSeconds)));
    }
    std::int64_t room = unit.beat;  // not before the song
    const bool legatoBefore = u > 0 && unit.beat - units[u - 1].noteEnd <= legatoGap;
    if (legatoBefore) {
      // Into the note before, but not over more than half of it.
      const SungUnit& before = units[u - 1];
      const std::int64_t lastStart =
          MicrosecondsToSamples(notes[before.notes.back()].startUs);
      room = std::min(room, (unit.beat - std::max(lastStart, before.beat)) / 2);
    } else if (u > 0) {
      room = std::min(room, std::max<std::int64_t>(0, unit.beat - units[u - 1].noteEnd));
    }
    if (legatoBefore && notes[unit.notes.front()].fromVowel) {
      // A recorded join: its move from the vowel before as recorded.
      PlaceRecordedJoin(k, room, notes[unit.notes.front()].onset == Onset::kVowel, unit);
      const std::int64_t s = VoiceOnset(k, unit.sourceBegin);
      unit.voicedFrom = std::clamp<std::int64_t>(unit.beat - (vowelStart - s), unit.begin, unit.beat);
      units[u - 1].legatoAfter = true;
      continue;
    }
    // A note shorter than its consonant shortens the consonant.
    const std::int64_t pre = std::max<std::int64_t>(0, std::min({wanted, room, unit.noteEnd - unit.beat}));
    unit.begin = unit.beat - pre;
    // Shortened: from later in it. Lengthened: a voiceless one by its noise
    // backwards and forwards, a voiced one sung slower.
    if (pre > recorded && onset == Onset::kVoiced && recorded > 0)
      unit.consonantRate = static_cast<double>(recorded) / static_cast<double>(pre);
    // (The noise sung backwards first stays clear of the voice's onset, and
    // a stretch too short for that is not lengthened.)
    const std::int64_t unvoiced = onBeat - soundStart;
    const std::int64_t fro = unvoiced - SecondsToSamples(kVoiceOnsetClearSeconds);
    if (onset == Onset::kVoiceless && pre > unvoiced && fro >= SecondsToSamples(kShortestConsonantSeconds))
      unit.consonantLead = std::min(pre - unvoiced, fro);
    const std::int64_t sung = unvoiced + unit.consonantLead;
    if (onset == Onset::kVoiceless && pre > sung) {
      // What could not be lengthened is not sung: the consonant starts later.
      unit.begin = unit.beat - sung;
    }
    unit.sourceBegin = onBeat - static_cast<std::int64_t>(std::llround(
                                    static_cast<double>(unit.beat - unit.begin - unit.consonantLead) * unit.consonantRate));
    // The vowel's onset: where the voicing that reaches the vowel begins.
    unit.voicedFrom = unit.begin;
    if (pre > 0) {
      const std::int64_t s = VoiceOnset(k, unit.sourceBegin);
      unit.voicedFrom = s < onBeat
                            ? unit.beat - static_cast<std::int64_t>(std::llround(static_cast<double>(onBeat - s) /
                                                                                 unit.consonantRate))
                            : unit.beat + (s - onBeat);
    }
    const double overlap = k.overlapSeconds >= 0 ? std::clamp(k.overlapSeconds, 0.005, 0.08) : kDefaultOverlapSeconds;
    // (Before a voiceless consonant the vowel ends as the closure or the
    // noise begins: a short crossfade, not the voice's overlap.)
    unit.fadeIn = !legatoBefore                ? SecondsToSamples(0.005)
                  : onset == Onset::kVoiceless || onset == Onset::kFricative
                      ? SecondsToSamples(std::min(overlap, kVoicelessJoinSeconds))
                                               : SecondsToSamples(overlap);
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
