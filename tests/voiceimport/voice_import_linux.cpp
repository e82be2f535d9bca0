// Importing voicebanks where it needs Linux: a file-size limit half-way, a
// library without write permission, symbolic links leading out of the bank,
// and the demo song made by its tool and sung with the imported voice.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <sstream>

#include "app/cli.h"
#include "import_fixture.h"
#include "platform/files.h"
#include "platform/messages.h"
#include "platform/signals.h"
#include "voiceimport/voice_import.h"

namespace lirabell::voiceimport {
namespace {

namespace fs = std::filesystem;
using test::Bank;
using test::ImportTest;
using test::J;
using test::OtoLine;
using test::Pcm16;
using test::Snapshot;
using test::WavForm;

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

// TERM, INT or HUP while the samples are written: the import ends as the
// signal would end it, and the library is as it was (no half-made folder).
// The import runs in a child; the signal comes once its first sample is in.
TEST_F(ImportTest, AnInterruptedImportLeavesNoHalfMadeVoice) {
  Bank bank(temp.File("big"));
  const std::vector<std::string> kana = {"あ", "い", "う", "え", "お", "か", "き", "く", "け", "こ",
                                         "さ", "し", "す", "せ", "そ", "た", "ち", "つ", "て", "と",
                                         "な", "に", "ぬ", "ね", "の", "は", "ひ", "ふ", "へ", "ほ"};
  std::vector<OtoLine> lines;
  for (std::size_t i = 0; i < kana.size(); ++i) {
    const std::string file = "s" + std::to_string(i) + ".wav";
    bank.Wav(file, test::Tone(220, 2.0, 48000));
    lines.push_back({file, kana[i], 0, 0});
  }
  bank.Oto("", lines);
  const auto before = Snapshot(library);
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal);
    const pid_t child = ::fork();
    if (child == 0) {
      InstallSignalHandlers();
      Import(bank.dir());
      ::_exit(0);
    }
    // Waits (up to 60 s) for a sample in a new folder of the library.
    bool started = false;
    for (int waited = 0; waited < 60000 && !started; ++waited) {
      // The import makes and renames folders while this looks: nothing here
      // may throw when an entry is gone by the time it is read.
      std::error_code error;
      for (fs::recursive_directory_iterator it(library, error), end; !error && it != end;
           it.increment(error)) {
        const std::string rel = it->path().lexically_relative(library).string();
        if (rel.rfind("old", 0) != 0 && it->path().extension() == ".wav") started = true;
      }
      if (!started) ::usleep(1000);
    }
    ::kill(child, signal);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(started);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
    EXPECT_EQ(Snapshot(library), before);
  }
}

TEST_F(ImportTest, ImportsIntoOneLibraryAtOnceAllSucceed) {
  // Four processes let go at the same moment (a pipe closed), each importing
  // a bank of the same name; round after round, every voice is added, each
  // in a folder of its own and a row of the list, and no lock is left.
  constexpr int kImports = 4;
  Bank bank(temp.File("bank"));
  bank.Wav("a.wav", test::Tone(220, 0.3, 44100));
  bank.Oto("", {{"a.wav", "a", 0, 0}});
  for (int round = 0; round < 10; ++round) {
    SCOPED_TRACE(round);
    fs::remove_all(library);
    SetUp();
    int start[2];
    ASSERT_EQ(::pipe(start), 0);
    std::vector<pid_t> children;
    for (int k = 0; k < kImports; ++k) {
      const pid_t child = ::fork();
      if (child == 0) {
        ::close(start[1]);
        char byte;
        while (::read(start[0], &byte, 1) > 0) {
        }
        ::_exit(Import(bank.dir()).imported ? 0 : 1);
      }
      children.push_back(child);
    }
    ::close(start[0]);
    ::close(start[1]);
    for (pid_t child : children) {
      int status = 0;
      ASSERT_EQ(::waitpid(child, &status, 0), child);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    const auto list = test::ReadBytes(library + "/voice.csv");
    std::multiset<std::string> rows;
    std::istringstream lines(std::string(list.begin(), list.end()));
    for (std::string line; std::getline(lines, line);) rows.insert(line);
    std::multiset<std::string> expected = {J("既存,old\r")};
    for (int k = 1; k <= kImports; ++k) {
      const std::string folder = k == 1 ? "bank" : "bank_" + std::to_string(k);
      expected.insert("bank," + folder + "\r");
      EXPECT_TRUE(fs::exists(library + "/" + folder + "/samples.txt")) << folder;
    }
    EXPECT_EQ(rows, expected);
    EXPECT_FALSE(fs::exists(library + "/.lirabell-lock"));
  }
}

TEST_F(ImportTest, WhyNothingWasImportedGoesToStandardError) {
  // A bank that is not there, and a library whose folders of the bank's
  // name run to "_99": the reason is a message (standard error), and the
  // report on standard output does not repeat it.
  Bank bank(temp.File("full"));
  bank.Wav("a.wav", test::Tone(220, 0.3, 44100));
  bank.Oto("", {{"a.wav", "a", 0, 0}});
  for (int n = 1; n < 100; ++n) fs::create_directory(library + "/full" + (n == 1 ? "" : "_" + std::to_string(n)));
  const struct {
    std::string bank;
    std::string says;
  } cases[] = {
      {temp.File("nowhere"), "lirabell-conv: nothing imported: the voicebank cannot be used"},
      {bank.dir(), "lirabell-conv: nothing imported: there are already folders \"full\" to \"full_99\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bank);
    std::ostringstream out;
    sink.entries.clear();
    ImportRequest request{*PathFromUtf8(c.bank), *PathFromUtf8(library), ""};
    EXPECT_EQ(RunVoiceImport(request, out), 1);
    ASSERT_EQ(sink.Utf8Texts().size(), 1u);
    EXPECT_EQ(sink.Utf8Texts()[0].rfind(c.says, 0), 0u) << sink.Utf8Texts()[0];
    EXPECT_EQ(out.str().find("nothing imported"), std::string::npos) << out.str();
  }
}

}  // namespace
}  // namespace lirabell::voiceimport
