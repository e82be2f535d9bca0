/*
 * Sings a lyric per note: ReadLyrics converts the lyrics within the song, PlanMelody then makes
 * the lines, and RenderNotes mixes those that sing into the output. Plan therefore has to run
 * after ReadLyrics.
 */
#include "sing/note_mix_singing.h"

#include <algorithm>
#include <climits>
#include <vector>

#include "lyrics/lyrics.h"
#include "render/note_render.h"
#include "render/sample_cache.h"
#include "sing/melody_plan.h"

namespace lirabell {

NaturalLyricsReport NoteMixSinging::ReadLyrics(MidiSong& song, const std::string& dictionaryFolder) const {
  ConvertLyrics(song, dictionaryFolder);
  return {};
}

SongPlan NoteMixSinging::Plan(const MidiSong& song, const Voice& voice, const NaturalLyricsReport&) const {
  SongPlan plan;
  plan.planned = true;
  plan.lines = PlanMelody(song, voice.sampleList);
  plan.melodyNotes = static_cast<int>(std::min<std::size_t>(plan.lines.size(), INT_MAX));
  return plan;
}

void NoteMixSinging::Sing(SongPlan& plan, const MidiSong&, WaveData& output, const Voice& voice,
                          const ConvertOptions& options) const {
  // The empty function means that nobody is told of settled samples.
  SingBehind(plan, output.data, voice, options, {});
}

void NoteMixSinging::SingBehind(SongPlan& plan, std::span<std::uint8_t> samples, const Voice& voice,
                                const ConvertOptions& options,
                                const std::function<void(std::size_t)>& settled) const {
  std::vector<PlannedNote> notes;
  std::vector<std::size_t> lineOf;
  notes.reserve(plan.lines.size());
  lineOf.reserve(plan.lines.size());
  for (std::size_t n = 0; n < plan.lines.size(); ++n) {
    if (!plan.lines[n].Sung()) continue;
    notes.push_back(plan.lines[n]);
    lineOf.push_back(n);
  }
  SampleCache cache(voice.folder, SampleCacheBudgetFor(samples.size()));
  const std::vector<bool> rendered = RenderNotes(notes, samples, cache, options.jobs, settled, options.progress);
  // Results come in the order of `notes`, so `lineOf` leads them back to their lines.
  for (std::size_t k = 0; k < rendered.size(); ++k) plan.lines[lineOf[k]].rendered = rendered[k];
}

}  // namespace lirabell
