// Converting a catalogue with --out-dir: each song in a child process, as a
// single-song run would convert it.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/cli.h"
#include "catalogue_fixture.h"

namespace lirabell {
namespace {

using test::Catalogue;
using test::Cli;
using test::CliRun;
using test::J;
using test::Lines;
using test::LinesOf;

// Runs whole catalogues through Cli and compares the files, the summary and the messages with what
// the same songs give alone or with bytes saved earlier. The tests share the fixture's out_ folder
// within one test body, so the order of runs matters: a file left by one run makes the next refuse
// that song unless it is removed or --overwrite is given. The later tests turn to refusals, where
// the point is as much what stays untouched as what is reported.
TEST_F(Catalogue, WritesEachSongAsASingleRunWould) {
  const std::string a = Song("a.mid", 3);
  const std::string b = Song("b.song.mid", 5);
  // A name without an extension: its output is still expected as c.wav.
  const std::string c = Song("c", 2);
  // The reference goes outside out_, so that it cannot collide with the catalogue's own
  // b.song.wav.
  CliRun alone = Cli({"--quiet", b, box_.dir().File("alone.wav")});
  ASSERT_EQ(alone.status, 0) << alone.err;

  for (const char* jobs : {"1", "3"}) {
    SCOPED_TRACE(jobs);
    // Without this the second pass would find the first pass's files and refuse every song, since
    // --overwrite is not given.
    for (const char* name : {"a.wav", "b.song.wav", "c.wav"}) std::filesystem::remove(Out(name));
    // The folder is given with a trailing slash, yet the summary below must name it without one.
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
    // The time differs from run to run, so only the label is compared.
    EXPECT_EQ(lines[3].rfind("wall time: ", 0), 0u);
  }

  // The plans: what --plan prints, one file per song.
  CliRun plans = Cli({"--plan", "--quiet", "--out-dir", out_, a, b});
  EXPECT_EQ(plans.status, 0) << plans.err;
  EXPECT_EQ(plans.out, "");
  CliRun planAlone = Cli({"--plan", b});
  // Only the last extension is replaced: b.song.mid becomes b.song.plan, not b.plan.
  const std::string planFile = Out("b.song.plan");
  auto bytes = test::ReadBytes(planFile);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), planAlone.out);
}

TEST_F(Catalogue, ABadSongStopsNoOtherAndIsReportedOnceUnderItsName) {
  const std::string good1 = Song("good1.mid", 2);
  const std::string good2 = Song("good2.mid", 2);
  const std::string bad = box_.Work() + "/bad.mid";
  test::WriteText(bad, "not a song at all");
  // Converting the bad song alone first collects the messages that the catalogue run must repeat.
  // The assertions make sure there are some, or the comparison below would prove nothing.
  CliRun single = Cli({"--quiet", bad, box_.dir().File("bad.wav")});
  ASSERT_EQ(single.status, kExitNotWritten);
  ASSERT_FALSE(single.err.empty());

  // The bad song stands in the middle, so one good song comes before it and one after it.
  CliRun r = Cli({"--jobs", "2", "--out-dir", out_, good1, bad, good2});
  EXPECT_EQ(r.status, kExitNotWritten);
  EXPECT_TRUE(test::Exists(Out("good1.wav")));
  EXPECT_TRUE(test::Exists(Out("good2.wav")));
  EXPECT_FALSE(test::Exists(Out("bad.wav")));
  // Its messages, each line with the song in front, and nothing else.
  std::vector<std::string> expected;
  for (const auto& line : Lines(single.err)) expected.push_back(bad + ": " + line);
  // Comparing the whole list, not searching in it, also catches a message given twice or one about
  // a good song.
  EXPECT_EQ(Lines(r.err), expected);
  EXPECT_EQ(Lines(r.out).at(0), "written: 2 of 3 song(s), into " + out_);
  EXPECT_EQ(Lines(r.out).at(1), "failed: 1 (" + bad + ")");
}

