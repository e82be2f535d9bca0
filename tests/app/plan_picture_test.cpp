// --plan-picture: the plan of a song drawn into an SVG file; what cannot be
// drawn leaves nothing behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "app/cli.h"
#include "app_fixture.h"
#include "platform/messages.h"
#include "support/song_builder.h"
#include "support/wav_fixture.h"

namespace lirabell {
namespace {

using test::J;
using test::TrackBuilder;

TEST(PlanPictureCommand, DrawsTheSongOrWritesNothing) {
  test::AppSandbox box;
  test::WriteText(box.Work() + "/kanji.csv", "");
  test::WriteText(box.Work() + "/english.csv", "");
  box.MakeLibrary("ka.wav," + J("か") + ",60\r\n");
  box.WriteSettings();
  TrackBuilder melody;
  melody.NoteOn(0, 0, 60, 100).NoteOff(480, 0, 60).NoteOn(0, 0, 62, 100).NoteOff(480, 0, 62).EndOfTrack(0);
  TrackBuilder lyrics;
  lyrics.Lyric(0, J("か")).Lyric(480, J("き")).EndOfTrack(0);
  const std::string song = box.dir().File("song.mid");
  test::WriteSong(song, test::MakeSongFile(melody.bytes(), test::MinimalXfih(), lyrics.bytes()));
  // A song whose name ends in .svg, given as its own picture.
  const std::string svgSong = box.dir().File("song.svg");
  test::WriteSong(svgSong, test::MakeSongFile(melody.bytes(), test::MinimalXfih(), lyrics.bytes()));

  const auto svgSongBytes = test::ReadBytes(svgSong);
  // Another song where the picture goes, also through a link (where the
  // system lets a link be made: on Windows it may not).
  std::string linkToSong = box.dir().File("link.svg");
  std::error_code noLink;
  std::filesystem::create_symlink(svgSong, linkToSong, noLink);
  if (noLink) linkToSong = svgSong;
  std::filesystem::create_directory(box.dir().File("folder.svg"));

  RecordingSink sink;
  ScopedMessageSink scope(&sink);
  std::ostringstream out;
  const std::string svg = box.dir().File("plan.svg");
  EXPECT_EQ(RunCommandLine({"--plan-picture", svg, song}, out).exitStatus, kExitWritten);
  EXPECT_EQ(out.str(), "wrote " + svg + "\n");
  const auto bytes = test::ReadBytes(svg);
  const std::string text(bytes.begin(), bytes.end());
  EXPECT_EQ(text.rfind("<?xml", 0), 0u);
  EXPECT_NE(text.find("<g class=\"note exact\" data-tick=\"0\""), std::string::npos);
  EXPECT_NE(text.find("<g class=\"note first-row\" data-tick=\"480\""), std::string::npos);
  EXPECT_NE(text.find(">song.mid</text>"), std::string::npos);  // no title in the song: its file's name

  const struct {
    std::vector<std::string> args;
    int status;
    std::string message;  // the start of the one message shown
  } refused[] = {
      {{"--plan-picture", box.dir().File("plan.gif"), song}, kExitUsage,
       "lirabell-conv: --plan-picture draws an SVG or a PNG picture: give a file name ending in .svg or .png"},
      {{"--plan-picture", box.dir().File("other.svg"), box.dir().File("missing.mid")}, kExitNotWritten, ""},
      {{"--plan-picture", box.dir().File("no/such/folder.svg"), song}, kExitNotWritten,
       "lirabell-conv: the picture \"" + box.dir().File("no/such/folder.svg") + "\" could not be written."},
      {{"--plan-picture", svgSong, svgSong}, kExitNotWritten, ""},
      {{"--plan-picture", svgSong, song}, kExitUsage,
       "lirabell-conv: \"" + svgSong + "\" is a song file (a Standard MIDI file), not a picture to write"},
      {{"--plan-picture", linkToSong, song}, kExitUsage,
       "lirabell-conv: \"" + linkToSong + "\" is a song file (a Standard MIDI file), not a picture to write"},
      {{"--plan-picture", box.dir().File("folder.svg"), song}, kExitNotWritten, "出力先"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    sink.entries.clear();
    std::ostringstream none;
    EXPECT_EQ(RunCommandLine(c.args, none).exitStatus, c.status);
    EXPECT_EQ(none.str(), "");
    ASSERT_FALSE(sink.entries.empty());
    if (!c.message.empty()) {
      EXPECT_EQ(sink.Utf8Texts()[0].rfind(c.message, 0), 0u) << sink.Utf8Texts()[0];
    }
  }
  EXPECT_FALSE(test::Exists(box.dir().File("plan.gif")));
  // A PNG picture is drawn by the window program (its painter): the
  // command line hands the command over and writes nothing itself.
  EXPECT_EQ(RunCommandLine({"--plan-picture", box.dir().File("plan.PNG"), song}, out).kind,
            CommandKind::WindowProgram);
  EXPECT_FALSE(test::Exists(box.dir().File("plan.PNG")));
  EXPECT_FALSE(test::Exists(box.dir().File("other.svg")));
  EXPECT_EQ(test::ReadBytes(svgSong), svgSongBytes);
}

}  // namespace
}  // namespace lirabell
