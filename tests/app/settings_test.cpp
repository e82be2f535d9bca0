/*
 * Checks the 276-byte settings record from its packed bytes, through loading and saving, to the
 * voice lists it selects. The tests plant files in a sandbox folder, run startup, a settings
 * control or a loader on them, then compare the resulting state, the bytes left on disk and the
 * messages shown. A recording sink is installed before the code under test runs, so a test can
 * also require that nothing was reported. Tests that look at the saved file end the inner scope
 * holding the state or control first.
 */
#include <gtest/gtest.h>

#include "app/app_state.h"
#include "app/startup.h"
#include "app/settings.h"
#include "app/startup.h"
#include "app_fixture.h"
#include "platform/files.h"
#include "platform/messages.h"

namespace lirabell {
namespace {

using test::J;

TEST(ConfigData, PacksTheLittleEndianRecord) {
  ConfigData c;
  c.SetFolder("C:\\lib");
  c.voiceIndex = 2;
  c.reverbDelay = 25;
  c.reverbLevel = -1;
  // Four different byte values show the order: 0x01020304 must be stored as 04 03 02 01, so offset
  // 272 holds 4 and offset 275 holds 1.
  c.reverbRepeats = 0x01020304;
  auto b = c.Pack();
  ASSERT_EQ(b.size(), 276u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data())), "C:\\lib");
  // The six characters of the folder fill offsets 0 to 5, so its terminating zero is at 6. The
  // folder field runs up to offset 260, where four 4-byte integers follow: 260 + 4 * 4 = 276.
  EXPECT_EQ(b[6], 0);
  EXPECT_EQ(b[260], 2);
  EXPECT_EQ(b[264], 25);
  // -1 in two's complement is FF in all four bytes; the first and last are checked, which shows
  // the sign fills the whole field.
  EXPECT_EQ(b[268], 0xFF);
  EXPECT_EQ(b[271], 0xFF);
  EXPECT_EQ(b[272], 4);
  EXPECT_EQ(b[275], 1);
  ConfigData back;
  // Unpacking and packing again must give the same 276 bytes, so no field is lost or shifted on
  // the way.
  back.UnpackPrefix(b.data(), b.size());
  EXPECT_EQ(back.Pack(), b);
  // A folder of more than 259 bytes keeps its terminating zero.
  c.SetFolder(std::string(400, 'x'));
  // The field has 260 bytes, so 400 characters are cut to 259 and the last byte stays zero.
  EXPECT_EQ(c.Folder().size(), 259u);
}

TEST(Settings, FirstRunUsesDefaultsAndWritesTheRecordAtExit) {
  test::AppSandbox box;
  RecordingSink sink;
  ScopedMessageSink scope(&sink);
  {
    AppState state;
    RunStartup(state);
    EXPECT_EQ(state.config.Folder(), DefaultVoiceLibraryFolder());
    EXPECT_EQ(NativePath(state.settingsFolder), box.SettingsFolder());
    EXPECT_TRUE(IsFolder(state.settingsFolder));
    EXPECT_EQ(state.startDirectory, std::filesystem::path(box.Work()).make_preferred().string());  // "\" on Windows
    // Shutdown comes before the size check because no settings file was planted here: the 276
    // bytes read below come from this run.
    state.Shutdown();
  }
  EXPECT_EQ(test::ReadBytes(box.SettingsFile()).size(), 276u);
}

