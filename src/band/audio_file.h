// Writing 16-bit stereo 44.1 kHz audio in the formats people play: WAV,
// FLAC, Ogg Vorbis and MP3 (through libsndfile), with the song's title and
// credits where the format has tags (audio_tags.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "band/audio_tags.h"
#include "band/band_options.h"
#include "platform/files.h"

namespace lirabell {

// Float samples (interleaved stereo, full scale 1.0) as 16-bit samples:
// rounded to the nearest step and held to the 16-bit range.
std::vector<std::int16_t> ToPcm16(const std::vector<float>& samples);

// Encodes interleaved stereo 16-bit samples at 44100 Hz in `format` and
// writes the file whole, through a temporary file beside it (an existing
// file is only ever replaced by a complete new one). Shows why and returns
// false when it could not; nothing is left behind then. Tags: WAV the title
// and the artist (a LIST INFO chunk), FLAC and Ogg Vorbis comments, MP3 an
// ID3v2.4 tag in front of its frames (and no ID3v1 tag). No samples make
// a WAV file of no samples, and a FLAC or MP3 file of one silent frame
// (their encoders write no stream at all for none).
bool WriteAudioFile(const std::string& cp932Path, const std::vector<std::int16_t>& samples, AudioFormat format,
                    const AudioTags& tags);

// The same file encoded, and added to `files` (written under its temporary
// name, to take its own when the files are committed together). Shows why
// and returns false when it could not.
bool AddAudioFile(FilesWrittenTogether& files, const std::string& cp932Path, const std::vector<std::int16_t>& samples,
                  AudioFormat format, const AudioTags& tags);

// The length in seconds of the audio in the file (any format libsndfile
// reads); nullopt when it cannot be read (or in a build without libsndfile).
std::optional<double> AudioFileSeconds(const std::string& cp932Path);

}  // namespace lirabell
