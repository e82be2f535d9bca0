// What a conversion is asked to do, as the front-ends name it: the options
// of a conversion (ConvertOptions) and the types they are made of, the
// band's (BandOptions, AudioFormat) and the natural singer's
// (SingerSettings). A front-end includes this rather than the band's or the
// singer's headers; what it needs to know of a run's files is here too.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "band/band_options.h"
#include "platform/work_progress.h"
#include "singer/pitch_curve.h"

namespace lirabell {

// How the natural singer sings (singer/pitch_curve.h).
using SingerSettings = singer::SingerSettings;

// The echo added on the way to the file: `repeats` echoes `delay` 1/100 s
// apart at `level` % each, as the settings hold them (in range). Off when
// the delay or the level is 0.
struct Echo {
  int delay = 0;
  int level = 0;
  int repeats = 0;

  bool On() const { return level != 0 && delay != 0; }
};

// Every core of the machine (at least 1).
int AllCores();

struct ConvertOptions {
  bool natural = false;   // natural singing (sing/natural_plan.h) instead of one lyric per note
  int jobs = AllCores();  // threads that shift and stretch samples (the bytes are the same for any number)
  std::string dictionaryFolder = ".";  // where kanji.csv and english.csv are read (code page 932)
  SingerSettings singing;              // how natural singing sings
  // The accompaniment, the stems, the output's format (band/accompaniment.h).
  // Made by a front-end's one request (app/conversion_request.h), its format
  // is the one written and its SoundFont a code page 932 path.
  BandOptions band;
  // Watched from another thread when given: told how far the conversion has
  // come (planning, notes sung, the band's frames, writing), and asked
  // between notes and blocks whether to stop (ConversionReport::cancelled;
  // the progress's stage is then kStopped).
  WorkProgress* progress = nullptr;
};

// Every file a conversion to `outputPath` (code page 932) writes: the stems
// when asked for, then the output itself.
std::vector<std::string> FilesOfConversion(const BandOptions& band, const std::string& outputPath);

// The SoundFont the band plays when none is chosen (UTF-8).
std::string SystemSoundFont();

// The length in seconds of an audio file a conversion wrote in another
// format than WAV, as its decoder reads it; nullopt when it cannot be read.
std::optional<double> AudioFileSecondsOf(const std::string& cp932Path);

}  // namespace lirabell
