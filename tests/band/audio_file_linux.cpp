// The tags of the encoded formats, read back from the files' bytes by the
// tests' own reader (support/tag_reader.h): UTF-8 credits whole in FLAC, Ogg
// and MP3, no text that makes a second tag line, and a file of its format
// even with no samples. (The Windows build writes WAV only.)
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "band/audio_file.h"
#include "band/audio_tags.h"
#include "support/tag_reader.h"
#include "support/test_support.h"

namespace lirabell {
namespace {

using test::ReadTags;
using test::TagMap;

std::vector<std::int16_t> Tone(double seconds) {
  std::vector<std::int16_t> samples(static_cast<std::size_t>(seconds * 44100) * 2);
  for (std::size_t i = 0; i < samples.size(); ++i)
    samples[i] = static_cast<std::int16_t>(6000 * std::sin(2 * M_PI * 440.0 * static_cast<double>(i / 2) / 44100));
  return samples;
}

ReadTags ReadBack(AudioFormat format, const std::vector<std::uint8_t>& bytes) {
  switch (format) {
    case AudioFormat::kFlac: return test::ReadFlacTags(bytes);
    case AudioFormat::kOgg: return test::ReadOggTags(bytes);
    default: return test::ReadMp3Tags(bytes);
  }
}

// The tags as the format names them.
TagMap Expected(AudioFormat format, const AudioTags& tags) {
  const bool id3 = format == AudioFormat::kMp3;
  TagMap map;
  if (!tags.title.empty()) map.emplace(id3 ? "TIT2" : "TITLE", tags.title);
  if (!tags.artist.empty()) map.emplace(id3 ? "TPE1" : "ARTIST", tags.artist);
  if (!tags.composer.empty()) map.emplace(id3 ? "TCOM" : "COMPOSER", tags.composer);
  if (!tags.lyricist.empty()) map.emplace(id3 ? "TEXT" : "LYRICIST", tags.lyricist);
  return map;
}

TEST(AudioFileTags, EncodedFormatsCarryTheCreditsWholeInUtf8) {
  test::TempDir dir;
  const std::vector<std::int16_t> tone = Tone(0.5);
  struct Case {
    AudioTags tags;
    AudioTags read;  // what a tag reader finds
  };
  const AudioTags credits{"春よ、来い(はるよこい)", "松任谷由実", "作曲者の名前", "作詞者の名前"};
  const std::vector<Case> cases = {
      {credits, credits},
      // Longer than ID3v1's 30 bytes, and cut there in a character before.
      {{"さくらさくらさくらさくらさくら", "歌手", "", ""}, {"さくらさくらさくらさくらさくら", "歌手", "", ""}},
      // A forged line and control characters stay inside their one tag.
      {{"Ti\x1btle\nARTIST=forged", "\x07Singer", "", "Ly\rricist"}, {"Title ARTIST=forged", "Singer", "", "Ly ricist"}},
      {{}, {}},
  };
  for (const AudioFormat format : {AudioFormat::kFlac, AudioFormat::kOgg, AudioFormat::kMp3}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(AudioFormatName(format)) + " " + c.tags.title);
      const std::string path = dir.File(std::string("tagged.") + AudioFormatName(format));
      ASSERT_TRUE(WriteAudioFile(path, tone, format, c.tags));
      const ReadTags read = ReadBack(format, test::ReadBytes(path));
      EXPECT_TRUE(read.streamOk) << read.problem;
      EXPECT_EQ(read.tags, Expected(format, c.read));
      EXPECT_FALSE(read.id3v1) << "an ID3v1 tag holds Latin-1 only";
      // And the audio is still the tone's length to a decoder.
      const auto seconds = AudioFileSeconds(path);
      ASSERT_TRUE(seconds.has_value());
      EXPECT_NEAR(*seconds, 0.5, 0.06);
    }
  }
}

TEST(AudioFileTags, VorbisCommentsKeepTheEncodersVendor) {
  test::TempDir dir;
  for (const AudioFormat format : {AudioFormat::kFlac, AudioFormat::kOgg}) {
    const std::string path = dir.File(std::string("vendor.") + AudioFormatName(format));
    ASSERT_TRUE(WriteAudioFile(path, Tone(0.1), format, {"t", "a", "c", "l"}));
    const std::string vendor = ReadBack(format, test::ReadBytes(path)).vendor;
    EXPECT_NE(vendor.find(format == AudioFormat::kFlac ? "libFLAC" : "libVorbis"), std::string::npos) << vendor;
  }
}

TEST(AudioFile, NoSamplesStillMakeAFileOfItsFormat) {
  test::TempDir dir;
  for (const AudioFormat format : {AudioFormat::kWav, AudioFormat::kFlac, AudioFormat::kOgg, AudioFormat::kMp3}) {
    SCOPED_TRACE(AudioFormatName(format));
    const std::string path = dir.File(std::string("empty.") + AudioFormatName(format));
    // Over a file that was whole: it is replaced by another whole one.
    ASSERT_TRUE(WriteAudioFile(path, Tone(0.2), format, {"t", "", "", ""}));
    ASSERT_TRUE(WriteAudioFile(path, {}, format, {"t", "", "", ""}));
    const std::vector<std::uint8_t> bytes = test::ReadBytes(path);
    ASSERT_FALSE(bytes.empty());
    if (format != AudioFormat::kWav) {
      const ReadTags read = ReadBack(format, bytes);
      EXPECT_TRUE(read.streamOk) << read.problem;
      if (format == AudioFormat::kFlac) {
        EXPECT_LE(read.samples, 1u);
      }
    }
    const auto seconds = AudioFileSeconds(path);
    ASSERT_TRUE(seconds.has_value());
    EXPECT_LT(*seconds, 0.05);
  }
}

}  // namespace
}  // namespace lirabell
