// What the natural singer takes from the song besides the plan: the melody
// channel's pitch bends (with the bend range its RPN 0 sets), channel volume
// (CC 7) and expression (CC 11), and each melody note's velocity.
#pragma once

#include <vector>

#include "midi/event_list.h"
#include "sing/song_plan.h"
#include "singer/pitch_curve.h"
#include "singer/voice_line.h"

namespace lirabell {

// The bend range a song gets before its RPN 0 says otherwise, and the most
// it is taken at (wider ranges are bent this far).
inline constexpr double kDefaultBendRange = 2.0;
inline constexpr double kMaxBendRange = 24.0;

singer::SongControls SingingControlsOf(const MidiSong& song);

// The sung lines of a natural plan as the singer's notes (velocities from the
// song's melody notes); `lineOf` gets each note's line.
std::vector<singer::SingerNote> SingerNotesOf(const SongPlan& plan, const MidiSong& song,
                                              std::vector<std::size_t>& lineOf);

}  // namespace lirabell