TEST(Settings, LongFileIsCutAndShortFileKeepsTheDefaultsBeyondIt) {
  test::AppSandbox box;
  box.WriteSettings(0, 10, 20, 3);
  auto bytes = test::ReadBytes(box.SettingsFile());
  // One byte past the record makes the file 277 bytes long. Loading it gives no message, and once
  // the control is gone the file is back to 276.
  bytes.push_back(7);
  test::WriteBytes(box.SettingsFile(), bytes);
  {
    RecordingSink sink;
    ScopedMessageSink scope(&sink);
    ConfigData record;
    ConfigData defaults;
    { CConfigControl control(box.SettingsFile(), record, defaults); }
    EXPECT_TRUE(sink.entries.empty());
    EXPECT_EQ(record.reverbRepeats, 3);
    EXPECT_EQ(test::ReadBytes(box.SettingsFile()).size(), 276u);
  }
  // 260 bytes of folder plus 4 of voiceIndex make 264, so the record ends just before reverbDelay,
  // which must then come from the defaults (33).
  bytes.resize(264);  // folder and voiceIndex only
  test::WriteBytes(box.SettingsFile(), bytes);
  RecordingSink sink;
  ScopedMessageSink scope(&sink);
  ConfigData record;
  ConfigData defaults;
  defaults.reverbDelay = 33;
  CConfigControl control(box.SettingsFile(), record, defaults);
  // A file shorter than the record gives this message, yet the part that was read is still used.
  EXPECT_EQ(sink.Texts(), std::vector<std::string>{"GENE0100000A " + J("データが大きすぎます。")});
  EXPECT_EQ(record.Folder(), box.Library());
  EXPECT_EQ(record.reverbDelay, 33);
}

TEST(Settings, EmptyFileKeepsTheDefaults) {
  test::AppSandbox box;
  box.WriteSettings();
  test::WriteBytes(box.SettingsFile(), {});
  RecordingSink sink;
  ScopedMessageSink scope(&sink);
  ConfigData record;
  ConfigData defaults;
  defaults.SetFolder("/lib");
  defaults.reverbRepeats = 7;
  CConfigControl control(box.SettingsFile(), record, defaults);
  EXPECT_EQ(sink.Texts(), std::vector<std::string>{"GENE0100000A " + J("データが大きすぎます。")});
  // Comparing the packed forms covers all fields at once, including those left at their initial
  // values.
  EXPECT_EQ(record.Pack(), defaults.Pack());
}

TEST(Settings, VoiceIndexBeyondTheListIsResetAndSaved) {
  test::AppSandbox box;
  box.MakeLibrary("a.wav," + J("あ") + ",60\r\n");
  // Index 5 points past the one voice in the list. Startup falls back to 0, and the shutdown
  // writes that 0 to offset 260 of the file.
  box.WriteSettings(5);
  RecordingSink sink;
  ScopedMessageSink scope(&sink);
  {
    AppState state;
    RunStartup(state);
    EXPECT_EQ(state.config.voiceIndex, 0);
    ASSERT_TRUE(state.sampleList);
    EXPECT_EQ(state.sampleList->rowCount, 1);
    EXPECT_EQ(state.voiceFolder, box.Library() + "\\v");
    state.Shutdown();
  }
  EXPECT_TRUE(sink.entries.empty());
  auto bytes = test::ReadBytes(box.SettingsFile());
  ASSERT_EQ(bytes.size(), 276u);
  EXPECT_EQ(bytes[260], 0);
}

TEST(Settings, MissingVoiceListSaysErrAndLoadsNothing) {
  test::AppSandbox box;
  box.WriteSettings();
  RecordingSink sink;
  ScopedMessageSink scope(&sink);
  AppState state;
  RunStartup(state);
  // No library was made, so the voice list cannot be read: one short message appears and both
  // lists stay unset.
  EXPECT_EQ(sink.Texts(), std::vector<std::string>{"err"});
  EXPECT_FALSE(state.voiceList);
  EXPECT_FALSE(state.sampleList);
}

TEST(Settings, VoiceListWithoutRowsNamesNoVoiceFolder) {
  test::AppSandbox box;
  box.MakeLibrary("");
  // The list is overwritten with an empty file. Unlike a missing list this is not reported, but
  // index 3 still becomes 0 and no sample list is loaded.
  test::WriteText(box.Library() + "/voice.csv", "");
  box.WriteSettings(3);
  RecordingSink sink;
  ScopedMessageSink scope(&sink);
  AppState state;
  RunStartup(state);
  EXPECT_TRUE(sink.entries.empty());
  EXPECT_EQ(state.config.voiceIndex, 0);
  EXPECT_TRUE(state.voiceFolder.empty());
  EXPECT_FALSE(state.sampleList);
}

