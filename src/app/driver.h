// The conversion driver and the start-up sequence.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/natural_song.h"
#include "midi/event_list.h"
#include "render/note_render.h"

namespace lirabell {

// What a conversion did, for the batch summary.
struct ConversionReport {
  bool converted = false;  // the song had melody and lyrics and was converted
  bool written = false;    // the WAV file was written
  std::uint32_t dataBytes = 0;
  std::vector<NoteReport> notes;  // natural singing: one per sung sample
  bool natural = false;           // the song was sung naturally
  NaturalSummary naturalSummary;
};

struct ConvertOptions {
  bool render = true;  // false: plan only, nothing rendered or written
  bool natural = false;  // natural singing (app/natural_song.h) instead of one lyric per note
};

// Start-up: settings folder, start directory, settings record, voice lists.
void RunStartup(AppState& state);

// Loads the song, converts its lyrics, renders its melody, adds the echo and
// writes the WAV file. Paths are code page 932.
ConversionReport ConvertSong(AppState& state, const std::string& inputPath, const std::string& outputPath,
                             const ConvertOptions& options = {});

// The syllable of the first lyric event at or after `tick` (empty if none).
std::string FindLyricForNote(const MidiSong& song, std::int64_t tick);

// The first two double-quoted strings of a Windows-style command-line text
// (the part after the program's name), each at most 259 bytes.
void ParseCommandLine(const std::string& commandLine, std::string& inputPath, std::string& outputPath);

}  // namespace lirabell
