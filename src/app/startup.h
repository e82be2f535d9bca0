// Start-up: what every run that converts, and each window, reads once before
// it does anything.
#pragma once

#include "app/app_state.h"
#include "app/options_file.h"
#include "app/settings.h"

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

}  // namespace lirabell
