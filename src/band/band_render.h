// The song's accompaniment: every channel of its MIDI track played by a
// General MIDI synthesizer (FluidSynth) with a SoundFont, offline, on the
// timeline the voice is sung on.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "midi/event_list.h"
#include "platform/work_progress.h"

namespace lirabell {

// Where Debian's fluid-soundfont-gm puts its General MIDI SoundFont.
inline constexpr const char* kDefaultSoundFont = "/usr/share/sounds/sf2/FluidR3_GM.sf2";
// The longest song an accompaniment is rendered for (its samples are held in memory).
inline constexpr std::int64_t kMaxBandFrames = std::int64_t{30} * 60 * 44100;
// The most the reverb and the last notes' release may add after the song.
inline constexpr std::int64_t kMaxTailFrames = std::int64_t{10} * 44100;

struct BandRender {
  std::string soundfont;  // code page 932 path, checked with SoundFontUsable
  int melodyChannel = kMelodyChannel;  // 0..15, the channel the voice sings
  bool keepMelody = false;  // play the melody channel's notes too
  int threads = 1;  // the synthesizer's threads
  // Told the frames rendered (WorkProgress::Stage::kBand) when given; when
  // it asks to stop, the rendering stops at the next event and gives nothing.
  WorkProgress* progress = nullptr;
};

// One event of the song's track for the band, as the file has it: every
// note-on and note-off (a note-on of velocity 0 is a note-off), unpaired, so
// that a note sounds until its note-off, or until its channel's "all notes
// off" (controller 123) or "all sound off" (120), or to the song's end.
struct BandEvent {
  std::int64_t tick = 0;
  int kind = 0;  // a MidiEvent kind: note-on, note-off, control, program, pitch bend, pressures, system exclusive
  int channel = 0;
  int note = 0;
  int velocity = 0;
  int subtype = 0;
  int value = 0;
  std::vector<char> sysex;  // the message's bytes without F0 and F7
};

// The events of the song's track `track` that the band plays: its chunk
// parsed again (ParseAgain), whatever pairing and the lyrics did to it.
std::vector<BandEvent> BandEventsOf(const MidiTrack& track);

// The SoundFont to use: `chosen` (code page 932), or the system's when empty.
std::string SoundFontPath(const std::string& chosen);

// True when `path` is a regular file that can be loaded as a SoundFont
// (checked by its header); shows why not otherwise (no file, with the
// package to install; a folder or FIFO; too large; no SoundFont).
bool SoundFontUsable(const std::string& cp932Path);

// The accompaniment of `events`, interleaved stereo at 44.1 kHz:
// `songFrames` frames (the voice's length, the end of the track) and then
// the tail (the last notes' release and the reverb) until it is silent, at
// most kMaxTailFrames more. Event times are those of the voice: the tempo
// map of the song's track as it is sung, ticks to microseconds to frames
// the same way (a note starts where the voice's note of that tick would).
// Notes still sounding at the song's end are let go there (and the sustain
// pedals with them). nullopt after a message when the synthesizer or the
// SoundFont fails, and without one when the request's progress asked to stop.
std::optional<std::vector<float>> RenderBand(const std::vector<BandEvent>& events, const MidiSong& song,
                                             std::int64_t songFrames, const BandRender& request);

}  // namespace lirabell
