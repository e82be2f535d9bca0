#include "app/startup.h"

#include <memory>
#include <string>
#include <utility>

#include "app/settings.h"
#include "platform/files.h"
#include "platform/limits.h"
#include "platform/message_catalog.h"
#include "platform/messages.h"

namespace lirabell {
namespace {

// The one place the options file is read.
ExtraOptions ReadOptions() { return ReadOptionsFile(OptionsFilePath()); }

}  // namespace

ConfigData DefaultConfig() {
  ConfigData defaults;
  defaults.SetFolder(DefaultVoiceLibraryFolder());
  return defaults;
}

StoredSettings ReadStoredSettings() {
  StoredSettings stored;
  stored.path = SettingsFilePath(GetSettingsFolder());
  stored.config = DefaultConfig();
  if (!stored.path.empty() && FileExists(stored.path)) ReadSettings(stored.path, stored.config, kConfigRecordSize);
  stored.options = ReadOptions();
  return stored;
}

void RunStartup(AppState& state) {
  state.voiceList.reset();
  state.sampleList.reset();
  state.settingsFolder = GetSettingsFolder();
  // The dictionaries are looked up here. A directory that cannot be had, or
  // that does not fit a path buffer, is named relatively: "." still finds
  // them where the program was started.
  std::string cwd;
  const bool usable = GetWorkingDirectory(cwd) && cwd.size() < static_cast<std::size_t>(kPathBufferSize);
  state.startDirectory = usable ? std::move(cwd) : std::string(".");
  const std::string settingsPath = SettingsFilePath(state.settingsFolder);
  state.configControl = std::make_unique<CConfigControl>(settingsPath, state.config, DefaultConfig());
  state.options = ReadOptions();
  std::string voiceListPath = JoinPath(state.config.Folder(), "voice.csv");
  if (FileExists(voiceListPath)) {
    LoadVoiceLists(voiceListPath, state);
  } else {
    ShowMessage(msg::kNoVoiceListAtStart);
  }
}

}  // namespace lirabell
