// The import tests' voice library with one voice, and their recordings.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "bank_fixture.h"
#include "platform/files.h"
#include "platform/messages.h"
#include "voiceimport/voice_import.h"

namespace lirabell::voiceimport::test {

using namespace lirabell::test;

// Every file and folder below `dir` with its bytes ("/" for a folder).
inline std::map<std::string, std::vector<std::uint8_t>> Snapshot(const std::string& dir) {
  // Keys are paths relative to dir, so snapshots taken before and after an import can be compared
  // with ==, and an added, removed or changed file shows up as a difference.
  std::map<std::string, std::vector<std::uint8_t>> files;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
    std::string rel = std::filesystem::relative(e.path(), dir).string();
    files[rel] = e.is_directory() ? std::vector<std::uint8_t>{'/'} : ReadBytes(e.path().string());
  }
  return files;
}

// A voice library with one voice ("既存" in old/).
class ImportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(library + "/old");
    WriteText(library + "/voice.csv", J("既存,old\r\n"));
    WriteText(library + "/old/samples.txt", J("a.wav,あ,60\r\n"));
    WriteBytes(library + "/old/a.wav", MakeWav({1, 2, 3}));
  }

  // Runs one import into the fixture's library. The converted paths are dereferenced without a
  // check, so bank and name must be valid UTF-8.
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
  // The subject must match exactly, but the reason only needs to contain whyPart; an empty whyPart
  // therefore accepts any reason.
  static bool Says(const std::vector<ReportLine>& lines, const std::string& what, const std::string& whyPart) {
    for (const ReportLine& l : lines)
      if (l.what == what && l.why.find(whyPart) != std::string::npos) return true;
    return false;
  }

  // Declaration order matters here: library is initialized from temp, and scoped takes the address
  // of sink. Destruction runs in reverse, so scoped ends before the sink it points to, and temp
  // goes last.
  TempDir temp;
  std::string library = temp.File("library");
  RecordingSink sink;
  ScopedMessageSink scoped{&sink};
};

// A recording no two slices of which look alike: a tone with noise.
inline Signal Recording(double hz, double seconds, int rate, unsigned seed) {
  // The same seed gives the same noise within one build, but the standard leaves the
  // distribution's algorithm open, so exact values may differ between standard libraries.
  Signal s = Tone(hz, seconds, rate, 0.4);
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> noise(-0.05, 0.05);
  for (double& x : s) x += noise(random);
  return s;
}

// Scales by 32767 and rounds, so 0.5 becomes 16384. Nothing is clamped: values must stay within -1
// to 1 to fit 16 bits.
inline std::vector<std::int16_t> Pcm16(const Signal& s) {
  std::vector<std::int16_t> out;
  for (double v : s) out.push_back(static_cast<std::int16_t>(std::llround(v * 32767)));
  return out;
}

}  // namespace lirabell::voiceimport::test
