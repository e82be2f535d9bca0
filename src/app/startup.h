// Start-up: what every run that converts, and each window, reads once before
// it does anything; what a conversion is given from it; and the
// Windows-style command-line text.
#pragma once

#include <string>

#include "app/app_state.h"
#include "app/options_file.h"
#include "app/settings.h"
#include "sing/conversion.h"

namespace lirabell {

// Settings folder, start directory, settings record, options file, voice
// lists.
void RunStartup(AppState& state);

// The settings as a run would start with them, read without ever writing the
// record back (a run that only looks at them, or changes one value): the
// record, defaults where there is none, and the options file.
struct StoredSettings {
  std::string path;  // the record's file (code page 932), empty without a settings folder
  ConfigData config;
  ExtraOptions options;
};
StoredSettings ReadStoredSettings();

// A record of defaults: the default voice library, the rest zero.
ConfigData DefaultConfig();

// The chosen voice of the state's voice library (not loaded: no sample list).
Voice VoiceOf(const AppState& state);

// The echo of the settings record, its values brought into range.
Echo EchoOf(const ConfigData& config);

// The first two double-quoted strings of a Windows-style command-line text
// (the part after the program's name), each at most 259 bytes.
void ParseCommandLine(const std::string& commandLine, std::string& inputPath, std::string& outputPath);

}  // namespace lirabell
