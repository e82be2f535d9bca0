// Importing voicebanks (voice_import_linux.cpp: what needs Linux's resource
// limits, file modes and links, and the demo song's tool).
#include <gtest/gtest.h>

#include <filesystem>
#include <numbers>
#include <sstream>

#include "import_fixture.h"
#include "platform/files.h"
#include "voiceimport/voice_import.h"

namespace lirabell::voiceimport {
namespace {

namespace fs = std::filesystem;
using test::Bank;
using test::ImportTest;
using test::Pcm16;
using test::Recording;
using test::Snapshot;
using test::J;
using test::OtoLine;
using test::WavForm;

TEST_F(ImportTest, AShiftJisBankWithTwoPitchFolders) {
  Bank bank(temp.File("bank"));
  // A3: 44.1 kHz 16-bit mono; "high": 48 kHz 24-bit stereo, its aliases
  // carrying the prefix.map suffix "_C4".
  const test::Signal a = Recording(test::NoteHz(57), 1.0, 44100, 1);
  const test::Signal ka = Recording(test::NoteHz(57), 1.0, 44100, 2);
  const test::Signal highA = test::Sine(440, 1.0, 48000, 0.5);
  bank.Wav("A3/a.wav", a);
  bank.Wav("A3/ka.wav", ka, {44100, 1, 16, false, true});
  bank.Wav("A3/sa.wav", a);
  bank.Wav("high/a.wav", highA, {48000, 2, 24, false, false});
  bank.Wav("high/ki.wav", test::Tone(test::NoteHz(60), 0.5, 48000), {48000, 2, 24, false, false});
  bank.Oto("A3", {{"a.wav", "あ", 100, -400},
                  {"ka.wav", "- か", 50, -300},
                  {"ka.wav", "か", 80, -300},
                  {"sa.wav", "a さ", 0, 0},
                  {"sa.wav", "ほげ", 0, 0},
                  {"nai.wav", "す", 0, 0}});
  bank.Oto("high", {{"a.wav", "あ_C4", 200, 100}, {"ki.wav", "き_C4", 0, 0}});
  bank.Text("prefix.map", J("C4\t\t_C4\r\nA3\t\t\r\n"));
  bank.Text("character.txt", J("name=テスト:歌手\r\nimage=x.bmp\r\n"));

  const auto oldVoice = Snapshot(library + "/old");
  ImportReport report = Import(bank.dir());
  ASSERT_TRUE(report.imported) << Text(report);
  EXPECT_EQ(report.voiceIndex, 1);
  EXPECT_EQ(report.folderName, "テスト歌手");
  EXPECT_EQ(report.voiceName, "テスト:歌手");
  const std::string voice = library + "/" + report.folderName;
  std::string list = J("既存,old\r\nテスト:歌手,テスト歌手\r\n");
  EXPECT_EQ(test::ReadBytes(library + "/voice.csv"), std::vector<std::uint8_t>(list.begin(), list.end()));
  // One row per kana and pitch, あ first, each kana's rows by rising note.
  std::string rows = J("0001.wav,あ,57\r\n0003.wav,あ,60\r\n0002.wav,か,57\r\n0004.wav,き,60\r\n");
  auto samples = test::ReadBytes(voice + "/samples.txt");
  EXPECT_EQ(std::string(samples.begin(), samples.end()), rows);
  // Beside it, each sample's oto timing (consonant, preutterance, overlap in
  // ms from the sample's start), for natural singing.
  auto timing = test::ReadBytes(voice + "/timing.txt");
  EXPECT_EQ(std::string(timing.begin(), timing.end()),
            "0001.wav,50.000,60.000,20.000\r\n0003.wav,50.000,60.000,20.000\r\n"
            "0002.wav,50.000,60.000,20.000\r\n0004.wav,50.000,60.000,20.000\r\n");

  // 44.1 kHz 16-bit: the exact slice. あ from 100 ms for 400 ms; か (the
  // plain form, not "- か") from 80 ms for 300 ms.
  auto sourceA = Pcm16(a), sourceKa = Pcm16(ka);
  EXPECT_EQ(test::WavSamples(voice + "/0001.wav"),
            std::vector<std::int16_t>(sourceA.begin() + 4410, sourceA.begin() + 4410 + 17640));
  EXPECT_EQ(test::WavSamples(voice + "/0002.wav"),
            std::vector<std::int16_t>(sourceKa.begin() + 3528, sourceKa.begin() + 3528 + 13230));
  // 48 kHz stereo 24-bit: 200 ms to 100 ms before the end, resampled: the
  // same sine from 0.2 s on, 30870 frames.
  auto high = test::WavSamples(voice + "/0003.wav");
  ASSERT_EQ(high.size(), 30870u);
  for (std::size_t n = 0; n < high.size(); n += 97)
    ASSERT_NEAR(high[n] / 32768.0, 0.5 * std::sin(2 * std::numbers::pi * 440 * (0.2 + n / 44100.0)), 0.01) << n;
  auto header = test::ReadBytes(voice + "/0003.wav");
  EXPECT_EQ(std::vector<std::uint8_t>(header.begin() + 20, header.begin() + 36),
            test::FmtBody(1, 44100, 16));

  // "a さ" is a join ("- か" too, beside its sample), not a skipped alias.
  EXPECT_FALSE(Says(report.skippedAliases, "a さ", "VCV"));
  EXPECT_EQ(report.joins, 2);
  EXPECT_TRUE(Says(report.skippedAliases, "ほげ", "maps to no kana"));
  EXPECT_TRUE(Says(report.skippedAliases, "- か", "another sample of か"));
  EXPECT_TRUE(Says(report.refused, "nai.wav", "no such file in the bank"));
  EXPECT_TRUE(report.estimates.empty());
  ASSERT_EQ(report.pitches.size(), 2u);
  EXPECT_EQ(report.pitches[0].label, "folder A3: A3 (57)");
  EXPECT_EQ(report.pitches[0].entries, 2);
  EXPECT_EQ(report.pitches[1].label, "folder high, alias suffix \"_C4\": C4 (60)");
  EXPECT_EQ(report.lackingBasic.size(), 68u);
  EXPECT_EQ(report.lackingYouon.size(), 33u);
  // The existing voice is as it was.
  EXPECT_EQ(Snapshot(library + "/old"), oldVoice);
  EXPECT_TRUE(sink.entries.empty());
}

TEST_F(ImportTest, AUtf8RomajiBankWithoutPitchNamesIsMeasured) {
  Bank bank(temp.File("romaji"));
  for (const char* f : {"ka", "a", "shi", "tsu", "kya", "zz"}) bank.Wav(std::string(f) + ".wav", test::Tone(test::NoteHz(62), 0.6, 44100));
  bank.Wav("mute.wav", test::Signal(44100, 0.0));
  bank.Oto("", {{"ka.wav", "ka", 0, 0},
                {"a.wav", "a", 0, 0},
                {"shi.wav", "- shi", 0, 0},
                {"tsu.wav", "tsu", 0, 0},
                {"kya.wav", "kya", 0, 0},
                {"zz.wav", "zz", 0, 0},
                {"mute.wav", "ne", 0, 0}},
           /*utf8Bom=*/true);
  ImportReport report = Import(bank.dir(), "ローマ字");
  ASSERT_TRUE(report.imported) << Text(report);
  EXPECT_EQ(report.folderName, "romaji");
  EXPECT_EQ(report.voiceName, "ローマ字");
  auto samples = test::ReadBytes(library + "/romaji/samples.txt");
  // The silent ね takes the median of the measured notes.
  EXPECT_EQ(std::string(samples.begin(), samples.end()),
            J("0002.wav,あ,62\r\n0001.wav,か,62\r\n0003.wav,し,62\r\n0004.wav,つ,62\r\n0005.wav,きゃ,62\r\n"
              "0006.wav,ね,62\r\n"));
  EXPECT_TRUE(Says(report.skippedAliases, "zz", "maps to no kana"));
  ASSERT_EQ(report.estimates.size(), 7u);
  EXPECT_NE(report.estimates[0].why.find("か note 62 (D4, 293."), std::string::npos) << report.estimates[0].why;
  EXPECT_NE(report.estimates[0].why.find("confidence 1.00"), std::string::npos);
  EXPECT_TRUE(Says(report.estimates, "mute.wav", "shows no clear pitch"));
  EXPECT_TRUE(Says(report.estimates, "mute.wav", "ね recorded as note 62 (D4)"));
  EXPECT_EQ(report.pitches.at(0).label, "bank folder: notes estimated (D4 (62) x6)");
  const std::string text = Text(report);
  EXPECT_NE(text.find("imported as voice 1 \"ローマ字\" in folder \"romaji\": 6 sample(s)"), std::string::npos);
  EXPECT_NE(text.find("youon the voice lacks (of 33): 32"), std::string::npos);
  EXPECT_NE(text.find("sing with it: lirabell-conv --set-voice 1"), std::string::npos);
}

TEST_F(ImportTest, AHundredThousandLineOtoIniIsCut) {
  Bank bank(temp.File("long"));
  bank.Wav("a.wav", test::Tone(220, 0.3, 44100));
  std::string oto;
  for (int i = 0; i < 100000; ++i) oto += "a.wav=a,0,0,0,0,0\r\n";
  bank.Text("oto.ini", oto);
  ImportReport report = Import(bank.dir());
  ASSERT_TRUE(report.imported);
  EXPECT_EQ(report.rows, 1);
  EXPECT_TRUE(Says(report.otoLines, "", "50000 line(s) after the first 50000 not read"));
  EXPECT_EQ(report.skippedAliases.size(), 49999u);
}

TEST_F(ImportTest, TheVoiceFolderNameIsCutToFitThePathBuffers) {
  Bank bank(temp.File("a-rather-long-voicebank-name-of-forty-bytes"));
  bank.Wav("a.wav", test::Tone(220, 0.3, 44100));
  bank.Oto("", {{"a.wav", "a", 0, 0}});
  // A library whose path leaves 12 bytes for the folder name.
  library = temp.File(std::string(259 - temp.path().size() - 1 - 2 - 11 - 3 - 12, 'L'));
  SetUp();
  ImportReport report = Import(bank.dir());
  ASSERT_TRUE(report.imported) << Text(report);
  EXPECT_EQ(report.folderName, "a-rather-lon");
  EXPECT_EQ((library + "/" + report.folderName + "/samples.txt").size(), 259u - 3);
  library = temp.File(std::string(259 - temp.path().size() - 1 - 2 - 11 - 3, 'M'));
  SetUp();
  EXPECT_NE(Import(bank.dir()).failure.find("too long"), std::string::npos);
}

// What the report prints from a bank's files reaches a terminal: control
// characters (escape sequences, NUL) are shown escaped, and a reason shared
// by thousands of lines is shown a few times, then counted.
TEST_F(ImportTest, TheReportEscapesControlCharactersAndCountsRepeatedLines) {
  Bank bank(temp.File("hostile"));
  bank.Wav("a.wav", test::Tone(220, 0.3, 44100));
  std::string oto = "a.wav=a,0,0,0,0,0\r\n";
  oto += "a.wav=\x1b]0;owned\x07\x1b[2J,0,0,0,0,0\r\n";
  for (int i = 0; i < 3000; ++i) oto += std::string("\0\0\x1b[H garbage\0\r\n", 16);
  bank.Text("oto.ini", oto);
  ImportReport report = Import(bank.dir());
  ASSERT_TRUE(report.imported);
  const std::string text = Text(report);
  for (char c : text) ASSERT_TRUE((static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) || c == '\n') << text;
  EXPECT_NE(text.find("\\x1b]0;owned\\x07\\x1b[2J"), std::string::npos) << text;
  EXPECT_NE(text.find(" more like it: "), std::string::npos) << text;
  EXPECT_LT(text.size(), 10000u) << text.size();
}

TEST(ImportReport, PrintableEscapesControlCharactersOnly) {
  const std::pair<std::string, std::string> cases[] = {
      {"a\x1b[2Jb", "a\\x1b[2Jb"},        {std::string("\0x", 2), "\\x00x"},
      {"tab\there\r\n", "tab\\x09here\\x0d\\x0a"}, {"\x7f", "\\x7f"},
      {"\xc2\x9b" "2J", "\\u009b2J"},      {"かな \xc2\xa0é\\", "かな \xc2\xa0é\\"},
      {"", ""}};
  for (const auto& [in, want] : cases) EXPECT_EQ(Printable(in), want);
}

TEST(SafeFolderName, KeepsWhatAFileNameAndAListCanHold) {
  const std::pair<const char*, const char*> cases[] = {
      {"テスト", "テスト"}, {"a/b\\c:d*e?f\"g<h>i|j,k", "abcdefghijk"}, {" .hidden. ", "hidden"},
      {"..", "voice"}, {"", "voice"}, {"😀", "voice"}, {"表ソ", "表ソ"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(SafeFolderName(in), J(out)) << in;
  EXPECT_EQ(SafeFolderName(std::string(100, 'x')).size(), 48u);
  EXPECT_EQ(SafeFolderName("ああああああああああああああああああああああああああああ").size(), 48u);
}

}  // namespace
}  // namespace lirabell::voiceimport
