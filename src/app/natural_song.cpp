/*
 * Turns a song's lyric and melody tracks into a list of sung samples, and mixes them into a wave
 * when one is given. SingNaturally drives it: the lyric events become one flat run of morae,
 * AlignMorae deals ranges of that run out to the notes, and each note's time is shared among its
 * morae. A note that gets none holds the vowel of the last mora sung. Each syllable then passes
 * through NaturalSampleChooser to a row of the sample list, and on to RenderSample. The ranges
 * index the flat run directly, so its order must stay as the event counts describe it.
 */
#include "app/natural_song.h"

#include <algorithm>
#include <limits>

#include "lyrics/lyric_text.h"
#include "lyrics/mora.h"
#include "lyrics/natural_alignment.h"
#include "midi/tempo.h"
#include "platform/cp932.h"
#include "platform/files.h"
#include "platform/messages.h"
#include "render/natural_mix.h"
#include "render/sample_cache.h"

namespace lirabell {
namespace {

// The morae of the song's lyric events, flat, with each event's count. A
// small kana that begins an event ("ょ" after an event ending in "ち")
// completes the last mora of the event before it.
struct SongMorae {
  std::vector<Mora> morae;
  std::vector<AlignmentEvent> events;
};

// Decides by trial: a small ゃ or ぁ is appended, and a non-empty answer from WithoutGlide to either
// one counts as yes. A mora that is already closed or lengthened is complete and takes nothing
// more.
bool TakesGlide(const Mora& mora) {
  if (mora.closed || mora.lengthened || mora.glideOnly) return false;
  return !WithoutGlide(mora.kana + Sjis("ゃ")).empty() || !WithoutGlide(mora.kana + Sjis("ぁ")).empty();
}

SongMorae CollectMorae(const std::vector<TimedLyric>& lyrics) {
  SongMorae out;
  for (const TimedLyric& lyric : lyrics) {
    std::vector<Mora> morae = SplitMorae(lyric.text);
    std::size_t first = 0;
    // Only the first mora of an event can join backwards. If there is no earlier mora, or that one
    // takes no glide, the small kana stays in this event and the loop below makes it a mora of its
    // own.
    if (!morae.empty() && morae[0].glideOnly) {
      if (!out.morae.empty() && TakesGlide(out.morae.back())) {
        out.morae.back().kana += morae[0].kana;
        // The joined mora now ends with the small kana's ending, so the flags come from there.
        // TakesGlide has already made sure that both were false on the earlier mora, so nothing is
        // lost.
        out.morae.back().lengthened = morae[0].lengthened;
        out.morae.back().closed = morae[0].closed;
        first = 1;
      }
    }
    std::int64_t count = 0;
    for (std::size_t i = first; i < morae.size(); ++i) {
      Mora mora = std::move(morae[i]);
      // A small kana that found nothing to join is sung at full size, and no longer counts as a
      // glide for the morae after it.
      if (mora.glideOnly) mora.kana = FullSizeKana(mora.kana);
      mora.glideOnly = false;
      out.morae.push_back(std::move(mora));
      ++count;
    }
    // An event left with no morae of its own is dropped, so it is neither aligned nor counted as
    // unplaced. The counts of the kept events therefore add up to the number of morae pushed.
    if (count > 0) out.events.push_back({lyric.tick, count});
  }
  return out;
}

// What a note holds when it has no mora of its own.
std::string HeldSyllable(const Mora& previous) {
  std::string vowel = MoraVowel(previous.kana);
  return vowel.empty() ? previous.kana : vowel;
}

// Splits [start, end) into `parts` equal spans; the `index`-th.
void SplitSpan(std::int64_t start, std::int64_t end, std::int64_t index, std::int64_t parts, std::int64_t& from,
               std::int64_t& to) {
  // Both edges are measured from the start instead of adding up rounded lengths, so each span
  // begins where the one before ends and the last ends exactly at `end`. For 0 to 100 in 3 parts
  // the spans are 0-33, 33-66 and 66-100. `parts` must not be zero.
  const long double span = static_cast<long double>(end - start);
  from = start + static_cast<std::int64_t>(span * index / parts);
  to = start + static_cast<std::int64_t>(span * (index + 1) / parts);
}

void RenderSample(SampleCache& samples, WaveData& output, NoteReport& report) {
  // The difference is taken in 64 bits so that extreme note numbers cannot overflow, then limited
  // before it is narrowed to int. Note 64 sung with a recording of note 60 gives a shift of 4.
  const std::int64_t semitones = static_cast<std::int64_t>(report.note) - report.sampleNote;
  const int clamped = static_cast<int>(std::clamp<std::int64_t>(semitones, -1000, 1000));
  report.rendered = MixNaturalSample(samples, report.sampleFile, output, report.startUs, report.endUs, clamped);
}

}  // namespace

std::vector<TimedLyric> LyricEventsOf(const MidiSong& song) {
  std::vector<TimedLyric> out;
  if (!song.lyricTrack) return out;
  WalkTicks(*song.lyricTrack, [&out](const MidiEvent& event, std::int64_t tick) {
    if (event.IsLyric()) out.push_back({tick, std::string(event.Text())});
  });
  return out;
}

std::vector<MelodyNote> MelodyNotesOf(const MidiSong& song) {
  std::vector<MelodyNote> out;
  if (!song.melodyTrack) return out;
  WalkTicks(*song.melodyTrack, [&out](const MidiEvent& event, std::int64_t tick) {
    if (event.IsMelodyNote(kMelodyChannel)) out.push_back({tick, event.note, event.duration});
  });
  return out;
}

NaturalSampleChooser::NaturalSampleChooser(const CListFile* sampleList) : list_(sampleList) {
  if (!list_) return;
  for (int row = 0; row < list_->rowCount; ++row) {
    const std::string& syllable = list_->Cell(row, 1);
    // emplace keeps the first entry, so when a hiragana and a katakana row fold to the same
    // syllable, the earlier row's spelling is the one returned.
    spellings_.emplace(FoldKana(syllable), syllable);
  }
}

std::string NaturalSampleChooser::Resolve(const std::string& mora, bool& exact) const {
  exact = true;
  if (!list_) return mora;
  const std::string folded = FoldKana(mora);
  // The order is the preference: the first candidate with a row wins, and only the mora itself, at
  // index 0, counts as exact.
  std::vector<std::string> candidates = {folded, WithoutGlide(folded), MoraVowel(folded)};
  if (folded == Sjis("ん")) candidates.push_back(Sjis("う"));
  candidates.push_back(Sjis("あ"));
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    // An empty candidate means that step had nothing to offer. Skipping it also keeps it from
    // matching a row whose own syllable is empty.
    if (candidates[i].empty()) continue;
    const auto found = spellings_.find(candidates[i]);
    if (found == spellings_.end()) continue;
    exact = i == 0;
    return found->second;
  }
  exact = false;
  return {};
}

