// The default conversion must not change when other ways of singing are
// added: a few songs are converted and their WAV files and plans compared
// with digests recorded from the program as it was before.
#include <gtest/gtest.h>

#include <sstream>

#include "app/cli.h"
#include "app_fixture.h"
#include "lyrics/lyrics.h"
#include "support/sha256.h"
#include "support/song_builder.h"
#include "support/wav_fixture.h"

namespace lirabell {
namespace {

using test::J;
using test::TrackBuilder;

std::string SharedData(const std::string& name) { return std::string(LIRABELL_SOURCE_DIR) + "/../shared/data/" + name; }

// A voice of a few syllables at two pitches; each recording is a different
// integer waveform so that a wrong choice changes the output.
void MakePinVoice(test::AppSandbox& box) {
  const std::vector<std::string> syllables = {"あ", "か", "さ", "た", "な", "は", "ま", "ら", "ん", "い", "う", "と"};
  std::string rows;
  for (std::size_t s = 0; s < syllables.size(); ++s)
    for (int half = 0; half < 2; ++half)
      rows += "s" + std::to_string(2 * s + half) + ".wav," + J(syllables[s]) + "," + (half ? "69" : "57") + "\r\n";
  box.MakeLibrary(rows);
  for (int index = 0; index < static_cast<int>(2 * syllables.size()); ++index) {
    std::vector<std::int16_t> samples(static_cast<std::size_t>(8820 + 441 * index));
    const int period = 40 + 7 * index;
    for (std::size_t i = 0; i < samples.size(); ++i)
      samples[i] = static_cast<std::int16_t>(((static_cast<int>(i) % period) * 20000 / period) - 10000);
    test::WriteBytes(box.VoiceFolder() + "/s" + std::to_string(index) + ".wav",
                     test::MakeWav(samples, 1 + index % 2, 44100));
  }
}

// A small song with what real files hold: lyrics off the note starts, a
// chord, marks, long vowels, a kanji with a ruby, notes without lyrics.
std::string MakeMessySong(const test::AppSandbox& box) {
  TrackBuilder melody;
  melody.Tempo(0, 500000)
      .NoteOn(0, 0, 60, 100).NoteOff(480, 0, 60)
      .NoteOn(0, 0, 62, 100).NoteOn(0, 0, 67, 100).NoteOff(240, 0, 62).NoteOff(0, 0, 67)
      .NoteOn(0, 0, 64, 100).NoteOff(240, 0, 64)
      .NoteOn(0, 0, 65, 100).NoteOff(480, 0, 65)
      .NoteOn(0, 0, 67, 100).NoteOff(480, 0, 67)
      .NoteOn(240, 0, 69, 100).NoteOff(960, 0, 69)
      .NoteOn(0, 0, 71, 100).NoteOff(240, 0, 71)
      .NoteOn(0, 0, 72, 100).NoteOff(480, 0, 72)
      .EndOfTrack(480);
  TrackBuilder lyrics;
  lyrics.Lyric(0, J("か")).Lyric(420, J("とー")).Lyric(300, J("光[ひかり]")).Lyric(0, "/")
      .Lyric(540, J("さっ")).Lyric(200, J("<な")).Lyric(700, J("らん")).Lyric(100, "^").Lyric(300, J("ま"))
      .EndOfTrack(480);
  const std::string path = box.dir().File("messy.mid");
  test::WriteSong(path, test::MakeSongFile(melody.bytes(), test::MinimalXfih(), lyrics.bytes()));
  return path;
}

struct PinCase {
  std::string name;
  std::string song;
  bool reverb;
};

TEST(DefaultModePin, OutputsAreThoseOfThePreviousProgram) {
  test::AppSandbox box;
  test::WriteText(box.Work() + "/kanji.csv", "");
  test::WriteText(box.Work() + "/english.csv", "");
  MakePinVoice(box);
  SetReadingServiceEnabled(false);

  std::vector<PinCase> cases = {
      {"messy", MakeMessySong(box), false},
      {"messy-echo", MakeMessySong(box), true},
      {"pjs001", SharedData("pjs-songs/pjs001.mid"), false},
      {"pjs050", SharedData("pjs-songs/pjs050.mid"), true},
  };
  // Digests recorded with the program before the natural way of singing was
  // added (WAV file, then the --plan output).
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"c54b5915b5523fb0cba935e22236808461d57e2fda51bd5033b2f2d9d70702ef",
       "ffb50feb9b8612c0263618bca6426ce9000fc68ed75102d8bade6b5ba4982a3b"},
      {"4e92aa0c46acaedadbbf70aa50718529e07c196e143039031cefac908bf03933",
       "ffb50feb9b8612c0263618bca6426ce9000fc68ed75102d8bade6b5ba4982a3b"},
      {"aa576f84672e8b65420146def1d633e6b4c52fe2b4ccf79306c1b7f6689de8c3",
       "770adb29434a0e45cdcedff2ea9616965ad0e5b4ca256e9078671b15eb9bec66"},
      {"fd832e2e7c315c3a6f30aca63b9a8dea1d4cea595b20da94b896705addbbc4b4",
       "0acc802837d8c3d2bd5177ce4f588dd6ef5de70d14ceea277478daa93fb19ff0"},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const PinCase& c = cases[i];
    if (!test::Exists(c.song)) {
      ADD_FAILURE() << c.name << ": the song " << c.song
                    << " is missing; the shared data belongs in ../shared/data beside the checkout";
      continue;
    }
    if (c.reverb) box.WriteSettings(0, 12, 40, 2);
    else box.WriteSettings();
    const std::string out = box.dir().File(c.name + ".wav");
    std::ostringstream summary;
    testing::internal::CaptureStderr();
    RunCommandLine({c.song, out}, summary);
    std::ostringstream plan;
    RunCommandLine({"--plan", c.song}, plan);
    testing::internal::GetCapturedStderr();
    const std::string wav = test::Sha256Hex(test::ReadBytes(out));
    const std::string planned = test::Sha256Hex(plan.str());
    EXPECT_EQ(wav, expected[i].first) << c.name;
    EXPECT_EQ(planned, expected[i].second) << c.name;
  }
  SetReadingServiceEnabled(true);
}

}  // namespace
}  // namespace lirabell
