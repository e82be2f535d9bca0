// Start-up of a run (the settings folder and record, the start directory,
// the voice lists), what a conversion is given from them, and the
// Windows-style command-line text.
#pragma once

#include <string>

#include "app/app_state.h"
#include "sing/conversion.h"

namespace lirabell {

// Start-up: settings folder, start directory, settings record, voice lists.
void RunStartup(AppState& state);

// The chosen voice of the state's voice library (not loaded: no sample list).
Voice VoiceOf(const AppState& state);

// The echo of the settings record, its values brought into range.
Echo EchoOf(const ConfigData& config);

// The first two double-quoted strings of a Windows-style command-line text
// (the part after the program's name), each at most 259 bytes.
void ParseCommandLine(const std::string& commandLine, std::string& inputPath, std::string& outputPath);

}  // namespace lirabell
