// Fixed capacities and rates of the program, each named once with its reason.
// They are observable: a list file of more rows, a song chunk of more bytes
// or a cell of more characters behaves differently, so they are kept exactly.
#pragma once

#include <cstddef>
#include <cstdint>

namespace lirabell {

// Paths live in buffers of 260 bytes, the terminating zero included.
inline constexpr int kPathBufferSize = 260;

// List files: read with one read into a block of this many bytes; a longer
// file is cut here.
inline constexpr int kListDataCapacity = 1400000;
// Rows a list file can hold; the 40000th row ends the load with a message.
inline constexpr int kListMaxRows = 40000;
// Columns a caller may ask for.
inline constexpr int kListMaxColumns = 130;
// A cell is a 256-byte block; a field of 255 bytes or more is refused, so a
// stored cell has at most 254 bytes.
inline constexpr int kListCellBlock = 256;
inline constexpr int kListMaxCellLength = 254;

// Song files: at most this many bytes are read (0x60000), and every track
// buffer has this capacity.
inline constexpr int kSongFileCapacity = 393216;
inline constexpr int kTrackCapacity = 393216;
// A track's event array holds capacity / 3 entries (an event takes at least
// three bytes: a delta and a two-byte running-status message).
inline constexpr int kMaxEventsPerTrack = kTrackCapacity / 3;  // 131,072

// The output format: 16-bit stereo at 44100 Hz, 176400 bytes per second.
inline constexpr int kOutputSampleRate = 44100;
inline constexpr int kOutputChannels = 2;
inline constexpr int kOutputBitsPerSample = 16;
inline constexpr int kOutputBlockAlign = 4;
inline constexpr int kOutputByteRate = 176400;
// A WAV file header (RIFF, fmt, data) takes 44 bytes.
inline constexpr int kWaveHeaderSize = 44;

// The syllable of one note is looked up into a buffer of this many bytes.
inline constexpr int kSyllableBufferSize = 1024;
// The lyric steps build texts in buffers of this many bytes.
inline constexpr int kLyricTextBufferSize = 2048;

// The settings record is 276 bytes: a 260-byte path and four 32-bit values.
inline constexpr int kConfigRecordSize = 276;

}  // namespace lirabell