void SingNaturally(const MidiSong& song, const CListFile* sampleList, const std::string& voiceFolder,
                   WaveData* output, std::vector<NoteReport>& reports, NaturalSummary& summary) {
  summary = NaturalSummary{};
  const std::vector<MelodyNote> notes = MelodyNotesOf(song);
  const SongMorae sung = CollectMorae(LyricEventsOf(song));
  summary.notes = static_cast<int>(std::min<std::size_t>(notes.size(), std::numeric_limits<int>::max()));
  if (!song.melodyTrack || song.division == 0) return;

  std::vector<std::int64_t> starts;
  starts.reserve(notes.size());
  for (const MelodyNote& note : notes) starts.push_back(note.tick);
  // `starts` has one entry per note in the same order, so alignment.notes[n] belongs to notes[n].
  const Alignment alignment = AlignMorae(starts, sung.events, song.division);
  for (bool placed : alignment.placed)
    if (!placed) ++summary.unplacedEvents;

  const NaturalSampleChooser chooser(sampleList);
  SampleCache samples(voiceFolder);
  const TempoMap times(*song.melodyTrack, song.division);
  // Points into sung.morae, which does not change after this, so it stays valid from note to note.
  const Mora* previous = nullptr;
  auto sing = [&](const MelodyNote& note, const std::string& syllable, std::int64_t startUs, std::int64_t endUs) {
    NoteReport report;
    report.tick = note.tick;
    report.note = note.note;
    report.duration = note.duration;
    report.startUs = startUs;
    report.endUs = endUs;
    report.syllable = syllable;
    if (sampleList) {
      bool exact = true;
      const std::string row = chooser.Resolve(syllable, exact);
      // Counted each time the syllable is sung, not once per syllable; an empty `sungAs` records
      // that no candidate had a row.
      if (!exact) {
        Substitution& s = summary.substitutions[syllable];
        s.sungAs = row;
        ++s.count;
      }
      report.haveSample = ChooseSample(*sampleList, row, note.note, report.sampleFile, report.sampleNote);
      if (report.haveSample && output) RenderSample(samples, *output, report);
    }
    reports.push_back(std::move(report));
  };

  for (std::size_t n = 0; n < notes.size(); ++n) {
    const MelodyNote& note = notes[n];
    const std::int64_t startUs = times.Microseconds(note.tick, 0);
    const std::int64_t endUs = times.Microseconds(note.tick, note.duration);
    std::int64_t parts = 0;
    // A note can hold several ranges, and the total must be known before the first span can be
    // cut.
    for (const MoraRange& range : alignment.notes[n]) parts += range.end - range.begin;
    if (parts == 0) {
      // Such a note adds no report, so the reports cannot be matched to the notes by index.
      if (!previous) {
        ++summary.silentNotes;
        continue;
      }
      // `previous` is left as it is, so a run of notes without morae keeps holding the same vowel.
      ++summary.melismaNotes;
      sing(note, HeldSyllable(*previous), startUs, endUs);
      continue;
    }
    std::int64_t index = 0;
    for (const MoraRange& range : alignment.notes[n]) {
      // `m` starts anew with each range while `index` runs on across them. Ranges of 1 and 2 morae
      // on a note of 900000 microseconds give three spans of 300000 each.
      for (std::int64_t m = range.begin; m < range.end; ++m, ++index) {
        const Mora& mora = sung.morae[static_cast<std::size_t>(m)];
        std::int64_t from = 0, to = 0;
        SplitSpan(startUs, endUs, index, parts, from, to);
        sing(note, mora.kana, from, to);
        previous = &mora;
      }
    }
  }
}

}  // namespace lirabell
