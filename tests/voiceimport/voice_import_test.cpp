#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <sstream>

#include "app/cli.h"
#include "bank_fixture.h"
#include "platform/files.h"
#include "platform/messages.h"
#include "voiceimport/voice_import.h"

namespace lirabell::voiceimport {
namespace {

namespace fs = std::filesystem;
using test::Bank;
using test::J;
using test::OtoLine;
using test::WavForm;

// Every file and folder below `dir` with its bytes ("/" for a folder).
std::map<std::string, std::vector<std::uint8_t>> Snapshot(const std::string& dir) {
  std::map<std::string, std::vector<std::uint8_t>> files;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    std::string rel = fs::relative(e.path(), dir).string();
    files[rel] = e.is_directory() ? std::vector<std::uint8_t>{'/'} : test::ReadBytes(e.path().string());
  }
  return files;
}

// A voice library with one voice ("既存" in old/).
class ImportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(library + "/old");
    test::WriteText(library + "/voice.csv", J("既存,old\r\n"));
    test::WriteText(library + "/old/samples.txt", J("a.wav,あ,60\r\n"));
    test::WriteBytes(library + "/old/a.wav", test::MakeWav({1, 2, 3}));
  }

  ImportReport Import(const std::string& bank, const std::string& name = "") {
    ImportRequest request;
    request.bankFolder = *PathFromUtf8(bank);
    request.libraryFolder = *PathFromUtf8(library);
    request.displayName = *PathFromUtf8(name);
    return ImportVoicebank(request);
  }
  static std::string Text(const ImportReport& report) {
    std::ostringstream out;
    PrintReport(report, out);
    return out.str();
  }
  static bool Says(const std::vector<ReportLine>& lines, const std::string& what, const std::string& whyPart) {
    for (const ReportLine& l : lines)
      if (l.what == what && l.why.find(whyPart) != std::string::npos) return true;
    return false;
  }

  test::TempDir temp;
  std::string library = temp.File("library");
  RecordingSink sink;
  ScopedMessageSink scoped{&sink};
};

// A recording no two slices of which look alike: a tone with noise.
test::Signal Recording(double hz, double seconds, int rate, unsigned seed) {
  test::Signal s = test::Tone(hz, seconds, rate, 0.4);
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> noise(-0.05, 0.05);
  for (double& x : s) x += noise(random);
  return s;
}

std::vector<std::int16_t> Pcm16(const test::Signal& s) {
  std::vector<std::int16_t> out;
  for (double v : s) out.push_back(static_cast<std::int16_t>(std::llround(v * 32767)));
  return out;
}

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
    ASSERT_NEAR(high[n] / 32768.0, 0.5 * std::sin(2 * M_PI * 440 * (0.2 + n / 44100.0)), 0.01) << n;
  auto header = test::ReadBytes(voice + "/0003.wav");
  EXPECT_EQ(std::vector<std::uint8_t>(header.begin() + 20, header.begin() + 36),
            test::FmtBody(1, 44100, 16));

  EXPECT_TRUE(Says(report.skippedAliases, "a さ", "VCV"));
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