TEST_F(Catalogue, NothingIsWrittenOverWhatWasNotAskedFor) {
  const std::string song = Song("song.mid", 2);
  std::filesystem::create_directory(box_.Work() + "/other");
  const std::string sameName = box_.Work() + "/other/song.mid";
  // Four notes against the two of song.mid, so the two outputs would differ and the comparison
  // with `written` shows which song was converted.
  test::WriteBytes(sameName, test::ReadBytes(Song("x.mid", 4)));

  // The same song given twice (also by another path): converted once.
  CliRun twice = Cli({"--out-dir", out_, song, song, box_.Work() + "/./song.mid"});
  EXPECT_EQ(twice.status, 0) << twice.err;
  // Two of the three arguments are repeats, but exactly one notice may start with the song's path;
  // the summary then counts one song, not three.
  EXPECT_EQ(LinesOf(twice.err, song + ": "), std::vector<std::string>{song + ": given twice; it is converted once."});
  EXPECT_EQ(Lines(twice.out).at(0), "written: 1 of 1 song(s), into " + out_);
  const auto written = test::ReadBytes(Out("song.wav"));

  // The existing file is refused; so is a second song of the same name.
  CliRun again = Cli({"--out-dir", out_, song});
  EXPECT_EQ(again.status, kExitNotWritten);
  EXPECT_EQ(again.err, song + ": not converted: \"" + Out("song.wav") +
                           "\" exists already; remove it, or give --overwrite to replace it.\n");
  // With the old file gone, the first song can be converted again, and the shared output name is
  // the only reason left for a failure.
  std::filesystem::remove(Out("song.wav"));
  CliRun clash = Cli({"--out-dir", out_, song, sameName});
  EXPECT_EQ(clash.status, kExitNotWritten);
  EXPECT_EQ(LinesOf(clash.err, sameName),
            std::vector<std::string>{sameName + ": not converted: its output \"" + Out("song.wav") +
                                     "\" is that of \"" + song +
                                     "\" already; rename one of the songs or convert them into different folders."});
  // The first song listed keeps the name; the second neither replaces its output nor stops it.
  EXPECT_EQ(test::ReadBytes(Out("song.wav")), written);

  // --overwrite replaces it.
  test::WriteText(Out("song.wav"), "old");
  EXPECT_EQ(Cli({"--overwrite", "--out-dir", out_, song}).status, 0);
  EXPECT_EQ(test::ReadBytes(Out("song.wav")), written);
}

TEST_F(Catalogue, AnOutputThatIsAListedSongIsNotWrittenOverEvenWithOverwrite) {
  // a/q.mid would be written into out/q.wav, which is itself a song of the
  // catalogue (in either order, and also by another path).
  std::filesystem::create_directory(box_.Work() + "/a");
  const std::string song = box_.Work() + "/a/q.mid";
  test::WriteBytes(song, test::ReadBytes(Song("q.mid", 2)));
  const std::string listed = Out("q.wav");
  const std::vector<std::uint8_t> listedBytes = test::ReadBytes(Song("other.mid", 3));
  // A song's bytes under a .wav name: the file is a song by its content although it looks like an
  // output. Its three notes also differ from the two of q.mid.
  test::WriteBytes(listed, listedBytes);
  const std::vector<std::vector<std::string>> orders = {{song, listed}, {listed, song}, {song, out_ + "/./q.wav"}};
  for (const auto& songs : orders) {
    std::vector<std::string> args = {"--out-dir", out_, "--overwrite"};
    args.insert(args.end(), songs.begin(), songs.end());
    CliRun r = Cli(args);
    EXPECT_EQ(r.status, kExitNotWritten) << songs[0];
    EXPECT_EQ(LinesOf(r.err, song + ": "),
              std::vector<std::string>{song + ": not converted: its output \"" + listed + "\" is \"" +
                                       (songs[1] == song ? songs[0] : songs[1]) +
                                       "\", a song of this catalogue; it is not written over."})
        << r.err;
    EXPECT_EQ(test::ReadBytes(listed), listedBytes);
  }
}

TEST_F(Catalogue, AnUnusableOutputFolderStopsTheRunBeforeAnySong) {
  const std::string song = Song("song.mid", 2);
  struct Case {
    std::string dir, message;
  } cases[] = {
      {box_.dir().File("missing"), "does not exist; make it first. Nothing was converted."},
      {song, "is not a folder; give --out-dir a folder. Nothing was converted."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dir);
    CliRun r = Cli({"--out-dir", c.dir, song});
    EXPECT_EQ(r.status, kExitNotWritten);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
  // The refusal must not have made the folder on the way.
  EXPECT_FALSE(test::Exists(box_.dir().File("missing")));
}

TEST_F(Catalogue, CommandLinesThatCannotBeUsed) {
  const std::string song = Song("song.mid", 2);
  // In order: no song, an option without its value, an empty folder, the folder given twice, a job
  // count below 1, a count with trailing text, and a settings option mixed into a catalogue run.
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
