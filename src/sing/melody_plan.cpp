#include "sing/melody_plan.h"

#include <algorithm>

#include "platform/limits.h"
#include "midi/tempo.h"
#include "sing/voice.h"

namespace lirabell {
namespace {

// The lyric events of a track with their absolute ticks, in list order, for
// "the first lyric at or after a tick" lookups. Ticks only grow along a list
// written by the reader, so a binary search finds the same event as a walk;
// a list whose ticks go back (only a damaged song) is walked.
class LyricIndex {
 public:
  explicit LyricIndex(const MidiTrack* lyrics) {
    if (!lyrics) return;
    WalkTicks(*lyrics, [this](const MidiEvent& event, std::int64_t tick) {
      if (!event.IsLyric()) return;
      if (!entries_.empty() && tick < entries_.back().tick) ordered_ = false;
      entries_.push_back({tick, &event});
    });
  }

  const MidiEvent* FirstAtOrAfter(std::int64_t tick) const {
    if (ordered_) {
      const auto found = std::lower_bound(entries_.begin(), entries_.end(), tick,
                                          [](const Entry& entry, std::int64_t t) { return entry.tick < t; });
      return found == entries_.end() ? nullptr : found->event;
    }
    for (const Entry& entry : entries_)
      if (entry.tick >= tick) return entry.event;
    return nullptr;
  }

 private:
  struct Entry {
    std::int64_t tick;
    const MidiEvent* event;
  };
  std::vector<Entry> entries_;
  bool ordered_ = true;
};

// The syllable buffer: the event's first Length() bytes, cut to fit, read up
// to a zero byte.
std::string SyllableOf(const MidiEvent& event) {
  std::vector<std::uint8_t> buffer(kSyllableBufferSize, 0);
  const int copied = std::clamp(CopyEventData(event, buffer.data(), kSyllableBufferSize - 1), 0,
                                kSyllableBufferSize - 1);
  buffer[static_cast<std::size_t>(copied)] = 0;
  return std::string(reinterpret_cast<const char*>(buffer.data()));
}

}  // namespace

std::vector<PlannedLine> PlanMelody(const MidiSong& song, const CListFile* sampleList) {
  std::vector<PlannedLine> plan;
  if (!song.melodyTrack) return plan;
  const MidiTrack& melody = *song.melodyTrack;
  const TempoMap times(melody, song.division);
  const LyricIndex lyrics(song.lyricTrack.get());
  WalkTicks(melody, [&](const MidiEvent& event, std::int64_t tick) {
    if (!event.IsMelodyNote(kMelodyChannel)) return;
    PlannedLine note;
    note.tick = tick;
    note.note = event.note;
    note.duration = event.duration;
    const MidiEvent* lyric = lyrics.FirstAtOrAfter(tick);
    if (lyric) note.syllable = SyllableOf(*lyric);
    note.startUs = times.Microseconds(tick, 0);
    note.endUs = times.Microseconds(tick, event.duration);
    if (sampleList) {
      const SampleChoice choice = ChooseSample(*sampleList, note.syllable, note.note);
      note.SingWith(choice);
      if (choice.row >= 0) note.because = note.match = choice.matched ? SungBecause::kExact : SungBecause::kFirstRow;
    }
    plan.push_back(std::move(note));
  });
  return plan;
}

}  // namespace lirabell
