/*
 * Presses the settings dialog's import button and checks the voice drop-down, the messages and the
 * library folder afterwards. The fixture writes a library of two voices and a separate bank of one
 * syllable, and the picker's answer decides whether a click is cancelled, imports or fails. The
 * dialog is built directly on the fixture's record, options and voice list, without a main window.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>

#include "window/config_dlg.h"
#include "support/test_support.h"
#include "support/wav_fixture.h"
#include "window_fixture.h"

namespace lirabell::test {
namespace {

class ConfigDlgImportTest : public WindowTest {
 protected:
  void SetUp() override {
    MakeLibrary(library.path());
    config.SetFolder(*PathFromUtf8(library.path()));
    voices = CListFile::Load(JoinPath(config.Folder(), "voice.csv"), 2);
    // A bank of one syllable: a 0.3 s tone.
    std::vector<std::int16_t> tone(13230);
    // A square wave: i / 50 flips the sign every 50 samples, so samples 0 to 49 are -8000 and 50
    // to 99 are 8000. One period is 100 samples, or 441 Hz at 44100 samples a second.
    for (std::size_t i = 0; i < tone.size(); ++i) tone[i] = static_cast<std::int16_t>(8000 * ((i / 50) % 2 ? 1 : -1));
    WriteBytes(bank.File("a.wav"), MakeWav(tone));
    WriteText(bank.File("oto.ini"), J("a.wav=あ,0,0,0,0,0\r\n"));
    WriteText(bank.File("character.txt"), J("name=取込テスト\r\n"));
  }
  ConfigData config;
  ExtraOptions options;
  std::unique_ptr<CListFile> voices;
  TempDir bank;
};

TEST_F(ConfigDlgImportTest, TheImportButtonAddsAVoiceAndChoosesIt) {
  CConfigDlg dialog(config, options, voices.get(), picker);
  auto* button = dialog.findChild<QPushButton*>(QStringLiteral("1012"));
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->text(), QString::fromUtf8("音源の取り込み..."));
  auto* list = dialog.findChild<QComboBox*>(QStringLiteral("1005"));

  picker.folderAnswer = std::nullopt;  // cancelled: nothing happens
  button->click();
  EXPECT_EQ(picker.folderCalls, 1);
  EXPECT_EQ(list->count(), 2);
  EXPECT_TRUE(sink.entries.empty());

  picker.folderAnswer = bank.path();
  button->click();
  ASSERT_EQ(list->count(), 3);
  EXPECT_EQ(list->itemText(2), QString::fromUtf8("取込テスト"));
  EXPECT_EQ(list->currentIndex(), 2);
  // ASSERT, because the next line indexes the first entry.
  ASSERT_EQ(sink.entries.size(), 1u);
  // Voices count from 0: the library held 0 and 1, so the new one is 2, the same as its row in the
  // drop-down.
  EXPECT_NE(sink.Utf8Texts()[0].find("imported as voice 2 \"取込テスト\""), std::string::npos) << sink.Utf8Texts()[0];
  EXPECT_TRUE(Exists(library.path() + "/取込テスト/samples.txt"));
}

TEST_F(ConfigDlgImportTest, AFailedImportShowsWhyAndKeepsTheList) {
  CConfigDlg dialog(config, options, voices.get(), picker);
  picker.folderAnswer = library.path() + "/alto";  // a folder without oto.ini
  dialog.findChild<QPushButton*>(QStringLiteral("1012"))->click();
  EXPECT_EQ(dialog.findChild<QComboBox*>(QStringLiteral("1005"))->count(), 2);
  ASSERT_EQ(sink.entries.size(), 1u);
  EXPECT_NE(sink.Utf8Texts()[0].find("nothing imported: the voicebank cannot be used: it has no oto.ini"),
            std::string::npos);
}

}  // namespace
}  // namespace lirabell::test
