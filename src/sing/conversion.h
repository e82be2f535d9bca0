// A song converted: read, its lyrics turned into kana, planned (one lyric
// per note, or natural singing), rendered with the voice, echoed and written
// as a WAV file. Everything it needs comes in as values; the front-ends (the
// command line, the catalogue, the windows) build them from their settings.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "midi/event_list.h"
#include "sing/conversion_options.h"
#include "sing/song_plan.h"
#include "sing/voice.h"

namespace lirabell {

// What a conversion did, for the batch summary.
struct ConversionReport {
  bool converted = false;  // the song had melody and lyrics and was converted
  bool written = false;    // the WAV file was written
  // The progress asked to stop before the output was written: nothing was
  // written (an old file at the output's path is as it was) and no message
  // was shown for it.
  bool cancelled = false;
  std::uint32_t dataBytes = 0;
  SongPlan plan;           // each line's `rendered` says whether it was mixed
};

// Refuses an output path that must not be written: the song itself, what is
// no regular file (folder, device, FIFO, socket), or a read-only file. Shows
// why; a path that cannot even be looked at is left to the writer's message.
bool OutputMayBeWritten(const std::string& songPath, const std::string& outputPath);

// The same for every file of a run (FilesOfRun: the stems, the output), and
// no two of them the same file (also through a link, or a link not yet
// leading anywhere). Shows why for the first that is refused.
bool OutputsMayBeWritten(const std::string& songPath, const std::vector<std::string>& outputPaths);

// Loads the song, converts its lyrics, plans and renders its melody with the
// voice, adds the echo and writes the WAV file. Paths are code page 932.
ConversionReport ConvertSong(const std::string& songPath, const std::string& outputPath, const Voice& voice,
                             const Echo& echo, const ConvertOptions& options);

// Loads the song and converts its lyrics as ConvertSong does, and returns the
// plan of its melody; renders and writes nothing, and needs no voice (without
// one no sample is chosen). `loaded`, when given, is shown the song as it was
// read, before its lyrics are converted (its display marks still in place).
SongPlan PlanSong(const std::string& songPath, const Voice& voice, const ConvertOptions& options,
                  const std::function<void(const MidiSong&)>& loaded = {});

}  // namespace lirabell
