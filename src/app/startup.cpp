#include "app/startup.h"

#include <algorithm>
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

Voice VoiceOf(const AppState& state) {
  Voice voice;
  voice.sampleList = state.sampleList.get();
  voice.folder = state.voiceFolder;
  voice.library = state.config.Folder();
  return voice;
}

Echo EchoOf(const ConfigData& config) {
  Echo echo;
  echo.delay = config.UsedReverbDelay();
  echo.level = config.UsedReverbLevel();
  echo.repeats = config.UsedReverbRepeats();
  return echo;
}

void ParseCommandLine(const std::string& commandLine, std::string& inputPath, std::string& outputPath) {
  // The command line is read from a 256-byte buffer and each path goes into
  // a 260-byte one: longer texts are cut there.
  constexpr std::size_t kCommandLineLimit = 255;
  constexpr std::size_t kPathLimit = kPathBufferSize - 1;
  inputPath.clear();
  outputPath.clear();
  int state = 0;
  std::size_t end = std::min(commandLine.size(), kCommandLineLimit);
  for (std::size_t i = 0; i < end; ++i) {
    char c = commandLine[i];
    if (c == '\0') break;
    bool quote = c == '"';
    switch (state) {
      case 0:
        if (quote) state = 1;
        break;
      case 1:
        if (quote) state = 2;
        else if (inputPath.size() < kPathLimit) inputPath += c;
        break;
      case 2:
        if (quote) state = 3;
        break;
      case 3:
        if (quote) state = 4;
        else if (outputPath.size() < kPathLimit) outputPath += c;
        break;
      default:
        break;
    }
  }
}

}  // namespace lirabell
