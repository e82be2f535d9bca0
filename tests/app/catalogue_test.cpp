// Converting a catalogue with --out-dir: each song in a child process, as a
// single-song run would convert it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sstream>

#include "app/cli.h"
#include "app_fixture.h"
#include "cli_run.h"
#include "support/song_builder.h"
#include "support/wav_fixture.h"

namespace lirabell {
namespace {

using test::J;
using test::TrackBuilder;

using test::Cli;
using test::CliRun;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The lines of `text` that start with `prefix`.
std::vector<std::string> LinesOf(const std::string& text, const std::string& prefix) {
  std::vector<std::string> found;
  for (const auto& line : Lines(text))
    if (line.rfind(prefix, 0) == 0) found.push_back(line);
  return found;
}

class Catalogue : public testing::Test {
 protected:
  void SetUp() override {
    test::WriteText(box_.Work() + "/kanji.csv", "");
    test::WriteText(box_.Work() + "/english.csv", "");
    box_.MakeLibrary("ka.wav," + J("か") + ",60\r\n");
    std::vector<std::int16_t> tone(22050);
    for (std::size_t i = 0; i < tone.size(); ++i) tone[i] = static_cast<std::int16_t>((i * 37) % 2000 - 1000);
    test::WriteBytes(box_.VoiceFolder() + "/ka.wav", test::MakeWav(tone, 1, 44100));
    box_.WriteSettings(0, 10, 50, 2);  // with the echo
    out_ = box_.dir().File("out");
    ::mkdir(out_.c_str(), 0700);
  }

  // A song of `notes` notes singing か.
  std::string Song(const std::string& name, int notes) {
    TrackBuilder melody;
    TrackBuilder lyrics;
    for (int i = 0; i < notes; ++i) {
      melody.NoteOn(0, 0, 60 + i, 100).NoteOff(480, 0, 60 + i);
      lyrics.Lyric(i == 0 ? 0 : 480, J("か"));
    }
    melody.EndOfTrack(0);
    lyrics.EndOfTrack(480);
    const std::string path = box_.Work() + "/" + name;
    test::WriteSong(path, test::MakeSongFile(melody.bytes(), test::MinimalXfih(), lyrics.bytes()));
    return path;
  }

  std::string Out(const std::string& name) const { return out_ + "/" + name; }

  test::AppSandbox box_;
  std::string out_;
};

TEST_F(Catalogue, WritesEachSongAsASingleRunWould) {
  const std::string a = Song("a.mid", 3);
  const std::string b = Song("b.song.mid", 5);
  const std::string c = Song("c", 2);
  CliRun alone = Cli({"--quiet", b, box_.dir().File("alone.wav")});
  ASSERT_EQ(alone.status, 0) << alone.err;

  for (const char* jobs : {"1", "3"}) {
    SCOPED_TRACE(jobs);
    for (const char* name : {"a.wav", "b.song.wav", "c.wav"}) ::unlink(Out(name).c_str());
    CliRun r = Cli({"--jobs", jobs, "--out-dir", out_ + "/", a, b, c});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(test::ReadBytes(Out("b.song.wav")), test::ReadBytes(box_.dir().File("alone.wav")));
    EXPECT_TRUE(test::Exists(Out("a.wav")));
    EXPECT_TRUE(test::Exists(Out("c.wav")));
    // 3 + 5 + 2 notes of 0.5 s, each song one echo delay (0.1 s) longer.
    const auto lines = Lines(r.out);
    ASSERT_EQ(lines.size(), 4u) << r.out;
    EXPECT_EQ(lines[0], "written: 3 of 3 song(s), into " + out_);
    EXPECT_EQ(lines[1], "failed: 0");
    EXPECT_EQ(lines[2], "audio: 5.30 s");
    EXPECT_EQ(lines[3].rfind("wall time: ", 0), 0u);
  }

  // The plans: what --plan prints, one file per song.
  CliRun plans = Cli({"--plan", "--quiet", "--out-dir", out_, a, b});
  EXPECT_EQ(plans.status, 0) << plans.err;
  EXPECT_EQ(plans.out, "");
  CliRun planAlone = Cli({"--plan", b});
  const std::string planFile = Out("b.song.plan");
  auto bytes = test::ReadBytes(planFile);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), planAlone.out);
}

