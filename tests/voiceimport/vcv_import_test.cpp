// VCV banks: the joins ("a か") and breaths kept beside the samples, oto.ini
// files in the encodings of Japanese, Chinese and Korean systems, and what
// the report calls each kind of alias.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "import_fixture.h"
#include "voiceimport/alias_kana.h"
#include "voiceimport/voice_import.h"

namespace lirabell::voiceimport {
namespace {

using test::Bank;
using test::ImportTest;
using test::J;
using test::Pcm16;
using test::Recording;

std::string FileText(const std::string& path) {
  auto bytes = test::ReadBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

TEST(AliasToKana, VcvAndVcAliases) {
  struct Case {
    const char* alias;
    AliasKind kind;
    const char* previous;
    const char* kana;
    bool anotherTake;
  };
  const Case cases[] = {
      {"a か", AliasKind::Vcv, "a", "か", false},    {"a ka", AliasKind::Vcv, "a", "か", false},
      {"n　か", AliasKind::Vcv, "n", "か", false},   {"o キャ2", AliasKind::Vcv, "o", "きゃ", true},
      {"a tya", AliasKind::Vcv, "a", "ちゃ", false}, {"ん さ", AliasKind::Vcv, "n", "さ", false},
      {"E  shi", AliasKind::Vcv, "e", "し", false},
      {"a k", AliasKind::Vc, "", "", false},         {"ak", AliasKind::Vc, "", "", false},
      {"o ts", AliasKind::Vc, "", "", false},        {"ang", AliasKind::Vc, "", "", false},
      {"a ほげ", AliasKind::Unmapped, "", "", false}, {"ka ka", AliasKind::Unmapped, "", "", false},
      {"- a か", AliasKind::Unmapped, "", "", false}, {"a -", AliasKind::Unmapped, "", "", false},
  };
  for (const Case& c : cases) {
    AliasReading r = AliasToKana(c.alias, {});
    EXPECT_EQ(r.kind, c.kind) << c.alias;
    EXPECT_EQ(r.previous, c.previous) << c.alias;
    EXPECT_EQ(r.kana, c.kana) << c.alias;
    EXPECT_EQ(r.anotherTake, c.anotherTake) << c.alias;
  }
}

TEST(IsBreathName, BreathsByTheirNames) {
  const std::pair<const char*, bool> cases[] = {
      {"息", true},   {"息1", true},      {"breath", true}, {"Breathe-in", true}, {"br1", true},
      {"brlo1囁", true}, {"brsh4", true}, {"bra", false},   {"ka", false},        {"息子", true},
      {"あ", false},
  };
  for (const auto& [name, breath] : cases) EXPECT_EQ(IsBreathName(name), breath) << name;
}

// A bank of two recordings sung legato, "_ああか.wav" and "_かか.wav", with
// its word-initial entries, joins, a VC alias and breaths of every form.
TEST_F(ImportTest, AVcvBankKeepsItsJoinsAndBreaths) {
  Bank bank(temp.File("vcv"));
  const test::Signal aaka = Recording(test::NoteHz(64), 2.0, 44100, 3);
  const test::Signal kaka = Recording(test::NoteHz(64), 1.5, 44100, 4);
  bank.Wav("_ああか.wav", aaka);
  bank.Wav("_かか.wav", kaka);
  bank.Wav("息1.wav", test::Signal(22050, 0.01));
  bank.Wav("breathe-in.wav", test::Signal(4410, 0.02));
  bank.Wav("breaths/in.wav", test::Signal(8820, 0.03));
  bank.Oto("", {{"_ああか.wav", "- あ", 100, -400},
                {"_ああか.wav", "a あ", 500, -400},
                {"_ああか.wav", "a か", 1000, -500},
                {"_かか.wav", "- か", 200, -300},
                {"_かか.wav", "a か2", 600, -400},
                {"_かか.wav", "a k", 600, -100},
                {"息1.wav", "息1", 0, 0}});
  ImportReport report = Import(bank.dir());
  ASSERT_TRUE(report.imported) << Text(report);
  const std::string voice = library + "/" + report.folderName;

  // samples.txt as a bank of its "- CV" rows alone would give.
  EXPECT_EQ(FileText(voice + "/samples.txt"), J("0001.wav,あ,64\r\n0002.wav,か,64\r\n"));
  // Joins in the order of the bank's files: a "- CV" row names its sample,
  // a "V CV" row its own cut; times from the cut's start.
  EXPECT_EQ(FileText(voice + "/joins.txt"),
            "-,あ,0001.wav,0.000,50.000,-400.000,60.000,20.000,64\r\n"
            "a,あ,j0001.wav,0.000,50.000,-400.000,60.000,20.000,64\r\n"
            "a,か,j0002.wav,0.000,50.000,-500.000,60.000,20.000,64\r\n"
            "-,か,0002.wav,0.000,50.000,-300.000,60.000,20.000,64\r\n"
            "a,か,j0003.wav,0.000,50.000,-400.000,60.000,20.000,64\r\n");
  const auto source = Pcm16(aaka);
  EXPECT_EQ(test::WavSamples(voice + "/j0002.wav"),
            std::vector<std::int16_t>(source.begin() + 44100, source.begin() + 44100 + 22050));
  const auto source2 = Pcm16(kaka);
  EXPECT_EQ(test::WavSamples(voice + "/j0003.wav"),
            std::vector<std::int16_t>(source2.begin() + 26460, source2.begin() + 26460 + 17640));
  // Breaths: the oto.ini entry, then the files of the bank folder and of
  // breaths/.
  EXPECT_EQ(FileText(voice + "/breaths.txt"), "b0001.wav,0.500\r\nb0002.wav,0.100\r\nb0003.wav,0.200\r\n");
  EXPECT_EQ(test::WavSamples(voice + "/b0003.wav").size(), 8820u);

  ASSERT_EQ(report.kinds.size(), 4u) << Text(report);
  const std::string text = Text(report);
  for (const char* expected : {
           "  CV (one syllable: \"か\", \"- か\", \"ka\"): 2, 2 kept as samples (one per kana and pitch); 2 \"- CV\" "
           "also kept as joins after a rest\n",
           "  VCV (a vowel, then a syllable: \"a か\", \"a tya\"): 3, 3 kept as joins (joins.txt)\n",
           "  VC (a vowel into a consonant, of a CVVC bank: \"a k\", \"ak\"): 1, none kept",
           "  breath (\"息1\", \"breath\", \"br1\"): 3, 3 kept as breaths (breaths.txt)\n",
           "joins: 5 (joins.txt)\n",
           "  oto.ini line 7 \"息1 (息1.wav)\": as b0001.wav, 0.500 s\n",
           "  breaths/in.wav \"breaths/in.wav\": as b0003.wav, 0.200 s\n",
           "oto.ini line 6 \"a k\": a VC alias",
       }) {
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
  }
  EXPECT_EQ(text.find("a か\": a VCV alias"), std::string::npos) << text;
}

// A CV bank gets no joins file: its voice folder is as before.
TEST_F(ImportTest, ACvBankGetsNoJoins) {
  Bank bank(temp.File("cv"));
  bank.Wav("ka.wav", Recording(test::NoteHz(60), 0.5, 44100, 5));
  bank.Oto("", {{"ka.wav", "- か", 0, 0}});
  ImportReport report = Import(bank.dir());
  ASSERT_TRUE(report.imported) << Text(report);
  const std::string voice = library + "/" + report.folderName;
  EXPECT_FALSE(test::Exists(voice + "/joins.txt"));
  EXPECT_FALSE(test::Exists(voice + "/breaths.txt"));
  EXPECT_EQ(report.joins, 0);
}

// One oto.ini in each encoding, its bytes spelled out: the encoding that
// reads every line and names files the folder has wins.
TEST_F(ImportTest, AnOtoIniInEachEncoding) {
  struct Case {
    const char* name;
    std::string file;   // the recording's name, UTF-8
    std::string oto;    // the bytes of oto.ini
    const char* note;   // what the report notes, "" for nothing
  };
  const Case cases[] = {
      {"Shift-JIS", "歌.wav", "\x89\xcc.wav=- \x82\xa9,0,50,0,60,20\r\n", ""},
      {"UTF-8", "歌.wav", "歌.wav=- か,0,50,0,60,20\r\n", ""},
      {"UTF-8 with a mark", "歌.wav", "\xEF\xBB\xBF歌.wav=- か,0,50,0,60,20\r\n", ""},
      {"GBK", "歌.wav", "\xb8\xe8.wav=- \xa4\xab,0,50,0,60,20\r\n", "oto.ini: read as GBK"},
      // Big5 has no kana: the file name alone tells.
      {"Big5", "歌.wav", "\xba\x71.wav=- ka,0,50,0,60,20\r\n", "oto.ini: read as Big5"},
      {"EUC-KR", "歌.wav", "\xca\xb0.wav=- \xaa\xab,0,50,0,60,20\r\n", "oto.ini: read as EUC-KR"},
  };
  int n = 0;
  for (const Case& c : cases) {
    Bank bank(temp.File("enc" + std::to_string(++n)));
    bank.Wav(c.file, Recording(test::NoteHz(60), 0.5, 44100, 6));
    bank.Text("oto.ini", c.oto);
    ImportReport report = Import(bank.dir());
    ASSERT_TRUE(report.imported) << c.name << "\n" << Text(report);
    EXPECT_EQ(FileText(library + "/" + report.folderName + "/samples.txt"), J("0001.wav,か,60\r\n")) << c.name;
    EXPECT_TRUE(report.otoLines.empty()) << c.name << "\n" << Text(report);
    const std::string text = Text(report);
    if (*c.note) EXPECT_NE(text.find(std::string("note: ") + c.note + "\n"), std::string::npos) << c.name << text;
    else EXPECT_EQ(text.find("read as"), std::string::npos) << c.name << text;
  }
}

// A GBK file with a line that no encoding reads: the lines that read are
// read as GBK, and the report names the problem and the iconv command.
TEST_F(ImportTest, AnOtoIniInNoOneEncodingNamesTheIconvCommand) {
  Bank bank(temp.File("broken"));
  bank.Wav("歌.wav", Recording(test::NoteHz(60), 0.5, 44100, 7));
  bank.Text("oto.ini", "\xb8\xe8.wav=- \xa4\xab,0,50,0,60,20\r\nx\x83\xff\xff.wav=ke,0,0,0,0,0\r\n");
  ImportReport report = Import(bank.dir());
  ASSERT_TRUE(report.imported) << Text(report);
  EXPECT_EQ(FileText(library + "/" + report.folderName + "/samples.txt"), J("0001.wav,か,60\r\n"));
  const std::string text = Text(report);
  EXPECT_NE(text.find("oto.ini line 2: the line is neither valid Shift-JIS nor UTF-8"), std::string::npos) << text;
  EXPECT_NE(text.find("most lines read as GBK"), std::string::npos) << text;
  EXPECT_NE(text.find("iconv -f GBK -t UTF-8 oto.ini > oto.utf8.ini"), std::string::npos) << text;
}

}  // namespace
}  // namespace lirabell::voiceimport
