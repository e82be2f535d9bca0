// The command line's grammar, in both directions: what a list of arguments
// asks for (ParseArguments), and the arguments that ask for a given thing
// (ToArguments). Neither shows anything nor touches a file; cli.cpp runs
// what was asked for and shows a refused command line's message.
//
//   lirabell-conv [OPTIONS] SONG OUT.wav               convert one song
//   lirabell-conv --plan [OPTIONS] SONG                print its plan
//   lirabell-conv --plan-picture OUT.svg [OPTIONS] SONG   draw its plan
//   lirabell-conv [--plan] [OPTIONS] [--overwrite] --out-dir DIR SONG...
//                                                      a catalogue
//   OPTIONS: --quiet, --natural, --jobs N (1-256), --messages=stderr,
//   --accompaniment, --soundfont FILE, --keep-melody, --voice-level DB,
//   --stems, --format wav|flac|ogg|mp3, in any order, before or after the
//   paths (--plan takes and ignores the accompaniment's).
//   lirabell-conv --help | --version | --show-settings | --set-folder DIR |
//                 --set-voice N | --set-reverb DELAY LEVEL REPEATS |
//                 --set-natural on|off | --set-accompaniment on|off |
//                 --set-soundfont FILE | --import-voice DIR [--name NAME]
//   lirabell-conv [SONG]                               the window
//
// Without --out-dir the arguments are read from the left, and the first of
// the options that do a thing of their own (--help ... --import-voice) takes
// the arguments it needs and ends the reading: what follows is not looked
// at. With --out-dir every argument is read.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "sing/conversion_options.h"

namespace lirabell {

// The most threads of one conversion, and the most songs of a catalogue at
// once: more would only wait for each other (and for memory).
inline constexpr int kMaxJobs = 256;

enum class Action {
  Window,            // no song and no output: the window
  Convert,           // song -> output
  Plan,              // song's plan on standard output
  PlanPicture,       // song's plan drawn into output (an SVG file)
  CatalogueConvert,  // songs -> outDir/<name>.wav
  CataloguePlan,     // songs -> outDir/<name>.plan
  ShowSettings,
  SetFolder,    // value: the folder as given
  SetVoice,     // voice (value: the number as given)
  SetReverb,    // reverb: delay, level, repeats
  SetNatural,   // value: "on" or "off"
  SetAccompaniment,  // value: "on" or "off"
  SetSoundFont,      // value: the SoundFont file as given (empty: the system's)
  ImportVoice,  // value: the bank's folder; name (may be empty)
  Help,
  Version,
  UsageError,  // error: the message, as shown
};

struct Arguments {
  Action action = Action::Window;
  bool messagesToStderr = false;  // --messages=stderr, wherever it stands

  // Convert, Plan and the catalogue (paths UTF-8 as given).
  std::string song;                // Convert, Plan
  std::string output;              // Convert; PlanPicture: the picture
  std::vector<std::string> songs;  // catalogue
  std::string outDir;              // catalogue, without trailing separators (unless it is a root)
  int jobs = 0;                    // --jobs N; 0 when not given (every core, or one song per processor)
  bool quiet = false;
  bool natural = false;
  bool overwrite = false;  // catalogue only
  // The accompaniment, the stems and the format (its soundfont UTF-8 as given).
  BandOptions band;

  // The settings options and the import.
  std::string value;
  std::string name;
  int voice = 0;
  std::array<int, 3> reverb{};

  std::string error;  // UsageError: "lirabell-conv: ..."

  bool operator==(const Arguments&) const = default;
};

// What the arguments (without the program's name) ask for.
Arguments ParseArguments(const std::vector<std::string>& args);

// Arguments that ParseArguments reads back as `request` (any action but
// UsageError): the options first, then the paths.
std::vector<std::string> ToArguments(const Arguments& request);

// True for an argument that is an option ("--..."), not a path.
bool IsOption(const std::string& arg);

// True for the messages option, whatever its value ("--messages=...").
bool IsMessagesOption(const std::string& arg);

}  // namespace lirabell
