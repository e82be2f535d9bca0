// Reading a karaoke song file (SMF format 0 + XFIH + XFKM) into a MidiSong.
#pragma once

#include <string>
#include <vector>

#include "midi/event_list.h"

namespace lirabell {

// Reads the file at `path` (code page 932) and walks its chunks. True when
// the song can be sung: it has a melody with events and a lyric track. Either
// way the song can be inspected and must be freed afterwards.
bool LoadSong(MidiSong& song, const std::string& path);

// Releases the XF header copy and the three tracks (with their messages) and
// the file data.
void FreeSong(MidiSong& song);

// Reads at most `limit` bytes into `buffer`; false (after the path box and
// GENE 0x01000007) when the file cannot be opened.
bool ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& buffer, int limit, int& countRead);

// The chunk walk over song.fileData; false where it stopped on an error.
bool ReadSongChunks(MidiSong& song);
bool CheckSongHeader(MidiSong& song);

}  // namespace lirabell
