// The output of a conversion that is more than the voice in a WAV file: the
// voice mixed over the song's accompaniment (its loudness measured, the
// mix held under full scale by a limiter), the voice and the band as files
// of their own beside it, and the formats other than WAV.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "band/audio_file.h"
#include "band/band_options.h"
#include "band/band_render.h"
#include "midi/event_list.h"
#include "render/wave_data.h"

namespace lirabell {

// True when the conversion's output goes through WriteSongAudio rather than
// the plain WAV writer (the default conversion's bytes stay that writer's).
bool NeedsSongAudio(const BandOptions& options, const std::string& outputPath);

// Checks what the conversion will need before anything is done: with an
// accompaniment, a usable SoundFont; another format than WAV, a build that
// writes it. Shows why not.
bool SongAudioPossible(const BandOptions& options, const std::string& outputPath);

// The title, the artist (the singer), the composer and the lyricist of the
// song, as its XF header names them (ReadSongInfo), in UTF-8.
AudioTags TagsOfSong(const MidiSong& song);

// The stems' paths beside the output: NAME.voice.wav and NAME.band.wav for
// NAME.ext (code page 932).
std::string StemPath(const std::string& outputPath, const char* part);

// Every file a conversion to `outputPath` writes, the one list that the
// checks before a run and the writer share: the stems when asked for, then
// the output itself (the order they are committed in: the main file last).
std::vector<std::string> FilesOfRun(const BandOptions& options, const std::string& outputPath);

// The parts of a mix: voice + bandGain x band, frame for frame (the shorter
// part padded with silence), then the limiter's gain on all of it.
struct SongMix {
  std::vector<float> mix;    // what is written
  std::vector<float> voice;  // the voice stem (the limiter's gain applied); empty without stems
  std::vector<float> band;   // the band stem (its level and the limiter's gain applied); empty without stems
  double bandGain = 1.0;
};
// `voiceLevel` dB of loudness between the voice and the band (the band is
// moved; nothing moves when either part is silent). The parts are taken
// over (and given back as the stems when `stems`), so that a long song is
// held in memory as few times as may be.
SongMix MixSong(std::vector<float> voice, std::vector<float> band, double voiceLevel, bool stems);

// The 16-bit stereo voice as float samples (full scale 1.0).
std::vector<float> VoiceSamples(const WaveData& voice);

struct SongAudioWrite {
  bool written = false;
  std::uint64_t dataBytes = 0;  // 16-bit stereo bytes of the audio written
};

// Writes the output: the voice (16-bit stereo, its echo worked in), with
// the accompaniment under it when asked for, in the output's format, and
// the stems when asked for: all of them written together (FilesWrittenTogether),
// so that none replaces an old file unless every one was written. `bandEvents` are the song's as it was read
// (BandEventsOf), `song` the song as it was sung (its timeline), and
// `songFrames` its length (the end of its track). Nothing is written when
// the accompaniment cannot be made, or when `progress` (told the band's
// frames rendered) asks to stop while it is made.
SongAudioWrite WriteSongAudio(const MidiSong& song, const std::vector<BandEvent>& bandEvents, const WaveData& voice,
                              std::int64_t songFrames, const std::string& outputPath, const BandOptions& options,
                              int threads, WorkProgress* progress = nullptr);

}  // namespace lirabell
