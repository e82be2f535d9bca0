/*
 * Writes small song files into a temporary folder, loads them with LoadSong and checks the
 * resulting MidiSong together with the messages shown. A complete file holds a melody chunk, an
 * XFIH header chunk and an XFKM lyric chunk, and the tests leave out, cut short or falsify these
 * one by one. A failed load still leaves a melody track behind, possibly empty, so the checks can
 * read it in each case. The running status survives from one load to the next, which one test
 * relies on and the fixture otherwise resets.
 */
#include "midi/song_reader.h"

#include <gtest/gtest.h>

#include "midi_test_util.h"

namespace lirabell::test {
namespace {

// The helpers below give the complete expected texts, code and wording, and are compared exactly;
// a changed message must be changed here as well.
std::string NotKaraoke() { return FormatCodedMessage("XFDT", 0x2F000001, J("カラオケ用MIDIファイルではありません。")); }
std::string NotMidi() {
  return FormatCodedMessage("M0DT", 0x04000004, J("MIDIファイルではないか、ファイルにマックバイナリがついています。"));
}
std::string BadTrackCount() { return FormatCodedMessage("M0DT", 0x04000003, J("トラック数に誤りがあります。")); }
std::string CannotOpen() {
  return FormatCodedMessage("GENE", 0x01000007,
                            J("ファイルが開けませんでした。ファイルリストを絶対パスで記述してみてください。\n"
                              "あるいは、出力フォルダや作業フォルダの設定などを確認してください。"));
}

// The note-off comes at tick 480 and the end of track 480 later, so both this track and the lyric
// track end at tick 960.
Bytes Melody() { return TrackBuilder().NoteOn(0, 0, 60, 100).NoteOff(480, 0, 60).EndOfTrack(480).bytes(); }
Bytes Lyrics() { return TrackBuilder().Lyric(0, J("か")).EndOfTrack(960).bytes(); }

// Member order matters: the path is built from the folder, and the scope points to the sink, so
// each must follow what it uses. The destructor frees the song while the sink is still installed,
// so messages from that release are recorded too.
class SongReaderTest : public ::testing::Test {
 protected:
  void SetUp() override { RunningStatus() = 0; }

  // Writes the bytes and loads them; the messages of the load are in sink.
  void Load(const Bytes& bytes) {
    WriteSong(path, bytes);
    LoadSong(song, path);
  }
  ~SongReaderTest() override { FreeSong(song); }

