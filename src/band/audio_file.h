// Writing 16-bit stereo 44.1 kHz audio in the formats people play: WAV,
// FLAC, Ogg Vorbis and MP3 (through libsndfile), with the song's title and
// artist where the format has tags.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "band/band_options.h"

namespace lirabell {

struct AudioTags {
  std::string title;   // UTF-8
  std::string artist;  // UTF-8
};

// Float samples (interleaved stereo, full scale 1.0) as 16-bit samples:
// rounded to the nearest step and held to the 16-bit range.
std::vector<std::int16_t> ToPcm16(const std::vector<float>& samples);

// Encodes interleaved stereo 16-bit samples at 44100 Hz in `format` and
// writes the file whole, through a temporary file beside it (an existing
// file is only ever replaced by a complete new one). Shows why and returns
// false when it could not; nothing is left behind then.
bool WriteAudioFile(const std::string& cp932Path, const std::vector<std::int16_t>& samples, AudioFormat format,
                    const AudioTags& tags);

// The length in seconds of the audio in the file (any format libsndfile
// reads); nullopt when it cannot be read (or in a build without libsndfile).
std::optional<double> AudioFileSeconds(const std::string& cp932Path);

}  // namespace lirabell
