// The conversion driver and the start-up sequence.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "midi/event_list.h"
#include "app/melody_plan.h"
#include "render/note_render.h"

namespace lirabell {

// One planned note and whether it was mixed.
struct NoteReport : PlannedNote {
  bool rendered = false;
};

// What a conversion did, for the batch summary.
struct ConversionReport {
  bool converted = false;  // the song had melody and lyrics and was converted
  bool written = false;    // the WAV file was written
  std::uint32_t dataBytes = 0;
  std::vector<NoteReport> notes;
};

// What a song's notes would sing.
struct SongPlan {
  bool planned = false;  // the song had melody and lyrics
  std::vector<PlannedNote> notes;
};

// Start-up: settings folder, start directory, settings record, voice lists.
void RunStartup(AppState& state);

// Loads the song, converts its lyrics, plans and renders its melody, adds
// the echo and writes the WAV file. Paths are code page 932.
ConversionReport ConvertSong(AppState& state, const std::string& inputPath, const std::string& outputPath);

// Loads the song and converts its lyrics as ConvertSong does, and returns the
// plan of its melody; renders and writes nothing, and needs no voice (without
// one no sample is chosen).
SongPlan PlanSong(AppState& state, const std::string& inputPath);

// The first two double-quoted strings of a Windows-style command-line text
// (the part after the program's name), each at most 259 bytes.
void ParseCommandLine(const std::string& commandLine, std::string& inputPath, std::string& outputPath);

}  // namespace lirabell
