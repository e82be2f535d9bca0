// Edits of event lists that keep the absolute tick of every remaining event.
#pragma once

#include <memory>

#include "midi/event_list.h"

namespace lirabell {

void PairNoteEvents(MidiTrack& track);
void RemoveDroppedEvents(MidiTrack& track);
// Thins chords of `channel` (0..15, or 255 for every channel) to their
// highest note, whatever the chord's size, and cuts overlapping notes.
void KeepTopNotes(MidiTrack& track, int channel);
// The track takes the event; it ends up at `tick` (ticks, a negative tick
// counts as 0), after the events there but before an end of track. A full
// track (kMaxEventsPerTrack) refuses the event with MDTK 0x0D000006.
void InsertEventAtTick(std::unique_ptr<MidiEvent> event, MidiTrack& track, std::int64_t tick);
void DeleteEvent(MidiTrack& track, int index);
void ReplaceRubyReadings(MidiSong& song);
bool IsSingleByteLyrics(const MidiSong& song);

}  // namespace lirabell
