// The catalogue tests' sandbox: a voice singing か, with the echo on, and an
// empty output folder.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "cli_run.h"
#include "support/song_builder.h"
#include "support/wav_fixture.h"

namespace lirabell::test {

// Splits printed text into lines and gives each test a fresh sandbox to convert songs in. SetUp
// makes the library first, then puts the sample into its voice folder and creates the output
// folder. A test calls Song to write a MIDI file into the work folder, passes the returned path to
// the command line, and finds the result under out_ through Out.
inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The lines of `text` that start with `prefix`.
inline std::vector<std::string> LinesOf(const std::string& text, const std::string& prefix) {
  std::vector<std::string> found;
  for (const auto& line : Lines(text))
    if (line.rfind(prefix, 0) == 0) found.push_back(line);
  return found;
}

class Catalogue : public testing::Test {
 protected:
  void SetUp() override {
    WriteText(box_.Work() + "/kanji.csv", "");
    WriteText(box_.Work() + "/english.csv", "");
    box_.MakeLibrary("ka.wav," + J("か") + ",60\r\n");
    std::vector<std::int16_t> tone(22050);
    // The subtraction wraps in std::size_t for remainders below 1000, and the cast brings it back:
    // i = 0 gives -1000, i = 54 gives 1998 - 1000 = 998.
    for (std::size_t i = 0; i < tone.size(); ++i) tone[i] = static_cast<std::int16_t>((i * 37) % 2000 - 1000);
    WriteBytes(box_.VoiceFolder() + "/ka.wav", MakeWav(tone, 1, 44100));
    box_.WriteSettings(0, 10, 50, 2);  // with the echo
    out_ = box_.dir().File("out");
    std::filesystem::create_directory(out_);
  }

  // A song of `notes` notes singing か.
  std::string Song(const std::string& name, int notes) {
    TrackBuilder melody;
    TrackBuilder lyrics;
    for (int i = 0; i < notes; ++i) {
      // The next note starts on the tick where this one ends.
      melody.NoteOn(0, 0, 60 + i, 100).NoteOff(480, 0, 60 + i);
      lyrics.Lyric(i == 0 ? 0 : 480, J("か"));
    }
    melody.EndOfTrack(0);
    lyrics.EndOfTrack(480);
    const std::string path = box_.Work() + "/" + name;
    WriteSong(path, MakeSongFile(melody.bytes(), MinimalXfih(), lyrics.bytes()));
    return path;
  }

  std::string Out(const std::string& name) const { return out_ + "/" + name; }

  AppSandbox box_;
  std::string out_;
};

}  // namespace lirabell::test
