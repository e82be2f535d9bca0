// A sandbox for whole conversions: a temporary settings folder (through
// XDG_CONFIG_HOME), a working directory, and a small voice library.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/settings.h"
#include "support/test_support.h"
#include "support/wav_fixture.h"

namespace lirabell::test {

class AppSandbox {
 public:
  AppSandbox() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    hadXdg_ = xdg != nullptr;
    if (xdg) savedXdg_ = xdg;
    setenv("XDG_CONFIG_HOME", dir_.File("config").c_str(), 1);
    char buf[4096];
    if (getcwd(buf, sizeof buf)) savedCwd_ = buf;
    std::string work = dir_.File("work");
    mkdir(work.c_str(), 0700);
    if (chdir(work.c_str()) != 0) std::abort();
  }
  ~AppSandbox() {
    if (!savedCwd_.empty() && chdir(savedCwd_.c_str()) != 0) std::abort();
    if (hadXdg_) setenv("XDG_CONFIG_HOME", savedXdg_.c_str(), 1);
    else unsetenv("XDG_CONFIG_HOME");
  }
  AppSandbox(const AppSandbox&) = delete;
  AppSandbox& operator=(const AppSandbox&) = delete;

  const TempDir& dir() const { return dir_; }
  std::string SettingsFile() const { return dir_.File("config/LirabellConv/lirabell_conv_setup.ini"); }
  std::string Library() const { return dir_.File("library"); }
  std::string Work() const { return dir_.File("work"); }

  // library/voice.csv naming one voice "v"; library/v/samples.txt with the
  // rows given (CP932 text, CR LF lines); the WAV files are written by the
  // caller into VoiceFolder().
  void MakeLibrary(const std::string& sampleRows) {
    mkdir(Library().c_str(), 0700);
    mkdir(VoiceFolder().c_str(), 0700);
    WriteText(Library() + "/voice.csv", J("テスト") + ",v\r\n");
    WriteText(VoiceFolder() + "/samples.txt", sampleRows);
  }
  std::string VoiceFolder() const { return Library() + "/v"; }

  // Writes a settings record that points at the library.
  void WriteSettings(int voiceIndex = 0, int delay = 0, int level = 0, int repeats = 0) {
    std::string folder = dir_.File("config/LirabellConv");
    mkdir(dir_.File("config").c_str(), 0700);
    mkdir(folder.c_str(), 0700);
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
  std::string savedCwd_;
  std::string savedXdg_;
  bool hadXdg_ = false;
};

}  // namespace lirabell::test
