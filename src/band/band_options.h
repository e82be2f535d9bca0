// What a conversion does beyond the voice: the song's own accompaniment
// rendered with a SoundFont under it, the two parts as files of their own,
// and the format of the file written.
#pragma once

#include <optional>
#include <string>

namespace lirabell {

enum class AudioFormat { kWav, kFlac, kOgg, kMp3 };

// The voice over the band by default, in loudness units (dB).
inline constexpr double kDefaultVoiceLevel = 4.0;
// --voice-level takes this range.
inline constexpr double kMaxVoiceLevel = 40.0;

struct BandOptions {
  bool accompaniment = false;
  std::string soundfont;     // code page 932 path; empty: the system's General MIDI SoundFont
  bool keepMelody = false;   // the sung channel stays in the band, as a guide
  double voiceLevel = kDefaultVoiceLevel;  // dB of loudness of the voice over the band
  bool stems = false;        // NAME.voice.wav and NAME.band.wav beside the mix
  std::optional<AudioFormat> format;  // nullopt: from the output's extension (WAV when it names none)

  bool operator==(const BandOptions&) const = default;
};

// "wav", "flac", "ogg", "mp3" (any case); nullopt for any other name.
std::optional<AudioFormat> AudioFormatNamed(const std::string& name);
// The format an output file name's extension names; nullopt when it names none of them.
std::optional<AudioFormat> AudioFormatOfPath(const std::string& path);
const char* AudioFormatName(AudioFormat format);
// The format a conversion writes: the one asked for, else the output's extension, else WAV.
AudioFormat OutputFormat(const BandOptions& options, const std::string& outputPath);

// True when this build can render an accompaniment and write other formats
// than WAV (the Windows build cannot).
bool BandAvailable();

}  // namespace lirabell