TEST_F(ImportTest, AFailedImportLeavesTheLibraryAsItWas) {
  Bank good(temp.File("good"));
  good.Wav("a.wav", test::Tone(220, 0.3, 44100));
  good.Wav("i.wav", test::Tone(220, 0.3, 44100));
  good.Wav("u.wav", test::Tone(220, 3.0, 44100));  // 264,644 bytes as a sample
  good.Oto("", {{"a.wav", "a", 0, 0}, {"i.wav", "i", 0, 0}, {"u.wav", "u", 0, 0}});
  Bank empty(temp.File("empty"));
  const auto before = Snapshot(library);

  struct Case {
    const char* name;
    std::function<ImportReport()> run;
    const char* failure;
  };
  const Case cases[] = {
      {"no such bank", [&] { return Import(temp.File("nowhere")); }, "the voicebank cannot be used: it is not a folder"},
      {"a bank without oto.ini", [&] { return Import(empty.dir()); }, "it has no oto.ini"},
      {"the disk full half-way",
       [&] {
         // Files beyond 100,000 bytes cannot be written: the third sample fails.
         struct rlimit old;
         getrlimit(RLIMIT_FSIZE, &old);
         struct rlimit small = old;
         small.rlim_cur = 100000;
         auto previous = std::signal(SIGXFSZ, SIG_IGN);
         setrlimit(RLIMIT_FSIZE, &small);
         ImportReport r = Import(good.dir());
         setrlimit(RLIMIT_FSIZE, &old);
         std::signal(SIGXFSZ, previous);
         return r;
       },
       "0003.wav failed"},
      {"a voice list the reader stops in",
       [&] {
         test::WriteText(library + "/voice.csv", J("既存,old\r\n\"open quote"));
         ImportReport r = Import(good.dir());
         test::WriteText(library + "/voice.csv", J("既存,old\r\n"));
         return r;
       },
       "does not read back with the new row"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ImportReport r = c.run();
    EXPECT_FALSE(r.imported);
    EXPECT_NE(r.failure.find(c.failure), std::string::npos) << r.failure;
    EXPECT_EQ(Snapshot(library), before);
    EXPECT_NE(Text(r).find("nothing imported: "), std::string::npos);
  }

  // A library that is no folder, and (when not running as root, who may
  // write anywhere) one that cannot be written.
  test::WriteText(temp.File("file"), "x");
  ImportRequest request{*PathFromUtf8(good.dir()), *PathFromUtf8(temp.File("file")), ""};
  EXPECT_FALSE(ImportVoicebank(request).imported);
  if (geteuid() != 0) {
    fs::permissions(library, fs::perms::owner_read | fs::perms::owner_exec);
    ImportReport r = Import(good.dir());
    fs::permissions(library, fs::perms::owner_all);
    EXPECT_FALSE(r.imported);
    EXPECT_EQ(Snapshot(library), before);
  }
}

TEST_F(ImportTest, AHostileBankGetsALineForEachProblemAndReadsNothingOutside) {
  Bank bank(temp.File("hostile"));
  test::WriteText(temp.File("secret.wav"), "not for the bank");
  fs::create_directories(temp.File("outside"));
  Bank outside(temp.File("outside"));
  outside.Wav("o.wav", test::Tone(220, 0.3, 44100));
  outside.Oto("", {{"o.wav", "o", 0, 0}});
  bank.Wav("a.wav", test::Tone(220, 0.5, 44100));
  fs::create_symlink(temp.File("secret.wav"), bank.Path("link.wav"));
  fs::create_directory_symlink(temp.File("outside"), bank.Path("away"));
  // A WAV whose data chunk says more than it holds, and one that is cut short.
  auto lying = test::WavBuilder().Fmt(1, 44100, 16).ChunkWithSize("data", 0x7FFFFFF0, test::Pcm16Bytes(Pcm16(test::Tone(220, 0.3, 44100)))).Build();
  test::WriteBytes(bank.Path("lying.wav"), lying);
  test::WriteBytes(bank.Path("cut.wav"), test::WavBuilder().Fmt(1, 44100, 16).Build());
  std::string oto = J("a.wav=あ,0,0,0,0,0\r\n") +                    // 1 good
                    "a.wav=i," + std::string(100000, '1') + "\r\n" +  // 2 a 100 KB line
                    "a.wav=u,900,0,0,0,0\r\n"                          // 3 offset past the end
                    "a.wav=e,1e300,0,0,0,0\r\n"                        // 4 absurd
                    "a.wav=o,-20,0,0,0,0\r\n"                          // 5 negative
                    "../secret.wav=ka,0,0,0,0,0\r\n"                   // 6 climbs out
                    "/etc/passwd=ki,0,0,0,0,0\r\n"                     // 7 absolute
                    "link.wav=ku,0,0,0,0,0\r\n"                        // 8 a link out
                    "\x83\xFF\xFF.wav=ke,0,0,0,0,0\r\n"                // 9 invalid Shift-JIS
                    "lying.wav=ko,0,0,0,0,0\r\n"                       // 10 read with a warning
                    "cut.wav=sa,0,0,0,0,0\r\n"                         // 11 no data
                    "a.wav=shi,0,0,-1e5,0,0\r\n"                       // 12 cutoff past the end: to the end
                    "away/o.wav=su,0,0,0,0,0\r\n";                     // 13 through the link out
  bank.Text("oto.ini", oto);
  const auto outsideBefore = Snapshot(temp.File("outside"));

  ImportReport report = Import(bank.dir());
  ASSERT_TRUE(report.imported) << Text(report);
  EXPECT_EQ(report.rows, 3);  // あ, こ, し
  const std::string text = Text(report);
  for (const char* expected : {
           "oto.ini line 2: the line is longer than 4096 bytes",
           "oto.ini line 3 \"a.wav\": the offset 900.0 ms is past the end of the file (500.0 ms)",
           "oto.ini line 4: the offset 1e300 is beyond 600000 ms",
           "oto.ini line 5: the offset -20.0 ms is negative",
           "oto.ini line 6 \"../secret.wav\": the path climbs out with \"..\"",
           "oto.ini line 7 \"/etc/passwd\": an absolute path",
           "oto.ini line 8 \"link.wav\": it leads outside the bank folder",
           "oto.ini line 9: the line is neither valid Shift-JIS nor UTF-8",
           "oto.ini line 10 \"lying.wav\": its data chunk says 2147483632 bytes, the file holds 26460; read 26460",
           "oto.ini line 11 \"cut.wav\": refused: it has no data chunk",
           "oto.ini line 13 \"away/o.wav\": it leads outside the bank folder",
           "note: away: a symbolic link out of the bank folder; not read",
       }) {
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
  }
  EXPECT_EQ(Snapshot(temp.File("outside")), outsideBefore);
  // Only the new folder and voice.csv are new in the library.
  auto after = Snapshot(library);
  for (const auto& [path, bytes] : after) {
    if (path == "voice.csv" || path.rfind("old", 0) == 0) continue;
    EXPECT_EQ(path.rfind("hostile", 0), 0u) << path;
  }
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

TEST(SafeFolderName, KeepsWhatAFileNameAndAListCanHold) {
  const std::pair<const char*, const char*> cases[] = {
      {"テスト", "テスト"}, {"a/b\\c:d*e?f\"g<h>i|j,k", "abcdefghijk"}, {" .hidden. ", "hidden"},
      {"..", "voice"}, {"", "voice"}, {"😀", "voice"}, {"表ソ", "表ソ"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(SafeFolderName(in), J(out)) << in;
  EXPECT_EQ(SafeFolderName(std::string(100, 'x')).size(), 48u);
  EXPECT_EQ(SafeFolderName("ああああああああああああああああああああああああああああ").size(), 48u);
}

// The command line: a romaji bank of the 71 basic kana, imported, chosen and
// singing the demo song.
struct CliRun {
  int status;
  std::string out, err;
};
CliRun Cli(const std::vector<std::string>& args) {
  std::ostringstream out;
  testing::internal::CaptureStderr();
  CommandResult r = RunCommandLine(args, out);
  return {r.exitStatus, out.str(), testing::internal::GetCapturedStderr()};
}

TEST(ImportCommand, ARomajiBankOfTheBasicKanaSingsTheDemoSong) {
  test::TempDir temp;
  const char* saved = std::getenv("XDG_CONFIG_HOME");
  std::string savedXdg = saved ? saved : "";
  setenv("XDG_CONFIG_HOME", temp.File("config").c_str(), 1);
  const std::string library = temp.File("library");
  fs::create_directories(library);

  const char* romaji[] = {
      "a",  "i",  "u",  "e",  "o",  "ka", "ki", "ku", "ke", "ko", "sa", "shi", "su", "se", "so", "ta", "chi", "tsu",
      "te", "to", "na", "ni", "nu", "ne", "no", "ha", "hi", "fu", "he", "ho", "ma", "mi",  "mu", "me", "mo", "ya",
      "yu", "yo", "ra", "ri", "ru", "re", "ro", "wa", "wo", "n",  "ga", "gi", "gu", "ge",  "go", "za", "ji", "zu",
      "ze", "zo", "da", "di", "du", "de", "do", "ba", "bi", "bu", "be", "bo", "pa", "pi",  "pu", "pe", "po"};
  Bank bank(temp.File("kana71"));
  std::vector<OtoLine> oto;
  for (const char* r : romaji) {
    bank.Wav(std::string(r) + ".wav", test::Tone(test::NoteHz(64), 0.5, 44100));
    oto.push_back({std::string(r) + ".wav", r, 20, -400});
  }
  bank.Oto("", oto);
  bank.Text("character.txt", "name=Kana 71\r\n");

  ASSERT_EQ(Cli({"--set-folder", library}).status, 0);
  CliRun imported = Cli({"--import-voice", bank.dir(), "--name", "かな71"});
  ASSERT_EQ(imported.status, 0) << imported.out << imported.err;
  EXPECT_NE(imported.out.find("basic kana the voice lacks (of 71): 0\n"), std::string::npos) << imported.out;
  EXPECT_NE(imported.out.find("imported as voice 0 \"かな71\" in folder \"Kana 71\": 71 sample(s)"),
            std::string::npos);
  CliRun shown = Cli({"--show-settings"});
  EXPECT_NE(shown.out.find(" * 0  かな71  (Kana 71)"), std::string::npos) << shown.out;
  ASSERT_EQ(Cli({"--set-voice", "0"}).status, 0);
  EXPECT_EQ(Cli({"--import-voice"}).status, kExitUsage);
  EXPECT_EQ(Cli({"--import-voice", bank.dir(), "--bogus"}).status, kExitUsage);
  EXPECT_EQ(Cli({"--import-voice", temp.File("nowhere")}).status, kExitNotWritten);

  // The demo song, made from its score, sung from the demo folder (its
  // dictionaries).
  const std::string song = temp.File("song.mid");
  const std::string make = std::string(LIRABELL_MAKE_DEMO_SONG) + " " LIRABELL_SOURCE_DIR "/demo/song.txt " + song;
  ASSERT_EQ(std::system(make.c_str()), 0);
  const fs::path cwd = fs::current_path();
  fs::current_path(LIRABELL_SOURCE_DIR "/demo");
  CliRun plan = Cli({"--plan", song});
  CliRun sung = Cli({song, temp.File("out.wav")});
  fs::current_path(cwd);
  ASSERT_EQ(plan.status, 0) << plan.err;
  // Every note sings a sample of the imported voice, of its own syllable.
  std::istringstream lines(plan.out);
  int notes = 0;
  for (std::string line; std::getline(lines, line); ++notes) {
    std::vector<std::string> f;
    std::istringstream cells(line);
    for (std::string cell; std::getline(cells, cell, '\t');) f.push_back(cell);
    ASSERT_EQ(f.size(), 8u) << line;
    EXPECT_EQ(f[6].size(), 8u) << line;  // "0001.wav"
    EXPECT_EQ(f[7], "64") << line;
  }
  EXPECT_GT(notes, 40);
  ASSERT_EQ(sung.status, 0) << sung.err;
  EXPECT_NE(sung.out.find("notes sung: "), std::string::npos);
  EXPECT_EQ(sung.out.find("no sample for"), std::string::npos) << sung.out;
  auto wav = test::WavSamples(temp.File("out.wav"));
  long long energy = 0;
  for (std::int16_t s : wav) energy += std::abs(s);
  EXPECT_GT(energy / static_cast<long long>(wav.size() + 1), 100);

  if (saved) setenv("XDG_CONFIG_HOME", savedXdg.c_str(), 1);
  else unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
}  // namespace lirabell::voiceimport