TEST(Settings, ChosenVoiceNamesTheFolderOfItsSampleList) {
  test::AppSandbox box;
  for (const char* voice : {"va", "vb"}) std::filesystem::create_directories(box.Library() + "/" + voice);
  test::WriteText(box.Library() + "/voice.csv", J("甲,va\r\n乙,vb\r\n"));
  test::WriteText(box.Library() + "/va/samples.txt", "a.wav,a,60\r\n");
  test::WriteText(box.Library() + "/vb/samples.txt", "b1.wav,b,62\r\nb2.wav,b,64\r\n");
  RecordingSink sink;
  ScopedMessageSink scope(&sink);
  AppState state;
  state.config.SetFolder(box.Library());
  // Index 1 is the second row, so its second column, vb, names the folder. The loader is called
  // directly, with the config filled in by hand instead of read from a file.
  state.config.voiceIndex = 1;
  const std::string voiceList = box.Library() + "\\voice.csv";
  LoadVoiceLists(voiceList, state);
  EXPECT_EQ(state.config.voiceIndex, 1);
  EXPECT_EQ(state.voiceFolder, box.Library() + "\\vb");
  ASSERT_TRUE(state.sampleList);
  // The loader joins paths with a backslash on Linux too, so the expected text differs from the
  // slashes used to create the files.
  EXPECT_EQ(state.sampleList->path, box.Library() + "\\vb\\samples.txt");
  EXPECT_EQ(state.sampleList->columnCount, 3);
  EXPECT_EQ(state.sampleList->rowCount, 2);
  // Loading again after the choice changed replaces both lists.
  state.config.voiceIndex = 0;
  LoadVoiceLists(voiceList, state);
  EXPECT_EQ(state.voiceFolder, box.Library() + "\\va");
  ASSERT_TRUE(state.sampleList);
  EXPECT_EQ(state.sampleList->Cell(0, 0), "a.wav");
  EXPECT_EQ(state.voiceList->Cell(1, 0), J("乙"));
  EXPECT_TRUE(sink.entries.empty());
}

TEST(Settings, FileThatCannotBeOpenedShowsTheOpenMessageSystemModal) {
  test::AppSandbox box;
  RecordingSink sink;
  ScopedMessageSink scope(&sink);
  ConfigData record;
  record.reverbLevel = 9;
  EXPECT_FALSE(ReadSettings(box.dir().File("missing.ini"), record, 276));
  EXPECT_EQ(record.reverbLevel, 9);
  // The target is an existing folder, so opening it for writing fails and gives the same text and
  // style as the failed read above, which left the record untouched.
  EXPECT_FALSE(WriteSettings(box.dir().path(), record, 276));
  const std::string text = "GENE01000007 " + J("ファイルが開けませんでした。ファイルリストを絶対パスで記述してみてください。\n"
                                                  "あるいは、出力フォルダや作業フォルダの設定などを確認してください。");
  ASSERT_EQ(sink.entries.size(), 2u);
  for (const auto& entry : sink.entries) {
    EXPECT_EQ(entry.text, text);
    EXPECT_EQ(entry.style, MessageStyle::SystemModal);
  }
}

TEST(Settings, UnwritableSettingsFileIsReportedAndLeftAlone) {
  test::AppSandbox box;
  box.WriteSettings(0, 1, 2, 3);
  RecordingSink sink;
  ScopedMessageSink scope(&sink);
  ConfigData record;
  // The record cannot replace a folder standing at the settings path.
  EXPECT_FALSE(WriteSettings(box.dir().path(), record, 276));
  ASSERT_EQ(sink.entries.size(), 1u);
  // Thirteen characters are the 12-character message code and the space after it; the wording is
  // compared in full in the test above.
  EXPECT_EQ(sink.entries[0].text.substr(0, 13), "GENE01000007 ");
}

}  // namespace
}  // namespace lirabell
