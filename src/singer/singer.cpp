/*
 * Sings a list of notes from a voice's recordings and adds the result to a 16-bit stereo output.
 * Recordings are decoded on the calling thread, analysed on several, and planned into units that
 * may cover more than one note. The units are rendered into one mono float buffer under shared
 * pitch and level curves, then breaths join it, the whole is levelled, and only then is the output
 * grown and written. A stop request seen before singing is finished therefore leaves the output as
 * it was.
 */
#include "singer/singer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <span>
#include <thread>

#include "render/worker_pool.h"
#include "singer/breaths.h"
#include "singer/soft_limiter.h"
#include "singer/psola.h"
#include "singer/unit_threads.h"

namespace lirabell::singer {
namespace {

// A decoded recording (16-bit, half level, stereo) as mono floats.
std::vector<float> MonoOf(const WaveData& decoded) {
  // At least one channel, so that a header giving zero does not divide by zero. A last frame with
  // bytes missing is dropped by the integer division.
  const std::size_t channels = std::max<std::size_t>(1, decoded.channels);
  const std::size_t frames = decoded.data.size() / 2 / channels;
  std::vector<float> out(frames);
  for (std::size_t f = 0; f < frames; ++f) {
    double sum = 0;
    for (std::size_t c = 0; c < channels; ++c) {
      const std::uint8_t* p = decoded.data.data() + 2 * (f * channels + c);
      // Low byte first; going through the unsigned type to the signed one brings the sign back, so
      // bytes 00 80 give -32768, which is -1.0 in a mono recording.
      sum += static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | (p[1] << 8)));
    }
    out[f] = static_cast<float>(sum / static_cast<double>(channels) / 32768.0);
  }
  return out;
}

}  // namespace

// Null when the recording cannot be decoded or is not 16-bit. The timing used is the one passed
// in; the voice folder's timing file is not consulted here.
std::shared_ptr<const SampleKnowledge> KnowRecording(SampleCache& samples, const std::string& file, int nominalNote,
                                                     const std::optional<SampleTiming>& timing) {
  const std::shared_ptr<const WaveData> decoded = samples.Decoded(file);
  if (!decoded || decoded->bitsPerSample != 16) return nullptr;
  return std::make_shared<SampleKnowledge>(AnalyseSample(MonoOf(*decoded), decoded->sampleRate, nominalNote, timing));
}

