// What the main window holds for the whole run, whether or not a window is
// shown: the settings record and its controller, the options file's values,
// the folders, the lists.
#pragma once

#include <memory>
#include <string>

#include "app/options_file.h"
#include "app/settings.h"
#include "list/list_file.h"

namespace lirabell {

struct AppState {
  ConfigData config;
  std::string settingsFolder;  // "LirabellConv" in the application-data folder
  std::string startDirectory;  // working directory at start-up (dictionaries)
  std::unique_ptr<CConfigControl> configControl;
  ExtraOptions options;  // read with the record; whoever writes the file updates it too
  std::unique_ptr<CListFile> voiceList;   // "voice.csv", or none
  std::unique_ptr<CListFile> sampleList;  // "samples.txt" of the chosen voice, or none
  std::string voiceFolder;                // folder of the chosen voice

  // Saves the settings (through the controller) and releases the lists.
  void Shutdown();
};

}  // namespace lirabell
