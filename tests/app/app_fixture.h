// A sandbox for whole conversions: a settings folder of its own, a working
// directory, and a small voice library.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/settings.h"
#include "support/test_support.h"
#include "support/wav_fixture.h"

namespace lirabell::test {

// The program's settings folder (…/LirabellConv) for the life of the object,
// emptied of the program's files. Linux: below `dir` (XDG_CONFIG_HOME points
// there, and is set back afterwards). Windows, where the folder is the
// shell's and cannot be moved: the user's own, whose files are moved aside
// and put back afterwards (settings_home_windows.cpp).
class SettingsHome {
 public:
  explicit SettingsHome(const TempDir& dir);
  ~SettingsHome();
  SettingsHome(const SettingsHome&) = delete;
  SettingsHome& operator=(const SettingsHome&) = delete;

  const std::string& Folder() const { return folder_; }  // UTF-8

 private:
  std::string folder_;
  std::optional<std::string> savedVariable_;                                  // Linux
  std::vector<std::pair<std::string, std::optional<std::string>>> savedFiles_;  // Windows: file, where it is aside
};

class AppSandbox {
 public:
  AppSandbox() : settings_(dir_), savedCwd_(std::filesystem::current_path()) {
    std::filesystem::create_directory(Work());
    std::filesystem::current_path(Work());
  }
  ~AppSandbox() { std::filesystem::current_path(savedCwd_); }
  AppSandbox(const AppSandbox&) = delete;
  AppSandbox& operator=(const AppSandbox&) = delete;

  const TempDir& dir() const { return dir_; }
  // The settings folder and the files the program keeps there (UTF-8).
  const std::string& SettingsFolder() const { return settings_.Folder(); }
  std::string SettingsFile() const { return SettingsFolder() + "/lirabell_conv_setup.ini"; }
  std::string OptionsFile() const { return SettingsFolder() + "/lirabell_conv_options.ini"; }
  std::string Library() const { return dir_.File("library"); }
  std::string Work() const { return dir_.File("work"); }

  // library/voice.csv naming one voice "v"; library/v/samples.txt with the
  // rows given (CP932 text, CR LF lines); the WAV files are written by the
  // caller into VoiceFolder().
  void MakeLibrary(const std::string& sampleRows) {
    std::filesystem::create_directories(VoiceFolder());
    WriteText(Library() + "/voice.csv", J("テスト") + ",v\r\n");
    WriteText(VoiceFolder() + "/samples.txt", sampleRows);
  }
  std::string VoiceFolder() const { return Library() + "/v"; }

  // Writes a settings record that points at the library.
  void WriteSettings(int voiceIndex = 0, int delay = 0, int level = 0, int repeats = 0) {
    std::filesystem::create_directories(std::filesystem::u8path(SettingsFolder()));
    ConfigData c;
    c.SetFolder(Library());
    c.voiceIndex = voiceIndex;
    c.reverbDelay = delay;
    c.reverbLevel = level;
    c.reverbRepeats = repeats;
    auto bytes = c.Pack();
    WriteBytes(SettingsFile(), std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
  }

 private:
  TempDir dir_;
  SettingsHome settings_;
  std::filesystem::path savedCwd_;
};

}  // namespace lirabell::test
