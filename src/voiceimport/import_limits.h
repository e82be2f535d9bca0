// The limits of a voicebank import, each named once with its reason.
//
// A voicebank comes from anywhere: every size read from it is capped, and
// what lies beyond a cap gets a line in the report instead of memory or time.
#pragma once

#include <cstddef>
#include <cstdint>

namespace lirabell::voiceimport {

// oto.ini: a large multi-pitch bank lists a few thousand entries in lines of
// well under 200 bytes. 16 MiB and 50,000 lines leave room for ten times that;
// a line longer than 4,096 bytes is no oto.ini entry.
inline constexpr std::size_t kMaxOtoBytes = 16u * 1024 * 1024;
inline constexpr int kMaxOtoLines = 50000;
inline constexpr std::size_t kMaxLineBytes = 4096;

// character.txt and prefix.map are a few hundred bytes.
inline constexpr std::size_t kMaxSmallTextBytes = 64u * 1024;

// One recording of a voicebank: a few seconds, a few megabytes. 32 MiB is
// three minutes of 48 kHz stereo 32-bit sound (and, read as floats, at
// most 128 MiB of memory whatever its form).
inline constexpr std::uint64_t kMaxWaveBytes = 32u * 1024 * 1024;

// Rates a recording may have, in frames per second.
inline constexpr std::uint32_t kMinSampleRate = 4000;
inline constexpr std::uint32_t kMaxSampleRate = 384000;
// Channels folded into one.
inline constexpr int kMaxChannels = 16;

// Times of an oto.ini entry, in milliseconds: no syllable lasts ten minutes.
inline constexpr double kMaxTimeMs = 600000.0;
// A slice shorter than 10 ms holds no syllable; one longer than 30 s is no
// sample of one syllable either, and is cut there (each note reads its
// sample anew, so a long one costs every note).
inline constexpr double kMinSliceMs = 10.0;
inline constexpr double kMaxSliceMs = 30000.0;

// Pitch folders of a bank: the folder itself and its subfolders (one level).
inline constexpr int kMaxPitchFolders = 64;

// Rows of samples.txt: the list reader stops at its 40,000th row.
inline constexpr int kMaxSampleRows = 39999;

// The voice folder name: short enough that folder and sample file names fit
// the 260-byte path buffers of the renderer below any sensible library path.
inline constexpr std::size_t kMaxFolderNameBytes = 48;
// A voice list cell holds at most 254 bytes.
inline constexpr std::size_t kMaxDisplayNameBytes = 254;

// The output of the import, as every sample of a voice: 16-bit mono 44100 Hz.
inline constexpr std::uint32_t kVoiceSampleRate = 44100;

}  // namespace lirabell::voiceimport
