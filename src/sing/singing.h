// How a song is sung, chosen once from the conversion's options
// (SingingOf): how its lyric events are read, how its plan is made, and how
// the plan becomes the voice's samples. Two ways: one lyric per note, each
// note's recording mixed into the output as it is (note_mix_singing.h), and
// natural singing by the singer (natural_singing.h). The conversion
// (conversion.cpp) asks the way it was given at each step and never which it
// is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "lyrics/natural_lyrics.h"
#include "midi/event_list.h"
#include "render/wave_data.h"
#include "sing/conversion.h"
#include "sing/song_plan.h"
#include "sing/voice.h"

namespace lirabell {

class Singing {
 public:
  virtual ~Singing() = default;

  // Turns the loaded song's lyric events into what Plan reads; what the
  // lyric steps left out for the user to see (nothing with one lyric per
  // note).
  virtual NaturalLyricsReport ReadLyrics(MidiSong& song, const std::string& dictionaryFolder) const = 0;

  // The plan of the song, its lyrics read (`lyrics` from ReadLyrics), with
  // the voice's rows (none chosen without a voice). Shows nothing.
  virtual SongPlan Plan(const MidiSong& song, const Voice& voice, const NaturalLyricsReport& lyrics) const = 0;

  // Sings the plan's lines into `output` (the song's silence, 16-bit stereo
  // at 44100 Hz; it may grow by notes that ring on past the song's end) and
  // marks each line rendered or not. `options` gives the threads, the
  // singer's settings and the progress (told the notes sung, asked between
  // them whether to stop).
  virtual void Sing(SongPlan& plan, const MidiSong& song, WaveData& output, const Voice& voice,
                    const ConvertOptions& options) const = 0;

  // Whether the voice's samples keep to the song's length and become final
  // from its start on as the plan is sung, so that the file can be written
  // behind the singing (SingBehind).
  virtual bool WritesBehind() const = 0;

  // Sings as Sing does (the same samples, messages and marks) into samples
  // of the song's length held elsewhere, telling `settled` now and then a
  // byte position below which nothing more is added (at the end, their
  // size; not when the progress stopped it). Only for a way that
  // WritesBehind().
  virtual void SingBehind(SongPlan& plan, std::span<std::uint8_t> samples, const Voice& voice,
                          const ConvertOptions& options, const std::function<void(std::size_t)>& settled) const = 0;
};

// The way of singing `options` ask for: the one place that reads their
// natural switch.
const Singing& SingingOf(const ConvertOptions& options);

}  // namespace lirabell
