// Writes that fail half-way or are refused by the folder's permissions leave
// an existing file as it was and no temporary file (Linux permissions and
// file-size limits), with or without the echo worked out on the way.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/messages.h"
#include "render/wave_file_writer.h"
#include "render/wave_data.h"
#include "support/test_support.h"
#include "support/wav_fixture.h"

namespace lirabell {
namespace {

using test::Pcm16Bytes;
using test::ReadBytes;
using test::TempDir;

const std::string kCannotOpen = "ファイルが開けませんでした。";

WaveData Output(const std::vector<std::int16_t>& samples) {
  WaveData w;
  const std::vector<std::uint8_t> bytes = Pcm16Bytes(samples);
  EXPECT_TRUE(CreateOutputWave(w, 1, 2, 44100, 176400, 4, 16, bytes.data(),
                               static_cast<std::uint32_t>(samples.size() / 2)));
  return w;
}

// Names of the files in a folder.
std::vector<std::string> Listing(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename());
  return names;
}

TEST(WriteWaveFileTest, UnwritableFolderKeepsTheExistingFile) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
  TempDir dir;
  const std::string folder = dir.File("locked");
  std::filesystem::create_directory(folder);
  const std::vector<std::uint8_t> old(100, 0x5A);
  test::WriteBytes(folder + "/out.wav", old);
  std::filesystem::permissions(folder, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  RecordingSink sink;
  ScopedMessageSink scope(&sink);
  const bool written = WriteWaveFile(folder + "/out.wav", Output({1, 2}));
  std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
  EXPECT_FALSE(written);
  EXPECT_EQ(sink.Utf8Texts(), (std::vector<std::string>{kCannotOpen}));
  EXPECT_EQ(ReadBytes(folder + "/out.wav"), old);
  EXPECT_EQ(Listing(folder), (std::vector<std::string>{"out.wav"}));
}

TEST(WriteWaveFileTest, FailedWriteKeepsTheExistingFileAndLeavesNoTemporary) {
  // The file-size limit stops the write half-way (as `ulimit -f` does; the
  // program ignores SIGXFSZ so that the write fails instead of killing it):
  // the plain write, and the echoed one whose threads write pieces at their
  // places, stopped in its first piece or among later ones.
  const WaveData small = Output(std::vector<std::int16_t>(4000, 7));
  const WaveData large = Output(std::vector<std::int16_t>(1200000, 7));  // 2.4 MB, several pieces
  struct Case {
    const char* what;
    rlim_t limit;
    std::function<bool(const std::string&)> write;
  };
  const std::vector<Case> cases = {
      {"plain", 1000, [&](const std::string& path) { return WriteWaveFile(path, small); }},
      {"echo, 1 thread, first piece", 1000,
       [&](const std::string& path) { return WriteWaveFileWithEcho(path, large, 3, 0.25, 0.5, 1).written; }},
      {"echo, 1 thread, later piece", 1500000,
       [&](const std::string& path) { return WriteWaveFileWithEcho(path, large, 3, 0.25, 0.5, 1).written; }},
      {"echo, 4 threads, later piece", 1500000,
       [&](const std::string& path) { return WriteWaveFileWithEcho(path, large, 3, 0.25, 0.5, 4).written; }},
      {"echo, 4 threads, last bytes", 2400040,
       [&](const std::string& path) { return WriteWaveFileWithEcho(path, large, 3, 0.25, 0.5, 4).written; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::vector<std::uint8_t> old(100, 0x5A);
    test::WriteBytes(dir.File("out.wav"), old);
    RecordingSink sink;
    ScopedMessageSink scope(&sink);
    struct rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previousHandler = ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = saved;
    limited.rlim_cur = c.limit;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    const bool written = c.write(dir.File("out.wav"));
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::signal(SIGXFSZ, previousHandler);
    EXPECT_FALSE(written);
    EXPECT_EQ(sink.Utf8Texts(), (std::vector<std::string>{kCannotOpen}));
    EXPECT_EQ(ReadBytes(dir.File("out.wav")), old);
    EXPECT_EQ(Listing(dir.path()), (std::vector<std::string>{"out.wav"}));
  }
}

}  // namespace
}  // namespace lirabell
