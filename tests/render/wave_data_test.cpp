// Reading sample files: the chunk walk, the chunks skipped with and without
// a message, and files that end too early or lie about their sizes.
#include "render/wave_data.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/messages.h"
#include "support/test_support.h"
#include "support/wav_fixture.h"

namespace lirabell {
namespace {

using test::J;
using test::MakeWav;
using test::MakeWav8;
using test::Pcm16Bytes;
using test::TempDir;
using test::WavBuilder;
using test::WriteBytes;

// These texts are UTF-8, so they are compared with `Utf8Texts()`; a comparison with the raw text
// of an entry needs `J` around the literal.
const std::string kUnknownTag = "不明なタグが検出されました。処理は継続可能です。";
const std::string kNotFound = "ファイルが見つかりませんでした。";

// The name in the brackets follows one of two rules. Where a certain chunk has to stand, it is the
// tag that was expected; for an unlisted chunk that is skipped, it is the tag that was found. So a
// LIST chunk before the format gives "[fmt ]", with the tag's trailing blank, and the same chunk
// after the format gives "[LIST]".
std::string TagMessage(const std::string& name) { return kUnknownTag + " [" + name + "]"; }

using Texts = std::vector<std::string>;

// Reads the bytes as a sample file; the messages are in `sink`.
struct Read {
  RecordingSink sink;
  WaveData wave;
};

// `scope` is declared after `out` and so is destroyed first, while the sink it points at still
// exists. The wave starts out empty, so what a test finds in it came from this one read.
Read ReadAsSample(const std::vector<std::uint8_t>& bytes) {
  TempDir dir;
  WriteBytes(dir.File("sample.wav"), bytes);
  Read out;
  ScopedMessageSink scope(&out.sink);
  ReadWaveFile(out.wave, dir.File("sample.wav"));
  return out;
}

// Four 16-bit samples in eight bytes. A walk case that is expected to read must carry exactly
// these, since the shared test body compares the wave's data with them.
const std::vector<std::uint8_t> kSamples = Pcm16Bytes({1, -2, 3, -4});

// ----------------------------------------------------------- good files

TEST(ReadWaveFileTest, CanonicalFileReadsWithoutAMessage) {
  // Four samples on two channels make two frames of four bytes, so the counts of samples, frames
  // and bytes (4, 2 and 8) all differ and a mix-up of units shows.
  auto r = ReadAsSample(MakeWav({1, -2, 3, -4}, 2, 44100));
  EXPECT_TRUE(r.sink.entries.empty());
  const WaveData& w = r.wave;
  EXPECT_EQ(w.riffTag, FourCC("RIFF"));
  // The RIFF size counts what follows its own field: 4 bytes of form type, 24 of format chunk with
  // its header and 8 of data header make 36, and the samples add 8.
  EXPECT_EQ(w.riffSize, 36u + 8u);
  EXPECT_EQ(w.waveTag, FourCC("WAVE"));
  EXPECT_EQ(w.fmtTag, FourCC("fmt "));
  EXPECT_EQ(w.fmtSize, 16);
  EXPECT_EQ(w.formatTag, 1);
  EXPECT_EQ(w.channels, 2);
  EXPECT_EQ(w.sampleRate, 44100u);
  // 44,100 frames a second x 2 channels x 2 bytes; the block align checked next is the 4 bytes of
  // one frame.
  EXPECT_EQ(w.byteRate, 176400u);
  EXPECT_EQ(w.blockAlign, 4);
  EXPECT_EQ(w.bitsPerSample, 16);
  EXPECT_EQ(w.dataTag, FourCC("data"));
  EXPECT_EQ(w.dataSize, 8u);
  EXPECT_EQ(w.length, 8u);
  EXPECT_EQ(w.data, kSamples);
  EXPECT_EQ(w.borrowed, 0);
}

// `length` counts bytes, not 16-bit units, so three samples give 3. The unsigned values come
// through as stored, neither shifted to signed ones nor widened.
TEST(ReadWaveFileTest, EightBitFileKeepsItsBytes) {
  auto r = ReadAsSample(MakeWav8({0, 128, 255}, 1, 22050));
  EXPECT_TRUE(r.sink.entries.empty());
  EXPECT_EQ(r.wave.bitsPerSample, 8);
  EXPECT_EQ(r.wave.sampleRate, 22050u);
  EXPECT_EQ(r.wave.data, (std::vector<std::uint8_t>{0, 128, 255}));
  EXPECT_EQ(r.wave.length, 3u);
}

// A case of the chunk walk: the file, the messages and whether it reads.
struct WalkCase {
  // Becomes the last part of the googletest name, so it has to consist of letters and digits and
  // be unique within its table.
  const char* name;
  std::vector<std::uint8_t> bytes;
  // Compared as a whole list, so the order counts, and an empty list demands that the walk says
  // nothing.
  Texts messages;  // UTF-8
  // Not the same as having no messages: a skipped unlisted chunk is reported and the read still
  // succeeds.
  bool reads;
};

// Holds no state of its own; the Chunks and Truncated tables both run through the one test body
// below.
class ChunkWalkTest : public ::testing::TestWithParam<WalkCase> {};

TEST_P(ChunkWalkTest, ShowsItsMessagesAndReadsOrNot) {
  const WalkCase& c = GetParam();
  auto r = ReadAsSample(c.bytes);
  EXPECT_EQ(r.sink.Utf8Texts(), c.messages);
  for (const auto& e : r.sink.entries) EXPECT_EQ(e.style, MessageStyle::Plain);
  if (c.reads) {
    EXPECT_EQ(r.wave.data, kSamples);
    EXPECT_EQ(r.wave.length, kSamples.size());
    EXPECT_EQ(r.wave.dataSize, kSamples.size());
    EXPECT_EQ(r.wave.bitsPerSample, 16);
  } else {
    // A failed read must leave no samples behind, even when it failed late, for example in a file
    // whose format chunk was read and whose data chunk is cut short.
    EXPECT_TRUE(r.wave.data.empty());
    EXPECT_EQ(r.wave.length, 0u);
    EXPECT_FALSE(r.wave.HasSamples());
  }
}

// With an even size the next tag follows the body directly; the odd size of `kThree` puts a pad
// byte in between.
const std::vector<std::uint8_t> kFour = {1, 2, 3, 4};
const std::vector<std::uint8_t> kThree = {1, 2, 3};

// The walk has a fixed order: the RIFF and WAVE tags, the optional chunks before the format, the
// format, an optional "fact", then other chunks up to the data. A mismatch up to and including
// "fact" ends the read; after that an unlisted tag costs only a message. In OddChunkWithPadByte
// the format ends at byte 36 and the 3-byte "junk" body at 47, so the data tag stands at 48; a
// walk that forgot the pad byte would look for it one byte early.
INSTANTIATE_TEST_SUITE_P(
    Chunks, ChunkWalkTest,
    ::testing::Values(
        WalkCase{"DataRightAfterFmt", WavBuilder().Fmt(1, 44100, 16).Data(kSamples).Build(), {}, true},
        // One message naming LIST, and the read still succeeds.
        WalkCase{"ListAfterFmt",
                 WavBuilder().Fmt(1, 44100, 16).Chunk("LIST", kFour).Data(kSamples).Build(),
                 {TagMessage("LIST")}, true},
        WalkCase{"ListBeforeFmt",
                 WavBuilder().Chunk("LIST", kFour).Fmt(1, 44100, 16).Data(kSamples).Build(),
                 {TagMessage("fmt ")}, false},
        // The four chunks allowed before the format chunk, in their order.
        WalkCase{"AllFourBeforeFmt",
                 WavBuilder()
                     .Chunk("PAD ", kFour)
                     .Chunk("bext", kFour)
                     .Chunk("minf", kFour)
                     .Chunk("elm1", kFour)
                     .Fmt(1, 44100, 16)
                     .Data(kSamples)
                     .Build(),
                 {}, true},
        WalkCase{"BextBeforeFmt",
                 WavBuilder().Chunk("bext", kFour).Fmt(1, 44100, 16).Data(kSamples).Build(), {}, true},
        // "PAD " is only skipped when it comes first.
        WalkCase{"BextThenPadBeforeFmt",
                 WavBuilder().Chunk("bext", kFour).Chunk("PAD ", kFour).Fmt(1, 44100, 16).Data(kSamples).Build(),
                 {TagMessage("fmt ")}, false},
        WalkCase{"TwoPadsBeforeFmt",
                 WavBuilder().Chunk("PAD ", kFour).Chunk("PAD ", kFour).Fmt(1, 44100, 16).Data(kSamples).Build(),
                 {TagMessage("fmt ")}, false},
        // Tags are four raw bytes: case matters.
        WalkCase{"UpperCaseFmt", WavBuilder().Chunk("FMT ", test::FmtBody(1, 44100, 16)).Data(kSamples).Build(),
                 {TagMessage("fmt ")}, false},
        WalkCase{"UpperCaseData",
                 WavBuilder().Fmt(1, 44100, 16).Chunk("DATA", kFour).Data(kSamples).Build(),
                 {TagMessage("DATA")}, true},
        // An odd-sized chunk is followed by its pad byte.
        WalkCase{"OddChunkWithPadByte",
                 WavBuilder().Fmt(1, 44100, 16).Chunk("junk", kThree).Data(kSamples).Build(),
                 {TagMessage("junk")}, true},
        WalkCase{"OddSilentChunkWithPadByte",
                 WavBuilder().Fmt(1, 44100, 16).Chunk("regn", kThree).Data(kSamples).Build(), {}, true},
        // A listed tag after an unlisted one is still skipped silently.
        WalkCase{"ListedAfterUnlisted",
                 WavBuilder()
                     .Fmt(1, 44100, 16)
                     .Chunk("LIST", kFour)
                     .Chunk("umid", kFour)
                     .Chunk("cue ", kFour)
                     .Data(kSamples)
                     .Build(),
                 {TagMessage("LIST"), TagMessage("cue ")}, true},
        WalkCase{"AllElevenSilentTags",
                 WavBuilder()
                     .Fmt(1, 44100, 16)
                     .Chunk("PAD ", kFour)
                     .Chunk("bext", kFour)
                     .Chunk("minf", kFour)
                     .Chunk("elm1", kFour)
                     .Chunk("vphd", kFour)
                     .Chunk("sav1", kFour)
                     .Chunk("pad ", kFour)
                     .Chunk("elmo", kFour)
                     .Chunk("regn", kFour)
                     .Chunk("ovwf", kFour)
                     .Chunk("umid", kFour)
                     .Data(kSamples)
                     .Build(),
                 {}, true},
        // Format chunks of 18 and 40 bytes are skipped by their own size.
        WalkCase{"Fmt18", WavBuilder().Fmt(1, 44100, 16, 2).Data(kSamples).Build(), {}, true},
        WalkCase{"Fmt40", WavBuilder().Fmt(1, 44100, 16, 24).Data(kSamples).Build(), {}, true},
        WalkCase{"Fact4", WavBuilder().Fmt(1, 44100, 16).Chunk("fact", kFour).Data(kSamples).Build(), {}, true},
        WalkCase{"Fact8",
                 WavBuilder().Fmt(1, 44100, 16).Chunk("fact", {1, 2, 3, 4, 5, 6, 7, 8}).Data(kSamples).Build(),
                 {TagMessage("fact")}, false},
        // "fact" is tested only right after the format chunk; later it is
        // an unlisted chunk like any other.
        WalkCase{"LateFact",
                 WavBuilder()
                     .Fmt(1, 44100, 16)
                     .Chunk("umid", kFour)
                     .Chunk("fact", {1, 2, 3, 4, 5, 6, 7, 8})
                     .Data(kSamples)
                     .Build(),
                 {TagMessage("fact")}, true},
        WalkCase{"NotRiff", WavBuilder().RiffTag("RIFX").Fmt(1, 44100, 16).Data(kSamples).Build(),
                 {TagMessage("RIFF")}, false},
        WalkCase{"LowerCaseRiff", WavBuilder().RiffTag("riff").Fmt(1, 44100, 16).Data(kSamples).Build(),
                 {TagMessage("RIFF")}, false},
        WalkCase{"NotWave", WavBuilder().WaveTag("AVI ").Fmt(1, 44100, 16).Data(kSamples).Build(),
                 {TagMessage("WAVE")}, false},
        // The RIFF size is never used.
        WalkCase{"WrongRiffSize", WavBuilder().RiffSize(7).Fmt(1, 44100, 16).Data(kSamples).Build(), {}, true},
        // A zero byte in an unlisted tag ends its name in the message.
        WalkCase{"TagWithZeroByte",
                 WavBuilder().Fmt(1, 44100, 16).Chunk(std::string("ab\0d", 4), kFour).Data(kSamples).Build(),
                 {TagMessage("ab")}, true}),
    [](const ::testing::TestParamInfo<WalkCase>& info) { return info.param.name; });

// ------------------------------------------------ short and lying files

std::vector<std::uint8_t> Prefix(const std::vector<std::uint8_t>& bytes, std::size_t n) {
  // `n` must not exceed the size of `bytes`. In the file of `MakeWav({1})` the RIFF header ends at
  // byte 12, the format chunk's header at 20, its body at 36 and the data header at 44, so cuts at
  // 10, 17, 30 and 40 fall inside one of these each.
  return std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
}

// FmtSizePastTheEnd names "data" and not "fmt ": the 16 bytes of the format are there to read, and
// only the skip by the chunk's own size leaves the file. The sizes near 2^32 test the position
// arithmetic: 0xFFFFFFFF plus a pad byte is 0 in 32 bits, and a walk that wrapped like this would
// go on looking for tags inside the chunk. DataPastTheEnd holds 6 of its 8 data bytes and yields
// none of them, since a short data chunk is not read in part.
INSTANTIATE_TEST_SUITE_P(
    Truncated, ChunkWalkTest,
    ::testing::Values(
        WalkCase{"EmptyFile", {}, {TagMessage("RIFF")}, false},
        WalkCase{"ThreeBytes", {'R', 'I', 'F'}, {TagMessage("RIFF")}, false},
        WalkCase{"NoFormType", Prefix(MakeWav({1}), 10), {TagMessage("WAVE")}, false},
        WalkCase{"EndsAfterFormType", Prefix(MakeWav({1}), 12), {TagMessage("fmt ")}, false},
        WalkCase{"EndsInsideFmtHeader", Prefix(MakeWav({1}), 17), {TagMessage("fmt ")}, false},
        WalkCase{"EndsInsideFmtBody", Prefix(MakeWav({1}), 30), {TagMessage("fmt ")}, false},
        // The format chunk must hold the 16 bytes of the format.
        WalkCase{"FmtOf14Bytes",
                 WavBuilder().Chunk("fmt ", Prefix(test::FmtBody(1, 44100, 16), 14)).Data(kSamples).Build(),
                 {TagMessage("fmt ")}, false},
        // A file that ends before its data chunk.
        WalkCase{"EndsAfterFmt", WavBuilder().Fmt(1, 44100, 16).Build(), {TagMessage("data")}, false},
        WalkCase{"EndsInsideDataHeader", Prefix(MakeWav({1}), 40), {TagMessage("data")}, false},
        // A data chunk that says more bytes than the file holds.
        WalkCase{"DataPastTheEnd", Prefix(MakeWav({1, 2, 3, 4}), 50), {TagMessage("data")}, false},
        WalkCase{"DataSizeHuge",
                 WavBuilder().Fmt(1, 44100, 16).ChunkWithSize("data", 0xFFFFFFFFu, kSamples).Build(),
                 {TagMessage("data")}, false},
        // A chunk whose size runs past the end: reported, skipped, and then
        // the file has no data chunk.
        WalkCase{"UnlistedChunkPastTheEnd",
                 WavBuilder().Fmt(1, 44100, 16).ChunkWithSize("junk", 0xFFFFFFFFu, kFour).Data(kSamples).Build(),
                 {TagMessage("junk"), TagMessage("data")}, false},
        WalkCase{"SilentChunkPastTheEnd",
                 WavBuilder().Fmt(1, 44100, 16).ChunkWithSize("umid", 1000, kFour).Data(kSamples).Build(),
                 {TagMessage("data")}, false},
        WalkCase{"FmtSizePastTheEnd",
                 WavBuilder().ChunkWithSize("fmt ", 0x80000000u, test::FmtBody(1, 44100, 16)).Data(kSamples).Build(),
                 {TagMessage("data")}, false},
        WalkCase{"ChunkBeforeFmtPastTheEnd",
                 WavBuilder().ChunkWithSize("PAD ", 0xFFFFFFF0u, kFour).Fmt(1, 44100, 16).Data(kSamples).Build(),
                 {TagMessage("fmt ")}, false},
        // An odd-sized last chunk without its pad byte.
        WalkCase{"OddChunkAtTheEndWithoutPad",
                 WavBuilder().Fmt(1, 44100, 16).Chunk("junk", kThree, false).Build(),
                 {TagMessage("junk"), TagMessage("data")}, false}),
    [](const ::testing::TestParamInfo<WalkCase>& info) { return info.param.name; });

// An empty data chunk is a found one: its tag is stored and nothing is reported, unlike a file
// without the chunk. Only the length or `HasSamples()` tells a caller that there is nothing to
// play.
TEST(ReadWaveFileTest, DataOfSizeZeroGivesLengthZero) {
  auto r = ReadAsSample(WavBuilder().Fmt(1, 44100, 16).Data({}).Build());
  EXPECT_TRUE(r.sink.entries.empty());
  EXPECT_EQ(r.wave.dataTag, FourCC("data"));
  EXPECT_EQ(r.wave.dataSize, 0u);
  EXPECT_EQ(r.wave.length, 0u);
  EXPECT_FALSE(r.wave.HasSamples());
}

// Three bytes are one and a half 16-bit samples. The reader does not round down to whole samples,
// so code that steps through the data two bytes at a time has to stop before a lone last byte.
TEST(ReadWaveFileTest, OddDataSizeIsKept) {
  auto r = ReadAsSample(WavBuilder().Fmt(1, 44100, 16).Data({1, 2, 3}).Build());
  EXPECT_TRUE(r.sink.entries.empty());
  EXPECT_EQ(r.wave.length, 3u);
  EXPECT_EQ(r.wave.data, kThree);
}

// The walk ends at the data chunk. Had it gone on, this LIST would have been reported, as it is
// when it stands before the data.
TEST(ReadWaveFileTest, BytesAfterTheDataChunkAreIgnored) {
  auto r = ReadAsSample(WavBuilder().Fmt(1, 44100, 16).Data(kSamples).Chunk("LIST", kFour).Build());
  EXPECT_TRUE(r.sink.entries.empty());
  EXPECT_EQ(r.wave.data, kSamples);
}

TEST(ReadWaveFileTest, MissingFileIsReported) {
  TempDir dir;
  RecordingSink sink;
  ScopedMessageSink scope(&sink);
  WaveData wave;
  // The wave holds data beforehand, so the checks below show that a failed open empties it and
  // does not leave the samples of an earlier read.
  wave.SetData({1, 2});
  ReadWaveFile(wave, dir.File("missing.wav"));
  EXPECT_EQ(sink.Utf8Texts(), (Texts{kNotFound}));
  EXPECT_EQ(sink.entries[0].style, MessageStyle::Plain);
  EXPECT_FALSE(wave.HasSamples());
  EXPECT_EQ(wave.length, 0u);
}

// The path exists but is a folder, and it is reported with the same message as a missing file, not
// with one about a missing RIFF tag.
TEST(ReadWaveFileTest, FolderIsNotASampleFile) {
  TempDir dir;
  RecordingSink sink;
  ScopedMessageSink scope(&sink);
  WaveData wave;
  ReadWaveFile(wave, dir.path());
  EXPECT_EQ(sink.Utf8Texts(), (Texts{kNotFound}));
  EXPECT_FALSE(wave.HasSamples());
}

// The file is created under its UTF-8 name, while the reader gets the path in the form `J` gives
// it, with a backslash before the file name. Both spellings have to lead to the same file.
TEST(ReadWaveFileTest, ShiftJisPathIsRead) {
  TempDir dir;
  WriteBytes(dir.File("あ.wav"), MakeWav({7}));
  RecordingSink sink;
  ScopedMessageSink scope(&sink);
  WaveData wave;
  ReadWaveFile(wave, J(dir.path() + "\\あ.wav"));
  EXPECT_TRUE(sink.entries.empty());
  EXPECT_EQ(wave.data, Pcm16Bytes({7}));
}

// The name is free text and not limited to the four bytes of a chunk tag. The expected text goes
// through `J` because it is compared with the entry's raw text.
TEST(ReportTagErrorTest, ShowsTheMessageAndTheNameInBrackets) {
  RecordingSink sink;
  ScopedMessageSink scope(&sink);
  ReportTagError("bitswidth");
  ASSERT_EQ(sink.entries.size(), 1u);
  EXPECT_EQ(sink.entries[0].text, J("不明なタグが検出されました。処理は継続可能です。 [bitswidth]"));
  EXPECT_EQ(sink.entries[0].style, MessageStyle::Plain);
}

}  // namespace
}  // namespace lirabell