std::vector<bool> SingNotes(const std::vector<SingerNote>& asked, const SongControls& controls,
                            const SingerSettings& settings, SampleCache& samples, WaveData& output, int jobs,
                            const LoudnessMeter& meter, WorkProgress* progress) {
  std::vector<SingerNote> notes = HeldVowelsAfterPausesSungAnew(asked);
  std::vector<bool> sung(notes.size(), false);
  if (notes.empty()) return sung;
  BeginStage(progress, WorkProgress::Stage::kSinging, static_cast<std::int64_t>(notes.size()));
  // Each recording read here (its messages shown in order), analysed on the threads.
  const std::map<std::string, SampleTiming> timings = ReadTimingFile(samples.voiceFolder());
  struct Wanted {
    std::shared_ptr<const WaveData> decoded;
    int note = 60;
    std::optional<SampleTiming> timing;  // the note's own (a join's)
    std::shared_ptr<const SampleKnowledge> knowledge;
  };
  std::map<std::string, Wanted> wanted;
  auto want = [&](const std::string& file, int note, const std::optional<SampleTiming>& timing) {
    // The first note to ask for a file settles the nominal note and timing it is analysed with;
    // later notes naming the same file share that analysis.
    if (file.empty() || wanted.count(file)) return;
    Wanted w;
    w.decoded = samples.Decoded(file);
    // MonoOf reads two bytes per sample, so other depths are dropped. The entry stays in the map
    // without knowledge, which keeps the file from being decoded again.
    if (w.decoded && w.decoded->bitsPerSample != 16) w.decoded = nullptr;
    w.note = note;
    w.timing = timing;
    wanted.emplace(file, std::move(w));
  };
  // What is wanted and not analysed yet, analysed.
  auto analyse = [&] {
    // Pointers into the map stay good because nothing is inserted while the threads run.
    std::vector<std::pair<const std::string*, Wanted*>> work;
    for (auto& [file, w] : wanted)
      if (w.decoded && !w.knowledge) work.emplace_back(&file, &w);
    // The upper bound is one more than the work, so it is at least 1 even with no work and the
    // clamp's range stays valid.
    const std::size_t threads =
        std::clamp<std::size_t>(static_cast<std::size_t>(std::max(1, jobs)), 1, work.size() + 1);
    std::vector<std::thread> pool;
    for (std::size_t t = 0; t < threads; ++t) {
      pool.emplace_back([&, t] {
        // Each thread strides through the list: with 3 threads and 7 recordings, thread 0 takes 0,
        // 3 and 6. No entry is shared, so no lock is needed. A stop leaves the remaining entries
        // without knowledge.
        for (std::size_t i = t; i < work.size() && !StopRequested(progress); i += threads) {
          const auto found = timings.find(*work[i].first);
          // A timing carried by the note goes before the one the timing file gives for the
          // recording.
          const std::optional<SampleTiming> timing =
              work[i].second->timing ? work[i].second->timing
              : found == timings.end() ? std::nullopt
                                       : std::optional<SampleTiming>(found->second);
          work[i].second->knowledge = std::make_shared<SampleKnowledge>(
              AnalyseSample(MonoOf(*work[i].second->decoded), work[i].second->decoded->sampleRate,
                            work[i].second->note, timing));
          work[i].second->decoded.reset();
        }
      });
    }
    for (std::thread& thread : pool) thread.join();
  };
  // The pointer is borrowed from the map, which must outlive the units rendered from it.
  auto knowledgeOf = [&](const std::string& file) -> const SampleKnowledge* {
    const auto found = wanted.find(file);
    return found != wanted.end() ? found->second.knowledge.get() : nullptr;
  };
  for (const SingerNote& note : notes)
    if (!note.holdsVowel) want(note.sampleFile, note.sampleNote, note.timing);
  analyse();
  // A recording with no voice in it (a bank's silent or broken take): the
  // syllable's vowel instead.
  std::vector<std::size_t> voiceless;
  for (std::size_t n = 0; n < notes.size(); ++n) {
    if (notes[n].holdsVowel || notes[n].vowelFile.empty() || notes[n].sampleFile.empty()) continue;
    const SampleKnowledge* k = knowledgeOf(notes[n].sampleFile);
    if (k && k->Voiced()) continue;
    want(notes[n].vowelFile, notes[n].vowelNote, std::nullopt);
    voiceless.push_back(n);
  }
  // The second pass analyses just the vowels added above, since entries that already have
  // knowledge are passed over.
  if (!voiceless.empty()) {
    analyse();
    for (std::size_t n : voiceless) {
      const SampleKnowledge* k = knowledgeOf(notes[n].vowelFile);
      // When the vowel has no voice either, the note keeps its own recording.
      if (!k || !k->Voiced()) continue;
      notes[n].sampleFile = notes[n].vowelFile;
      notes[n].sampleNote = notes[n].vowelNote;
      notes[n].onset = Onset::kVowel;
      notes[n].fromVowel = false;
      // The timing belonged to the replaced recording and would point to the wrong places in the
      // vowel.
      notes[n].timing.reset();
    }
  }
  if (StopRequested(progress)) return sung;
  std::vector<const SampleKnowledge*> knowledge(notes.size(), nullptr);
  for (std::size_t n = 0; n < notes.size(); ++n)
    if (!notes[n].holdsVowel) knowledge[n] = knowledgeOf(notes[n].sampleFile);

  // The output's frames, and how far it may grow.
  const std::size_t frames = output.data.size() / 4;
  // A frame takes 4 bytes, so a quarter of the 32-bit maximum (536870911 frames) keeps the byte
  // count within a signed 32-bit number.
  const auto maxFrames = static_cast<std::int64_t>(
      std::min<std::uint64_t>(std::numeric_limits<std::int32_t>::max() / 4,
                              frames + static_cast<std::uint64_t>(kMaxTailSeconds * kSingRate)));
  const std::vector<SungUnit> units = PlanUnits(notes, knowledge, maxFrames);
  std::int64_t length = static_cast<std::int64_t>(frames);
  for (const SungUnit& unit : units) length = std::max(length, unit.end);
  const Curve pitch = PitchCurve(notes, units, controls, settings, length);
  const Curve level = LevelCurve(units, controls, settings, length);
  const std::vector<float> gains = UnitGains(notes, units, settings);

  std::vector<float> mix(static_cast<std::size_t>(length), 0.0f);
  std::int64_t notesSung = 0;
  // The units on the threads, each added to the mix in its turn.
  const bool finished = SingUnitsInOrder(
      units, mix, jobs,
      [&](std::size_t u, std::span<float> target, std::int64_t origin) {
        // A unit is sung from the recording of its first note, so that note's knowledge must not
        // be null.
        RenderUnitInto(*knowledge[units[u].notes.front()], units[u], pitch, level, gains[u],
                       static_cast<std::int64_t>(mix.size()), origin, target);
      },
      [&](std::size_t u) {
        const SungUnit& unit = units[u];
        // Notes of an empty unit count towards the progress but are not marked as sung.
        notesSung += static_cast<std::int64_t>(unit.notes.size());
        if (unit.end <= unit.begin) return;
        for (std::size_t n : unit.notes) sung[n] = true;
        TellProgress(progress, notesSung);
      },
      [&] { return StopRequested(progress); });
  if (!finished) return std::vector<bool>(notes.size(), false);
  // Breaths before the phrases after rests, when the voice has them.
  if (settings.breathPercent > 0) {
    const std::vector<std::string> breathFiles = ReadBreathList(samples.voiceFolder());
    std::vector<std::vector<float>> sounds;
    std::vector<std::int64_t> lengths;
    for (const std::string& file : breathFiles) {
      const std::shared_ptr<const WaveData> decoded = samples.Decoded(file);
      // Breaths are not resampled, hence the fixed rate. An unusable file still gets an empty
      // sound of length 0, so that indices into sounds and lengths keep matching the breath list.
      sounds.push_back(decoded && decoded->bitsPerSample == 16 && decoded->sampleRate == 44100
                           ? BreathSound(MonoOf(*decoded))
                           : std::vector<float>{});
      lengths.push_back(static_cast<std::int64_t>(sounds.back().size()));
    }
    const std::vector<PlacedBreath> breaths = PlaceBreaths(notes, units, lengths);
    // Measured before any breath is mixed in, so that breaths are set against the voice alone.
    const double voiceLevel = breaths.empty() ? 0.0 : LoudLevel(mix);
    for (const PlacedBreath& breath : breaths) {
      const std::vector<float>& sound = sounds[breath.recording];
      RenderBreath(sound, breath, BreathGain(LoudestFrameLevel(sound), voiceLevel, settings.breathPercent), mix);
    }
  }
  // Done after the breaths and before the output is touched, so voice and breaths are levelled
  // together without what the output already holds.
  LevelVoice(mix, meter);
  if (static_cast<std::size_t>(length) > frames) {
    output.data.resize(static_cast<std::size_t>(length) * 4, 0);
    output.length = static_cast<std::uint32_t>(output.data.size());
  }
  // Into the output, pieces of it on the threads (each frame on its own).
  constexpr std::size_t kPieceFrames = std::size_t{1} << 16;
  WorkerPool pool(jobs);
  // Rounded up to take in the last partial piece: 100000 frames make 2 pieces, the second ending
  // at 100000. Pieces do not overlap, so the threads write to separate bytes.
  pool.ForEach((mix.size() + kPieceFrames - 1) / kPieceFrames, [&](std::size_t piece) {
    const std::size_t to = std::min(mix.size(), (piece + 1) * kPieceFrames);
    for (std::size_t f = piece * kPieceFrames; f < to; ++f) {
      // Where nothing is sung the output's bytes stay exactly as they are, with no trip through
      // ToSample16.
      if (mix[f] == 0.0f) continue;
      std::uint8_t* p = output.data.data() + 4 * f;
      for (int c = 0; c < 2; ++c, p += 2) {
        const int old = static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | (p[1] << 8)));
        // The same mono value is added to both channels: an old sample of 16384 (0.5) with 0.25 of
        // voice becomes 0.75 before conversion.
        const auto value = static_cast<std::uint16_t>(ToSample16(static_cast<double>(old) / 32768.0 + mix[f]));
        p[0] = static_cast<std::uint8_t>(value & 0xFF);
        p[1] = static_cast<std::uint8_t>(value >> 8);
      }
    }
  });
  return sung;
}

}  // namespace lirabell::singer
