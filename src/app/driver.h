// The conversion driver (start-up is app/startup.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/natural_song.h"
#include "app/melody_plan.h"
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

// What a song's notes would sing: one entry per sung sample.
struct SongPlan {
  bool planned = false;  // the song had melody and lyrics
  std::vector<PlannedNote> notes;
};

// Every core of the machine (at least 1).
int AllCores();

struct ConvertOptions {
  bool natural = false;   // natural singing (app/natural_song.h) instead of one lyric per note
  int jobs = AllCores();  // threads that shift and stretch samples (the bytes are the same for any number)
};

// Loads the song, converts its lyrics, plans and renders its melody, adds
// the echo and writes the WAV file. Paths are code page 932.
ConversionReport ConvertSong(AppState& state, const std::string& inputPath, const std::string& outputPath,
                             const ConvertOptions& options = {});

// Loads the song and converts its lyrics as ConvertSong does, and returns the
// plan of its melody; renders and writes nothing, and needs no voice (without
// one no sample is chosen).
SongPlan PlanSong(AppState& state, const std::string& inputPath, const ConvertOptions& options = {});

// The first two double-quoted strings of a Windows-style command-line text
// (the part after the program's name), each at most 259 bytes.
void ParseCommandLine(const std::string& commandLine, std::string& inputPath, std::string& outputPath);

}  // namespace lirabell
