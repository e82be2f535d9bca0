/*
 * Gathers what the singer needs besides the recordings. One walk over the melody track turns the
 * melody channel's events into timed bends, volumes and expression. Another collects velocities,
 * which are matched to the plan's sung lines by tick and note number. The notes are returned by
 * start time, with `lineOf` in the same order.
 */
#include "sing/singing_controls.h"

#include <algorithm>
#include <map>

#include "midi/tempo.h"
#include "platform/cp932.h"
#include "platform/utf8.h"

namespace lirabell {

singer::SongControls SingingControlsOf(const MidiSong& song) {
  singer::SongControls controls;
  if (!song.melodyTrack || song.division == 0) return controls;
  const TempoMap times(*song.melodyTrack, song.division);
  // 127/127 is MIDI's null RPN: data entry is ignored until the song selects RPN 0.
  int rpnMsb = 127, rpnLsb = 127;
  double range = kDefaultBendRange;
  double rangeSemitones = kDefaultBendRange;
  double rangeCents = 0;
  WalkTicks(*song.melodyTrack, [&](const MidiEvent& event, std::int64_t tick) {
    if (event.channel != kMelodyChannel) return;
    if (event.kind == kKindControl) {
      switch (event.subtype) {
        case 101: rpnMsb = event.value; break;
        case 100: rpnLsb = event.value; break;
        case 6:
          if (rpnMsb == 0 && rpnLsb == 0) {
            rangeSemitones = event.value;
            // A new coarse value clears the cents, so the fine value has to follow it: 12 and then
            // 50 gives 12.5 semitones.
            rangeCents = 0;
            range = std::min(kMaxBendRange, rangeSemitones);
          }
          break;
        case 38:
          if (rpnMsb == 0 && rpnLsb == 0) {
            rangeCents = std::clamp(event.value, 0, 99);
            range = std::min(kMaxBendRange, rangeSemitones + rangeCents / 100.0);
          }
          break;
        case 7: controls.volume.push_back({times.Microseconds(tick, 0), static_cast<double>(event.value)}); break;
        case 11: controls.expression.push_back({times.Microseconds(tick, 0), static_cast<double>(event.value)}); break;
        case 121:  // reset all controllers
          // The reset leaves the volume and the bend range as they are.
          controls.expression.push_back({times.Microseconds(tick, 0), 127.0});
          controls.bends.push_back({times.Microseconds(tick, 0), 0.0});
          break;
        default: break;
      }
    } else if (event.kind == kKindPitchBend) {
      const int raw = ((event.value & 0x7F) << 7) | (event.note & 0x7F);
      // The centre is 8192, with 8192 steps below it and 8191 above, so two divisors let both ends
      // reach the full range: 0 gives -range and 16383 gives +range. Later range changes do not
      // rescale bends already stored.
      const double bend = (raw - 8192) / (raw >= 8192 ? 8191.0 : 8192.0) * range;
      controls.bends.push_back({times.Microseconds(tick, 0), bend});
    }
  });
  return controls;
}

std::vector<singer::SingerNote> SingerNotesOf(const SongPlan& plan, const MidiSong& song,
                                              std::vector<std::size_t>& lineOf) {
  std::map<std::pair<std::int64_t, int>, int> velocities;
  if (song.melodyTrack) {
    WalkTicks(*song.melodyTrack, [&](const MidiEvent& event, std::int64_t tick) {
      // The first of two notes with the same tick and number keeps its velocity.
      if (event.IsMelodyNote(kMelodyChannel)) velocities.try_emplace({tick, event.note}, event.velocity);
    });
  }
  std::vector<singer::SingerNote> notes;
  lineOf.clear();
  for (std::size_t n = 0; n < plan.lines.size(); ++n) {
    const PlannedLine& line = plan.lines[n];
    if (!line.Sung()) continue;
    singer::SingerNote note;
    note.startUs = line.startUs;
    note.endUs = line.endUs;
    note.note = line.note;
    // line.tick is the start of the whole note, so all morae of a split note find the same
    // velocity. A missing or zero velocity becomes 100.
    const auto velocity = velocities.find({line.tick, line.note});
    note.velocity = velocity != velocities.end() && velocity->second > 0 ? velocity->second : 100;
    note.holdsVowel = line.because == SungBecause::kMelisma;
    if (line.haveSample) {
      note.sampleFile = line.sampleFile;
      note.sampleNote = line.sampleNote;
      note.onset = singer::OnsetOfKana(DecodeUtf8(Cp932ToUtf8Lossy(line.sungAs)));
      note.vowelFile = line.vowelFile;
      note.vowelNote = line.vowelNote;
      if (line.join) {
        const singer::JoinEntry& join = *line.join;
        // Consonant and preutterance are counted from the offset, so it is added to both: offset
        // 100 and preutterance 60 give 160. The overlap is passed on unchanged.
        note.timing = singer::SampleTiming{join.offsetMs + join.consonantMs, join.offsetMs + join.preutteranceMs,
                                           join.overlapMs};
        note.fromVowel = line.joinTaken == JoinTaken::kFromVowel;
      }
    }
    notes.push_back(std::move(note));
    lineOf.push_back(n);
  }
  // In time order (a plan is in note order; keep it so for equal starts).
  std::vector<std::size_t> order(notes.size());
  // Indices are sorted instead of notes so that `lineOf` can be reordered alike: starts 500, 200,
  // 500 give the order 1, 0, 2.
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return notes[a].startUs < notes[b].startUs; });
  std::vector<singer::SingerNote> sorted;
  std::vector<std::size_t> sortedLines;
  for (std::size_t i : order) {
    sorted.push_back(notes[i]);
    sortedLines.push_back(lineOf[i]);
  }
  // The caller marks lines as rendered through `lineOf`, so it must match the sorted notes.
  lineOf = std::move(sortedLines);
  return sorted;
}

}  // namespace lirabell
