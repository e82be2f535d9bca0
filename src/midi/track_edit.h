// Edits of event lists that keep the absolute tick of every remaining event.
#pragma once

#include <memory>

#include "midi/event_list.h"

namespace lirabell {

void PairNoteEvents(MidiTrack& track);
void RemoveDroppedEvents(MidiTrack& track);
// channel 0..15, or 255 for every channel.
void KeepTopNotes(MidiTrack& track, int channel);
// The track takes the event; it ends up at `tick`, after the events there.
void InsertEventAtTick(std::unique_ptr<MidiEvent> event, MidiTrack& track, int tick);
void DeleteEvent(MidiTrack& track, int index);
void ReplaceRubyReadings(MidiSong& song);
bool IsSingleByteLyrics(const MidiSong& song);

}  // namespace lirabell
