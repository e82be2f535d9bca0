// Writing the output file: the 44-byte header, the samples, and a failed
// write that leaves nothing behind (more in wave_write_failures_linux.cpp).
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/byte_order.h"
#include "platform/limits.h"
#include "platform/messages.h"
#include "render/wave_data.h"
#include "render/wave_file_writer.h"
#include "support/test_support.h"
#include "support/wav_fixture.h"

namespace lirabell {
namespace {

using test::Pcm16Bytes;
using test::ReadBytes;
using test::TempDir;

// Writes small outputs into a temporary folder and checks the resulting file byte by byte, from
// the header fields to the last sample. The expected bytes come from fixed offsets or from an
// independently built fixture file, and one test reads the file back with the reader. Failure
// tests capture the message shown and list the folder afterwards, so a leftover temporary file
// would be noticed as well as a wrong result.
const std::string kCannotOpen = "ファイルが開けませんでした。";

WaveData Output(const std::vector<std::int16_t>& samples) {
  WaveData w;
  const std::vector<std::uint8_t> bytes = Pcm16Bytes(samples);
  // Samples are interleaved left and right, so the frame count is half their number; pass an even
  // number, since a last single sample would be left out.
  EXPECT_TRUE(CreateOutputWave(w, 1, 2, 44100, 176400, 4, 16, bytes.data(),
                               static_cast<std::uint32_t>(samples.size() / 2)));
  return w;
}

// Nothing here checks the bounds, so callers assert the file size before reading a field.
std::uint32_t U32At(const std::vector<std::uint8_t>& b, std::size_t at) { return GetLe32(b.data() + at); }

std::uint16_t U16At(const std::vector<std::uint8_t>& b, std::size_t at) { return GetLe16(b.data() + at); }

std::string TagAt(const std::vector<std::uint8_t>& b, std::size_t at) {
  return std::string(b.begin() + static_cast<std::ptrdiff_t>(at), b.begin() + static_cast<std::ptrdiff_t>(at + 4));
}

// Names of the files in a folder.
std::vector<std::string> Listing(const std::string& dir) {
  // The iterator gives names in no fixed order. That does not matter while the tests expect at
  // most one name; a test with more would have to sort them.
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  return names;
}

TEST(WriteWaveFileTest, EmptyOutputIsA44ByteFile) {
  TempDir dir;
  RecordingSink sink;
  ScopedMessageSink scope(&sink);
  WaveData w = Output({});
  ASSERT_TRUE(WriteWaveFile(dir.File("out.wav"), w));
  const auto b = ReadBytes(dir.File("out.wav"));
  ASSERT_EQ(b.size(), static_cast<std::size_t>(kWaveHeaderSize));
  EXPECT_EQ(TagAt(b, 0), "RIFF");
  // The RIFF size leaves out the tag and the size field itself: 44 - 8 = 36 for a file without
  // samples.
  EXPECT_EQ(U32At(b, 4), 36u);
  EXPECT_EQ(TagAt(b, 8), "WAVE");
  EXPECT_EQ(TagAt(b, 12), "fmt ");
  EXPECT_EQ(U32At(b, 16), 16u);
  EXPECT_EQ(U16At(b, 20), 1);
  EXPECT_EQ(U16At(b, 22), 2);
  EXPECT_EQ(U32At(b, 24), 44100u);
  EXPECT_EQ(U32At(b, 28), 176400u);
  EXPECT_EQ(U16At(b, 32), 4);
  EXPECT_EQ(U16At(b, 34), 16);
  EXPECT_EQ(TagAt(b, 36), "data");
  EXPECT_EQ(U32At(b, 40), 0u);
  EXPECT_TRUE(sink.entries.empty());
  // Exactly one name means that the temporary file was renamed or removed, not left beside the
  // target.
  EXPECT_EQ(Listing(dir.path()), (std::vector<std::string>{"out.wav"}));
}

TEST(WriteWaveFileTest, SamplesFollowTheHeader) {
  TempDir dir;
  WaveData w = Output({1, -1, 300, -300});
  ASSERT_TRUE(WriteWaveFile(dir.File("out.wav"), w));
  const auto b = ReadBytes(dir.File("out.wav"));
  ASSERT_EQ(b.size(), 44u + 8u);
  EXPECT_EQ(U32At(b, 4), 8u + 36u);
  EXPECT_EQ(U32At(b, 40), 8u);
  EXPECT_EQ(std::vector<std::uint8_t>(b.begin() + 44, b.end()), Pcm16Bytes({1, -1, 300, -300}));
  // The writer adds no pad byte and no other chunk.
  EXPECT_EQ(b, test::MakeWav({1, -1, 300, -300}, 2, 44100));
}

TEST(WriteWaveFileTest, HeaderIsBuiltFromTheFormatFieldsAndLength) {
  TempDir dir;
  WaveData w = Output({5, 6});
  // Fields that the reader fills are ignored by the writer.
  w.riffTag = 0x12345678;
  // Each of these differs from the value the header must hold, so copying one through instead of
  // working it out would fail a check below.
  w.riffSize = 99;
  w.fmtSize = 40;
  w.dataSize = 12345;
  w.sampleRate = 22050;
  // Four sample bytes plus this one make 5: the file has 44 + 5 = 49 bytes and a RIFF size of 5 +
  // 36 = 41, with no rounding to an even length.
  w.data.push_back(9);  // an odd length is written as it is
  w.length = 5;
  ASSERT_TRUE(WriteWaveFile(dir.File("out.wav"), w));
  const auto b = ReadBytes(dir.File("out.wav"));
  ASSERT_EQ(b.size(), 49u);
  EXPECT_EQ(TagAt(b, 0), "RIFF");
  EXPECT_EQ(U32At(b, 4), 41u);
  EXPECT_EQ(U32At(b, 16), 16u);
  EXPECT_EQ(U32At(b, 24), 22050u);
  EXPECT_EQ(U32At(b, 40), 5u);
  EXPECT_EQ(b.back(), 9);
}

TEST(WriteWaveFileTest, WrittenFileReadsBack) {
  TempDir dir;
  WaveData w = Output({1, 2, 3, 4, -5, -6});
  ASSERT_TRUE(WriteWaveFile(dir.File("out.wav"), w));
  // Installed after the write, so the empty list checked below speaks for the reader alone.
  RecordingSink sink;
  ScopedMessageSink scope(&sink);
  WaveData back;
  ReadWaveFile(back, dir.File("out.wav"));
  EXPECT_TRUE(sink.entries.empty());
  EXPECT_EQ(back.data, w.data);
  EXPECT_EQ(back.channels, 2);
  EXPECT_EQ(back.byteRate, 176400u);
}

TEST(WriteWaveFileTest, ExistingFileIsReplaced) {
  TempDir dir;
  // The old file is much longer than the new 48 bytes, so overwriting it in place without cutting
  // it would leave 0xAB bytes at the end.
  test::WriteBytes(dir.File("out.wav"), std::vector<std::uint8_t>(1000, 0xAB));
  ASSERT_TRUE(WriteWaveFile(dir.File("out.wav"), Output({7, 8})));
  EXPECT_EQ(ReadBytes(dir.File("out.wav")), test::MakeWav({7, 8}, 2, 44100));
  EXPECT_EQ(Listing(dir.path()), (std::vector<std::string>{"out.wav"}));
}

TEST(WriteWaveFileTest, MissingFolderShowsTheMessageAndWritesNothing) {
  TempDir dir;
  RecordingSink sink;
  ScopedMessageSink scope(&sink);
  // The backslash must count as a folder separator. Taken as an ordinary character, as Linux
  // allows in names, it would let the write succeed with an oddly named file in the temporary
  // folder.
  EXPECT_FALSE(WriteWaveFile(dir.File("no-such-folder") + "\\out.wav", Output({1, 2})));
  EXPECT_EQ(sink.Utf8Texts(), (std::vector<std::string>{kCannotOpen}));
  EXPECT_EQ(sink.entries[0].style, MessageStyle::Plain);
  EXPECT_TRUE(Listing(dir.path()).empty());
}

TEST(WriteWaveFileTest, FolderAsTargetShowsTheMessageAndStays) {
  TempDir dir;
  // A folder already holds the target name, so the finished file cannot take its place; the folder
  // must survive the attempt.
  std::filesystem::create_directory(dir.File("out.wav"));
  RecordingSink sink;
  ScopedMessageSink scope(&sink);
  EXPECT_FALSE(WriteWaveFile(dir.File("out.wav"), Output({1, 2})));
  EXPECT_EQ(sink.Utf8Texts(), (std::vector<std::string>{kCannotOpen}));
  EXPECT_TRUE(std::filesystem::is_directory(dir.File("out.wav")));
  EXPECT_EQ(Listing(dir.path()), (std::vector<std::string>{"out.wav"}));
}

TEST(WriteWaveFileTest, AnyLegalNameIsWritten) {
  // The temporary name does not grow with the target's.
  TempDir dir;
  // 251 + 4 = 255 characters, the usual limit for one name on Linux file systems. A temporary name
  // made by adding a suffix to this one would be too long.
  const std::string name = std::string(251, 'w') + ".wav";
  EXPECT_TRUE(WriteWaveFile(dir.File(name), Output({1, 2})));
  EXPECT_EQ(Listing(dir.path()), (std::vector<std::string>{name}));
}

TEST(WriteWaveFileTest, PathWithoutAFileNameFails) {
  TempDir dir;
  RecordingSink sink;
  ScopedMessageSink scope(&sink);
  EXPECT_FALSE(WriteWaveFile(dir.path() + "\\", Output({1, 2})));
  EXPECT_FALSE(WriteWaveFile("", Output({1, 2})));
  // Two failed calls give two messages: each failure is reported on its own.
  EXPECT_EQ(sink.Utf8Texts(), (std::vector<std::string>{kCannotOpen, kCannotOpen}));
  EXPECT_TRUE(Listing(dir.path()).empty());
}

TEST(WriteWaveFileTest, LengthBeyondTheBufferIsNotRead) {
  TempDir dir;
  WaveData w = Output({1, 2});
  // The writer takes the smaller of the two sizes: the buffer has 4 bytes, so the file has 44 + 4
  // = 48.
  w.length = 1000;  // more than the buffer holds
  ASSERT_TRUE(WriteWaveFile(dir.File("out.wav"), w));
  EXPECT_EQ(ReadBytes(dir.File("out.wav")).size(), 48u);
}

}  // namespace
}  // namespace lirabell
