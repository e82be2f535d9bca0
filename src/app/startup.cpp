#include "app/startup.h"

#include <memory>
#include <string>

#include "app/settings.h"
#include "platform/files.h"
#include "platform/limits.h"
#include "platform/message_catalog.h"
#include "platform/messages.h"

namespace lirabell {

void RunStartup(AppState& state) {
  state.voiceList.reset();
  state.sampleList.reset();
  state.settingsFolder = GetSettingsFolder();
  // The dictionaries are looked up here. A directory that cannot be had, or
  // that does not fit a path buffer, is named relatively: "." still finds
  // them where the program was started.
  std::string cwd;
  if (GetWorkingDirectory(cwd) && cwd.size() < static_cast<std::size_t>(kPathBufferSize)) state.startDirectory = cwd;
  else state.startDirectory = ".";
  const std::string settingsPath = SettingsFilePath(state.settingsFolder);
  ConfigData defaults;
  defaults.SetFolder(DefaultVoiceLibraryFolder());
  state.configControl = std::make_unique<CConfigControl>(settingsPath, state.config, defaults);
  std::string voiceListPath = JoinPath(state.config.Folder(), "voice.csv");
  if (FileExists(voiceListPath)) {
    LoadVoiceLists(voiceListPath, state);
  } else {
    ShowMessage(msg::kNoVoiceListAtStart);
  }
}

}  // namespace lirabell