TEST_F(Catalogue, ABadSongStopsNoOtherAndIsReportedOnceUnderItsName) {
  const std::string good1 = Song("good1.mid", 2);
  const std::string good2 = Song("good2.mid", 2);
  const std::string bad = box_.Work() + "/bad.mid";
  test::WriteText(bad, "not a song at all");
  CliRun single = Cli({"--quiet", bad, box_.dir().File("bad.wav")});
  ASSERT_EQ(single.status, kExitNotWritten);
  ASSERT_FALSE(single.err.empty());

  CliRun r = Cli({"--jobs", "2", "--out-dir", out_, good1, bad, good2});
  EXPECT_EQ(r.status, kExitNotWritten);
  EXPECT_TRUE(test::Exists(Out("good1.wav")));
  EXPECT_TRUE(test::Exists(Out("good2.wav")));
  EXPECT_FALSE(test::Exists(Out("bad.wav")));
  // Its messages, each line with the song in front, and nothing else.
  std::vector<std::string> expected;
  for (const auto& line : Lines(single.err)) expected.push_back(bad + ": " + line);
  EXPECT_EQ(Lines(r.err), expected);
  EXPECT_EQ(Lines(r.out).at(0), "written: 2 of 3 song(s), into " + out_);
  EXPECT_EQ(Lines(r.out).at(1), "failed: 1 (" + bad + ")");
}

TEST_F(Catalogue, NothingIsWrittenOverWhatWasNotAskedFor) {
  const std::string song = Song("song.mid", 2);
  ::mkdir((box_.Work() + "/other").c_str(), 0700);
  const std::string sameName = box_.Work() + "/other/song.mid";
  test::WriteBytes(sameName, test::ReadBytes(Song("x.mid", 4)));

  // The same song given twice (also by another path): converted once.
  CliRun twice = Cli({"--out-dir", out_, song, song, box_.Work() + "/./song.mid"});
  EXPECT_EQ(twice.status, 0) << twice.err;
  EXPECT_EQ(LinesOf(twice.err, song + ": "), std::vector<std::string>{song + ": given twice; it is converted once."});
  EXPECT_EQ(Lines(twice.out).at(0), "written: 1 of 1 song(s), into " + out_);
  const auto written = test::ReadBytes(Out("song.wav"));

  // The existing file is refused; so is a second song of the same name.
  CliRun again = Cli({"--out-dir", out_, song});
  EXPECT_EQ(again.status, kExitNotWritten);
  EXPECT_EQ(again.err, song + ": not converted: \"" + Out("song.wav") +
                           "\" exists already; remove it, or give --overwrite to replace it.\n");
  ::unlink(Out("song.wav").c_str());
  CliRun clash = Cli({"--out-dir", out_, song, sameName});
  EXPECT_EQ(clash.status, kExitNotWritten);
  EXPECT_EQ(LinesOf(clash.err, sameName),
            std::vector<std::string>{sameName + ": not converted: its output \"" + Out("song.wav") +
                                     "\" is that of \"" + song +
                                     "\" already; rename one of the songs or convert them into different folders."});
  EXPECT_EQ(test::ReadBytes(Out("song.wav")), written);

  // --overwrite replaces it.
  test::WriteText(Out("song.wav"), "old");
  EXPECT_EQ(Cli({"--overwrite", "--out-dir", out_, song}).status, 0);
  EXPECT_EQ(test::ReadBytes(Out("song.wav")), written);
}

TEST_F(Catalogue, AnUnusableOutputFolderStopsTheRunBeforeAnySong) {
  const std::string song = Song("song.mid", 2);
  struct Case {
    std::string dir, message;
  } cases[] = {
      {box_.dir().File("missing"), "does not exist; make it first. Nothing was converted."},
      {song, "is not a folder; give --out-dir a folder. Nothing was converted."},
      {"/proc", "no file can be made in the output folder \"/proc\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dir);
    CliRun r = Cli({"--out-dir", c.dir, song});
    EXPECT_EQ(r.status, kExitNotWritten);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
  EXPECT_FALSE(test::Exists(box_.dir().File("missing")));
  if (::geteuid() != 0) {  // root writes anywhere
    ASSERT_EQ(::chmod(out_.c_str(), 0500), 0);
    CliRun r = Cli({"--out-dir", out_, song});
    EXPECT_EQ(r.status, kExitNotWritten);
    EXPECT_NE(r.err.find("no file can be made"), std::string::npos) << r.err;
    ::chmod(out_.c_str(), 0700);
  }
}

TEST_F(Catalogue, CommandLinesThatCannotBeUsed) {
  const std::string song = Song("song.mid", 2);
  const std::vector<std::vector<std::string>> refused = {
      {"--out-dir", out_},
      {song, "--out-dir"},
      {"--out-dir", "", song},
      {"--out-dir", out_, "--out-dir", out_, song},
      {"--out-dir", out_, "--jobs", "0", song},
      {"--out-dir", out_, "--jobs", "2x", song},
      {"--out-dir", out_, "--set-voice", "1", song},
  };
  for (const auto& args : refused) {
    CliRun r = Cli(args);
    EXPECT_EQ(r.status, kExitUsage) << testing::PrintToString(args);
    EXPECT_NE(r.err.find("lirabell-conv: "), std::string::npos);
  }
  // Several paths without --out-dir: the message tells how.
  CliRun three = Cli({song, song, song});
  EXPECT_EQ(three.status, kExitUsage);
  EXPECT_NE(three.err.find("--out-dir DIR SONG..."), std::string::npos) << three.err;
}

}  // namespace
}  // namespace lirabell
