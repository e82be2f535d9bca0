// Shared pieces of the window tests: a picker that answers from the test,
// a private settings folder, a tiny voice library.
#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "app/settings.h"
#include "window/pickers.h"
#include "platform/files.h"
#include "platform/messages.h"
#include "support/test_support.h"

namespace lirabell::test {

class FakePicker : public FilePicker {
 public:
  std::optional<std::string> OpenFile(QWidget*, const QString& filter, const QString& suffix) override {
    ++openCalls;
    openFilter = filter;
    openSuffix = suffix;
    return openAnswer;
  }
  std::optional<std::string> SaveFile(QWidget*, const QString& filter, const QString& suffix) override {
    ++saveCalls;
    saveFilter = filter;
    saveSuffix = suffix;
    return saveAnswer;
  }
  std::optional<std::string> BrowseFolder(QWidget*, const QString& title, const std::string& initial) override {
    ++folderCalls;
    folderTitle = title;
    folderInitial = initial;
    return folderAnswer;
  }

  std::optional<std::string> openAnswer, saveAnswer, folderAnswer;  // nullopt: cancel
  int openCalls = 0, saveCalls = 0, folderCalls = 0;
  QString openFilter, openSuffix, saveFilter, saveSuffix, folderTitle;
  std::string folderInitial;
};

// Each test gets its own application-data folder, so the user's settings
// are never touched, and records every message.
class WindowTest : public ::testing::Test {
 protected:
  WindowTest() { setenv("XDG_CONFIG_HOME", configHome.path().c_str(), 1); }

  std::string SettingsFile() const { return configHome.File("LirabellConv/lirabell_conv_setup.ini"); }

  // Writes the settings file the window will start with.
  void WriteStartSettings(const std::string& folderUtf8, int voiceIndex = 0, int delay = 0, int level = 0,
                          int repeats = 0) {
    ConfigData config;
    config.SetFolder(*PathFromUtf8(folderUtf8));
    config.voiceIndex = voiceIndex;
    config.reverbDelay = delay;
    config.reverbLevel = level;
    config.reverbRepeats = repeats;
    ASSERT_TRUE(WriteSettings(JoinPath(GetSettingsFolder(), "lirabell_conv_setup.ini"), config, kConfigRecordSize));
  }

  // A voice library of two voices ("アルト" in alto/, "バス" in bass/).
  void MakeLibrary(const std::string& dir) {
    std::filesystem::create_directories(dir);
    WriteText(dir + "/voice.csv", J("アルト,alto\r\nバス,bass\r\n"));
    for (const char* voice : {"alto", "bass"}) {
      std::string folder = dir + "/" + voice;
      std::filesystem::create_directories(folder);
      WriteText(folder + "/samples.txt", J("a.wav,あ,60\r\n"));
    }
  }

  TempDir configHome;
  TempDir library;
  RecordingSink sink;
  ScopedMessageSink scopedSink{&sink};
  FakePicker picker;
};

}  // namespace lirabell::test
