#include "sing/natural_singing.h"

#include <optional>
#include <vector>

#include "band/loudness.h"
#include "render/sample_cache.h"
#include "sing/natural_plan.h"
#include "sing/singing_controls.h"
#include "singer/join_table.h"
#include "singer/singer.h"

namespace lirabell {

NaturalLyricsReport NaturalSinging::ReadLyrics(MidiSong& song, const std::string& dictionaryFolder) const {
  return ConvertLyricsForNatural(song, dictionaryFolder);
}

SongPlan NaturalSinging::Plan(const MidiSong& song, const Voice& voice, const NaturalLyricsReport& lyrics) const {
  // (A VCV voice's joins are read for the plan alone: the singer takes each
  // line's entry from it.)
  const std::vector<singer::JoinEntry> joins =
      voice.sampleList ? singer::ReadJoinTable(voice.folder) : std::vector<singer::JoinEntry>{};
  SongPlan plan = PlanNaturally(song, voice.sampleList, joins);
  plan.planned = true;
  plan.lyrics = lyrics;
  return plan;
}

void NaturalSinging::Sing(SongPlan& plan, const MidiSong& song, WaveData& output, const Voice& voice,
                          const ConvertOptions& options) const {
  std::vector<std::size_t> lineOf;
  const std::vector<singer::SingerNote> notes = SingerNotesOf(plan, song, lineOf);
  SampleCache samples(voice.folder, SampleCacheBudgetFor(output.data.size()));
  // The voice brought to one loudness by the band's meter (none in a build without it).
  const singer::LoudnessMeter meter = [&options](const std::vector<float>& mono) -> std::optional<singer::VoiceLoudness> {
    const std::optional<LoudnessFigures> figures = DualMonoLoudness(mono, options.jobs);
    if (!figures) return std::nullopt;
    return singer::VoiceLoudness{figures->integratedLufs, figures->truePeakDb};
  };
  const std::vector<bool> sung =
      singer::SingNotes(notes, SingingControlsOf(song), options.singing, samples, output, options.jobs, meter,
                        options.progress);
  for (std::size_t k = 0; k < sung.size(); ++k) plan.lines[lineOf[k]].rendered = sung[k];
}

}  // namespace lirabell
