// The command-line tests' sandbox: a voice singing か, and a song of two
// notes (か, and に, which the voice lacks).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/settings.h"
#include "app_fixture.h"
#include "cli_run.h"
#include "support/song_builder.h"
#include "support/wav_fixture.h"

namespace lirabell::test {

inline ConfigData ReadRecord(const std::string& path) {
  auto bytes = ReadBytes(path);
  EXPECT_EQ(bytes.size(), 276u);
  ConfigData c;
  c.UnpackPrefix(bytes.data(), bytes.size());
  return c;
}

class CliConversion : public testing::Test {
 protected:
  void SetUp() override {
    WriteText(box_.Work() + "/kanji.csv", "");
    WriteText(box_.Work() + "/english.csv", "");
    box_.MakeLibrary("ka.wav," + J("か") + ",60\r\n");
    WriteBytes(box_.VoiceFolder() + "/ka.wav", MakeWav(std::vector<std::int16_t>(22050, 1000), 1, 44100));
    box_.WriteSettings();
    // か on the first note; に, which the voice lacks, on the second.
    TrackBuilder melody;
    melody.NoteOn(0, 0, 60, 100).NoteOff(480, 0, 60).NoteOn(0, 0, 62, 100).NoteOff(480, 0, 62).EndOfTrack(480);
    TrackBuilder lyrics;
    lyrics.Lyric(0, J("か")).Lyric(480, J("に")).EndOfTrack(480);
    song_ = box_.dir().File("song.mid");
    WriteSong(song_, MakeSongFile(melody.bytes(), MinimalXfih(), lyrics.bytes()));
  }
  AppSandbox box_;
  std::string song_;
};

}  // namespace lirabell::test