  TempDir dir;
  std::string path = dir.File("song.mid");
  RecordingSink sink;
  ScopedMessageSink scoped{&sink};
  MidiSong song;
};

TEST_F(SongReaderTest, LoadsAKaraokeSong) {
  for (bool macBinary : {false, true}) {
    SCOPED_TRACE(macBinary ? "MacBinary" : "bare");
    SongOptions options;
    options.macBinary = macBinary;
    // Unlike the 960 that an empty file leaves in place, so the check below proves that the value
    // was read from the file.
    options.division = 96;
    const Bytes file = MakeSongFile(Melody(), MinimalXfih(), Lyrics(), options);
    Load(file);
    EXPECT_TRUE(sink.Texts().empty());
    EXPECT_EQ(song.fileSize, static_cast<int>(file.size()));
    EXPECT_EQ(song.fileCapacity, kSongFileCapacity);
    EXPECT_EQ(song.division, 96);
    ASSERT_TRUE(song.melodyTrack);
    EXPECT_EQ(song.melodyTrack->state, kTrackPaired);
    ASSERT_EQ(song.melodyTrack->count(), 2);
    EXPECT_EQ(song.melodyTrack->at(0).kind, kKindPairedNote);
    EXPECT_EQ(song.melodyTrack->at(0).duration, 480);
    // Pairing folds the note-off into the note as its duration of 480. The delta of the removed
    // event goes to the next one, 480 + 480 = 960, so the end stays at its tick.
    EXPECT_EQ(song.melodyTrack->at(1).delta, 960);
    ASSERT_TRUE(song.xfHeaderTrack);
    EXPECT_EQ(song.xfHeaderTrack->count(), 1);
    EXPECT_EQ(song.xfHeaderSize, 8 + 4);
    // The copy holds the whole chunk, with its 8-byte header before the 4-byte body.
    EXPECT_EQ(song.xfHeaderData, Chunk("XFIH", MinimalXfih()));
    ASSERT_TRUE(song.lyricTrack);
    EXPECT_EQ(song.lyricTrack->state, kTrackParsed);
    ASSERT_EQ(song.lyricTrack->count(), 2);
    EXPECT_EQ(song.lyricTrack->at(0).Text(), J("か"));
    FreeSong(song);
  }
}

TEST_F(SongReaderTest, FailureTable) {
  struct Case {
    const char* name;
    Bytes file;
    std::vector<std::string> messages;
    int melodyEvents;
    bool xfHeader;
    bool lyrics;
  };
  SongOptions format1;
  format1.format = 1;
  format1.trackCount = 2;
  SongOptions twoTracks;
  twoTracks.trackCount = 2;
  SongOptions longHeader;
  longHeader.headerLength = 10;
  // Bytes 8 and 9 are where a MIDI header has its format. Zeros there pass as format 0, so this
  // text gets as far as the message about not being a MIDI file, while the other text, with "e "
  // in that place, is refused as a wrong format.
  Bytes textWithZeros{'T', 'e', 'x', 't', ' ', 'f', 'i', 'l', 0, 0, 'e', '\n'};
  Bytes melodyTooLong = MakeSongFile(std::nullopt, std::nullopt, std::nullopt);
  // The false lengths are put in by hand: the melody claims almost 4 GiB. Further down the XFIH
  // claims 100 bytes, though fewer than that remain in the file with the lyric chunk included.
  for (const Bytes& b : {Chunk("MTrk", Melody(), 0xFFFFFFF0u), Chunk("XFIH", MinimalXfih())})
    melodyTooLong.insert(melodyTooLong.end(), b.begin(), b.end());
  Bytes xfihTooLong = MakeSongFile(Melody(), std::nullopt, std::nullopt);
  for (const Bytes& b : {Chunk("XFIH", MinimalXfih(), 100), Chunk("XFKM", Lyrics())})
    xfihTooLong.insert(xfihTooLong.end(), b.begin(), b.end());

  const std::vector<Case> cases = {
      {"format 1", MakeSongFile(Melody(), MinimalXfih(), Lyrics(), format1), {NotKaraoke()}, 0, false, false},
      {"two tracks", MakeSongFile(Melody(), MinimalXfih(), Lyrics(), twoTracks), {BadTrackCount()}, 0, false, false},
      {"text file", Bytes{'j', 'u', 's', 't', ' ', 's', 'o', 'm', 'e', ' ', 't', 'e', 'x', 't'}, {NotKaraoke()}, 0,
       false, false},
      {"text file with zeros at 8 and 9", textWithZeros, {NotMidi()}, 0, false, false},
      {"header length ignored", MakeSongFile(Melody(), MinimalXfih(), Lyrics(), longHeader), {}, 2, true, true},
      {"no XF chunks", MakeSongFile(Melody(), std::nullopt, std::nullopt), {NotKaraoke()}, 2, false, false},
      {"XFIH first", MakeSongFile(std::nullopt, MinimalXfih(), Lyrics()), {NotKaraoke()}, 0, true, true},
      {"XFIH without XFKM", MakeSongFile(Melody(), MinimalXfih(), std::nullopt), {NotKaraoke()}, 2, true, false},
      // The refused melody chunk is reported by the builder and by note
      // pairing (the empty track was never parsed); the walk then finds no
      // XFIH past the end of the bytes read.
      {"melody length near 4 GiB", melodyTooLong, {InternalError(), InternalError(), NotKaraoke()}, 0, false, false},
      {"XFIH longer than the file", xfihTooLong, {InternalError(), NotKaraoke()}, 2, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared after the previous row's FreeSong, so messages from that release cannot count
    // towards this row.
    sink.entries.clear();
    Load(c.file);
    EXPECT_EQ(sink.Texts(), c.messages);
    ASSERT_TRUE(song.melodyTrack);
    // A loaded melody counts 2 events: the paired note and the end of track.
    EXPECT_EQ(song.melodyTrack->count(), c.melodyEvents);
    EXPECT_EQ(static_cast<bool>(song.xfHeaderTrack), c.xfHeader);
    EXPECT_EQ(static_cast<bool>(song.lyricTrack), c.lyrics);
    FreeSong(song);
  }
}

TEST_F(SongReaderTest, TooLongXfihKeepsNoCopy) {
  Bytes file = MakeSongFile(Melody(), std::nullopt, std::nullopt);
  const Bytes xfih = Chunk("XFIH", MinimalXfih(), 100);
  file.insert(file.end(), xfih.begin(), xfih.end());
  Load(file);
  // The track object exists although its chunk was refused, so a caller has to look at the count
  // and not just at the pointer. Neither the raw copy nor its size is set.
  ASSERT_TRUE(song.xfHeaderTrack);
  EXPECT_EQ(song.xfHeaderTrack->count(), 0);
  EXPECT_TRUE(song.xfHeaderData.empty());
  EXPECT_EQ(song.xfHeaderSize, 0);
}

TEST_F(SongReaderTest, UnreadableFileShowsThePathThenGene) {
  const std::string missing = dir.File("missing.mid");
  LoadSong(song, missing);
  ASSERT_EQ(sink.entries.size(), 2u);
  EXPECT_EQ(sink.entries[0].text, missing);
  EXPECT_EQ(sink.entries[0].style, MessageStyle::Plain);
  EXPECT_EQ(sink.entries[1].text, CannotOpen());
  EXPECT_EQ(sink.entries[1].style, MessageStyle::SystemModal);
  EXPECT_EQ(song.fileSize, 0);
  ASSERT_TRUE(song.melodyTrack);
  // Even without a file the load goes on as far as pairing the empty melody track, then stops
  // before any lyric track is made.
  EXPECT_EQ(song.melodyTrack->state, kTrackPaired);
  EXPECT_EQ(song.melodyTrack->count(), 0);
  EXPECT_FALSE(song.lyricTrack);
}

TEST_F(SongReaderTest, EmptyFileShowsNothing) {
  Load({});
  EXPECT_TRUE(sink.Texts().empty());
  EXPECT_EQ(song.fileSize, 0);
  // The song keeps 960 as its division when there is no header to read, and unlike a missing file
  // an empty one raises no message.
  EXPECT_EQ(song.division, 960);
  EXPECT_EQ(song.melodyTrack->count(), 0);
}

TEST_F(SongReaderTest, LongFileIsCutWithoutMessage) {
  SongOptions options;
  // The padding comes after the XF chunks, so the cut at the capacity removes only filler and the
  // lyrics are still found.
  options.trailing.assign(400000, 0x55);
  Load(MakeSongFile(Melody(), MinimalXfih(), Lyrics(), options));
  EXPECT_EQ(song.fileSize, kSongFileCapacity);
  EXPECT_TRUE(sink.Texts().empty());
  EXPECT_TRUE(song.lyricTrack);
}

TEST_F(SongReaderTest, RunningStatusCarriesIntoTheNextSong) {
  // The first song's melody leaves 0x91 as running status (its lyric and
  // XF chunks hold only meta events).
  Load(MakeSongFile(TrackBuilder().NoteOn(0, 1, 60, 100).NoteOn(10, 1, 60, 0).EndOfTrack(0).bytes(), MinimalXfih(),
                    Lyrics()));
  // Releasing the song does not reset the running status. The next melody's 40 50 is therefore a
  // note-on on channel 1, and 0A 40 00 ends it 10 ticks later.
  FreeSong(song);
  Load(MakeSongFile(TrackBuilder().Raw({0x00, 0x40, 0x50, 0x0A, 0x40, 0x00}).EndOfTrack(0).bytes(), MinimalXfih(),
                    Lyrics()));
  ASSERT_EQ(song.melodyTrack->count(), 2);
  EXPECT_EQ(song.melodyTrack->at(0).channel, 1);
  EXPECT_EQ(song.melodyTrack->at(0).note, 0x40);
  EXPECT_EQ(song.melodyTrack->at(0).duration, 10);
  EXPECT_TRUE(sink.Texts().empty());
}

TEST_F(SongReaderTest, FreeSongReportsLongEvents) {
  Load(MakeSongFile(Melody(), TrackBuilder().Meta(0, 1, std::string(256, 'i')).bytes(),
                    TrackBuilder().Lyric(0, std::string(300, 'a')).bytes()));
  sink.entries.clear();
  FreeSong(song);
  // One message each for the header text of 256 bytes and the lyric of 300, so 256 already counts
  // as too long at release.
  EXPECT_EQ(sink.Texts(), std::vector<std::string>(2, AddFailed()));
  EXPECT_FALSE(song.melodyTrack);
  EXPECT_FALSE(song.lyricTrack);
  EXPECT_FALSE(song.xfHeaderTrack);
  EXPECT_TRUE(song.fileData.empty());
  FreeSong(song);  // a second release is harmless
}

TEST_F(SongReaderTest, ReadWholeFileReadsUpToTheLimit) {
  WriteSong(path, Bytes{1, 2, 3, 4, 5});
  std::vector<std::uint8_t> buffer(8, 0);
  // Starts at -1 so that the check proves the call sets it. The file has 5 bytes and the buffer
  // room for 8, so the limit of 3 alone decides; the bytes behind it stay untouched.
  int count = -1;
  EXPECT_TRUE(ReadWholeFile(path, buffer, 3, count));
  EXPECT_EQ(count, 3);
  EXPECT_EQ(buffer, (Bytes{1, 2, 3, 0, 0, 0, 0, 0}));
  EXPECT_TRUE(sink.Texts().empty());
}

}  // namespace
}  // namespace lirabell::test
