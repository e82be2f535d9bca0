// Planning the melody one lyric per note: which notes are sung, when, and
// with which recording.
#pragma once

#include <cstdint>
#include <vector>

#include "list/list_file.h"
#include "midi/event_list.h"
#include "sing/song_plan.h"

namespace lirabell {

// The melody's notes (paired notes of channel 0) in list order, each with
// its syllable (that of the first lyric event at or after its start: the
// event's first Length() bytes up to a zero byte, at most 1023 of them;
// empty when there is none), its start and end in microseconds, and the row
// of `sampleList` chosen for it (ChooseSample; none when the list is null or
// empty).
std::vector<PlannedLine> PlanMelody(const MidiSong& song, const CListFile* sampleList);

}  // namespace lirabell
