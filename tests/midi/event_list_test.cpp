/*
 * Feeds hand-made track chunks to the event parser and checks the decoded fields, the stored bytes
 * and the exact list of messages shown. Most bodies go through ParseBody, which wraps them in a
 * chunk header and calls BuildTrack; the later tests then pair, parse again, edit or free the
 * resulting track. Two things outlive a single parse: the running status, which passes from one
 * track to the next, and the entries in the message sink. Tests that parse several bodies
 * therefore reset whichever of the two their expectations depend on. A final test runs random
 * bodies through parsing and editing with the messages discarded.
 */
#include "midi/event_list.h"

#include <gtest/gtest.h>

#include <random>

#include "midi/track_edit.h"

#include "midi_test_util.h"

namespace lirabell::test {
namespace {

// Resets the running status before each test, because it lives outside the tracks and a status
// left by an earlier test would change how a body without a status byte decodes. The scope is
// declared after the sink it points to, so it is destroyed first and the sink is never left
// installed after its own end.
class EventListTest : public ::testing::Test {
 protected:
  void SetUp() override { RunningStatus() = 0; }
  RecordingSink sink;
  ScopedMessageSink scoped{&sink};
};

TEST_F(EventListTest, DeltaTimesAreVariableLengthQuantities) {
  struct Case {
    Bytes delta;
    int expected;
  };
  // Seven bits per byte, highest first, with the top bit set on all but the last: 0x83 0xFF 0x7F
  // is 3 * 16384 + 127 * 128 + 127 = 65535.
  const Case cases[] = {{{0x00}, 0}, {{0x7F}, 127}, {{0x81, 0x00}, 128}, {{0x83, 0xFF, 0x7F}, 65535}};
  for (const Case& c : cases) {
    Bytes body = c.delta;
    // A delta alone is not an event, so a plain note-on follows it; without one the parser would
    // report an error and the check for no messages would fail.
    body.insert(body.end(), {0x90, 0x3C, 0x40});
    auto track = ParseBody(body);
    ASSERT_EQ(track->count(), 1);
    EXPECT_EQ(track->at(0).delta, c.expected);
  }
  EXPECT_TRUE(sink.Texts().empty());
}

TEST_F(EventListTest, DecodesEveryStatus) {
  struct Case {
    const char* name;
    Bytes body;  // one event, its delta included
    // The row values follow this order. Channel is 255 for events that belong to no channel, and a
    // field the event does not use stays 0.
    int kind, channel, note, velocity, subtype, value, length;
    Bytes data;  // expected leading bytes of data
    std::vector<std::string> messages;
  };
  // Some rows store something other than the raw bytes. A note-on with velocity 0 gets kind 0x80
  // while its data keeps 0x90. The tempo 07 A1 20 becomes the value 500000, and its three data
  // bytes stay zero. For 6/8 the value is 0x608: 6 in the high byte, and 8, which is 2 to the
  // power 3, in the low byte. A tempo of 0 and a 3/1 signature give a message and the values
  // 500000 and 0x404.
  const std::vector<Case> cases = {
      {"note on", {0x00, 0x93, 0x3C, 0x40}, 0x90, 3, 60, 64, 0, 0, 3, {0x93, 0x3C, 0x40}, {}},
      {"note on velocity 0", {0x00, 0x90, 0x3C, 0x00}, 0x80, 0, 60, 0, 0, 0, 3, {0x90, 0x3C, 0x00}, {}},
      {"note off", {0x00, 0x81, 0x3C, 0x20}, 0x80, 1, 60, 32, 0, 0, 3, {0x81, 0x3C, 0x20}, {}},
      {"note number 128", {0x00, 0x90, 0x80, 0x40}, 0x90, 0, 0, 0, 0, 0, 3, {0x90, 0x80, 0x40}, {BadNoteNumber()}},
      {"key pressure", {0x00, 0xA2, 0x3C, 0x11}, 0xA0, 2, 60, 0, 0, 17, 3, {0xA2}, {}},
      {"control", {0x00, 0xB0, 0x07, 0x64}, 0xB0, 0, 0, 0, 7, 100, 3, {0xB0, 0x07, 0x64}, {}},
      {"program", {0x00, 0xC5, 0x10}, 0xC0, 5, 0, 0, 0, 16, 2, {0xC5, 0x10}, {}},
      {"program 128", {0x00, 0xC0, 0x80}, 0xC0, 0, 0, 0, 0, 0, 2, {0xC0, 0x80}, {BadProgram()}},
      {"channel pressure", {0x00, 0xD1, 0x22}, 0xD0, 1, 0, 0, 0, 34, 2, {0xD1, 0x22}, {}},
      {"pitch bend", {0x00, 0xE0, 0x01, 0x40}, 0xE0, 0, 1, 0, 0, 64, 3, {0xE0, 0x01, 0x40}, {}},
      {"system exclusive",
       {0x00, 0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x01, 0xF7},
       0xF0, 255, 0, 0, 0, 0, 7,
       {0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x01, 0xF7},
       {}},
      {"escape", {0x00, 0xF7, 0x02, 0x01, 0x02}, 0xF7, 255, 0, 0, 0, 0, 4, {0xF7, 0x02, 0x01, 0x02}, {}},
      {"tempo", {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}, 0xFF, 255, 0, 0, 0x51, 500000, 3, {0, 0, 0}, {}},
      {"tempo 0", {0x00, 0xFF, 0x51, 0x03, 0x00, 0x00, 0x00}, 0xFF, 255, 0, 0, 0x51, 500000, 3, {0, 0, 0}, {BadTempo()}},
      {"time signature 6/8",
       {0x00, 0xFF, 0x58, 0x04, 0x06, 0x03, 0x18, 0x08},
       0xFF, 255, 0, 0, 0x58, 0x608, 4, {0x06, 0x03, 0x18, 0x08}, {}},
      {"time signature 3/1",
       {0x00, 0xFF, 0x58, 0x04, 0x03, 0x00, 0x18, 0x08},
       0xFF, 255, 0, 0, 0x58, 0x404, 4, {0x03, 0x00}, {BadTimeSignature()}},
      {"key signature", {0x00, 0xFF, 0x59, 0x02, 0x01, 0x01}, 0xFF, 255, 0, 0, 0x59, 0, 2, {0x01, 0x01}, {}},
      {"sequence number", {0x00, 0xFF, 0x00, 0x02, 0x00, 0x07}, 0xFF, 255, 0, 0, 0x00, 0, 2, {0, 0}, {}},
      {"channel prefix", {0x00, 0xFF, 0x20, 0x01, 0x05}, 0xFF, 255, 0, 0, 0x20, 0, 1, {0}, {}},
      {"SMPTE offset", {0x00, 0xFF, 0x54, 0x05, 1, 2, 3, 4, 5}, 0xFF, 255, 0, 0, 0x54, 0, 5, {0, 0, 0, 0, 0}, {}},
      {"end of track", {0x00, 0xFF, 0x2F, 0x00}, 0xFF, 255, 0, 0, 0x2F, 0, 0, {}, {}},
      {"lyric", {0x00, 0xFF, 0x05, 0x02, 0x82, 0xA0}, 0xFF, 255, 0, 0, 5, 0, 2, {0x82, 0xA0, 0x00}, {}},
      {"empty lyric", {0x00, 0xFF, 0x05, 0x00}, 0xFF, 255, 0, 0, 5, 0, 1, {0x00}, {}},
      {"sequencer specific", {0x00, 0xFF, 0x7F, 0x01, 0x41}, 0xFF, 255, 0, 0, 0x7F, 0, 1, {0x41, 0x00}, {}},
      {"meta type 9", {0x00, 0xFF, 0x09, 0x03, 'a', 'b', 'c'}, 0xFF, 255, 0, 0, 4, 0, 3, {'a', 'b', 'c', 0}, {}},
      // An unused meta type is dropped; its data is then the event's bytes
      // from the status byte.
      {"meta type 0x21", {0x00, 0xFF, 0x21, 0x01, 0x00}, 0, 255, 0, 0, 0x21, 0, 1, {0xFF}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // SetUp runs once for the whole table, so the status and messages of the row before must be
    // cleared here; otherwise each row's message list would also contain those of earlier rows.
    RunningStatus() = 0;
    sink.entries.clear();
    auto track = ParseBody(c.body);
    ASSERT_EQ(track->count(), 1);
    const MidiEvent& e = track->at(0);
    EXPECT_EQ(e.kind, c.kind);
    EXPECT_EQ(e.channel, c.channel);
    EXPECT_EQ(e.note, c.note);
    EXPECT_EQ(e.velocity, c.velocity);
    EXPECT_EQ(e.subtype, c.subtype);
    EXPECT_EQ(e.value, c.value);
    EXPECT_EQ(e.Length(), c.length);
    // The buffer keeps at least 8 bytes beyond the length. This is also what lets a row list the
    // zero after a text, as the lyric row does with three bytes for a length of 2.
    ASSERT_GE(e.BufferSize(), static_cast<std::size_t>(c.length) + 8);
    // Only as many bytes as the row lists are compared, so a row with two bytes for a length of 4
    // leaves the rest unchecked.
    EXPECT_EQ(StoredBytes(e, c.data.size()), c.data);
    EXPECT_EQ(sink.Texts(), c.messages);
    EXPECT_EQ(track->state, kTrackParsed);
  }
}

TEST_F(EventListTest, FixedSizeMetaEventsIgnoreTheirLengthByte) {
  // FF 00 00 still takes 5 bytes; FF 51 with a wrong length byte takes 6.
  auto track = ParseBody(TrackBuilder()
                             .Raw({0x00, 0xFF, 0x00, 0x00, 0x00, 0x00})
                             .Raw({0x00, 0xFF, 0x51, 0x00, 0x07, 0xA1, 0x20})
                             .NoteOn(5, 0, 60, 100)
                             .bytes());
  // Both length bytes say 0. Had the parser followed them, the data bytes would have been read as
  // further deltas and events, and the note-on would not be the third event with delta 5.
  ASSERT_EQ(track->count(), 3);
  EXPECT_EQ(track->at(1).value, 500000);
  EXPECT_EQ(track->at(2).kind, kKindNoteOn);
  EXPECT_EQ(track->at(2).delta, 5);
}

TEST_F(EventListTest, RunningStatusCarriesAcrossEventsAndTracks) {
  auto first = ParseBody({0x00, 0x92, 0x3C, 0x40, 0x00, 0x3E, 0x41, 0x00, 0xFF, 0x2F, 0x00});
  ASSERT_EQ(first->count(), 3);
  EXPECT_EQ(first->at(1).kind, kKindNoteOn);
  EXPECT_EQ(first->at(1).channel, 2);
  EXPECT_EQ(first->at(1).note, 0x3E);
  EXPECT_EQ(first->at(1).velocity, 0x41);
  // The copy of a running-status event begins at the delta's last byte.
  EXPECT_EQ(StoredBytes(first->at(1), 3), (Bytes{0x00, 0x3E, 0x41}));
  // A meta event leaves the running status alone; a new track keeps it.
  EXPECT_EQ(RunningStatus(), 0x92);
  // No status byte here: 0x10 is the delta, 16, and the other two bytes are note and velocity
  // under the 0x92 left by the first track. Velocity 0 makes it a note-off.
  auto second = ParseBody({0x10, 0x40, 0x00});
  ASSERT_EQ(second->count(), 1);
  EXPECT_EQ(second->at(0).kind, kKindNoteOff);
  EXPECT_EQ(second->at(0).channel, 2);
  EXPECT_EQ(second->at(0).note, 0x40);
  EXPECT_EQ(second->at(0).delta, 16);
  // System exclusive becomes the running status.
  ParseBody({0x00, 0xF0, 0x01, 0xF7});
  EXPECT_EQ(RunningStatus(), 0xF0);
  EXPECT_TRUE(sink.Texts().empty());
}

TEST_F(EventListTest, UndecodableEventIsReportedAndSkipped) {
  // No running status yet: 0x3C and 0xF4 decode neither way.
  auto track = ParseBody({0x00, 0x3C, 0x00, 0xF4, 0x00, 0x90, 0x3C, 0x40});
  // A byte that cannot be decoded costs its delta and itself, and still leaves a dropped event in
  // the list. Parsing picks up at the next delta, so the note-on is found, and the message comes
  // once per bad event rather than once per track.
  ASSERT_EQ(track->count(), 3);
  EXPECT_EQ(track->at(0).kind, kKindDropped);
  EXPECT_EQ(track->at(1).kind, kKindDropped);
  EXPECT_EQ(track->at(2).kind, kKindNoteOn);
  EXPECT_EQ(sink.Texts(), (std::vector<std::string>{UndefinedEvent(), UndefinedEvent()}));
}

TEST_F(EventListTest, TruncatedChunksEndParsing) {
  struct Case {
    const char* name;
    Bytes body;
    int count;
    std::vector<std::string> messages;
  };
  Bytes endless{0x00, 0x90, 0x3C, 0x40};
  // Each 0xFF has the top bit set, so this delta has no last byte and only the end of the chunk
  // can stop it.
  endless.insert(endless.end(), 1000, 0xFF);
  const std::vector<Case> cases = {
      {"delta with no event", {0x00, 0x90, 0x3C, 0x40, 0x00}, 2, {InternalError()}},
      {"delta cut at the last byte", {0x00, 0x90, 0x3C, 0x40, 0x81}, 2, {InternalError(), InternalError()}},
      {"endless delta", endless, 2, {InternalError(), InternalError()}},
      {"unterminated system exclusive", {0x00, 0xF0, 0x01, 0x02}, 1, {InternalError()}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sink.entries.clear();
    auto track = ParseBody(c.body);
    EXPECT_EQ(track->count(), c.count);
    // Where the chunk ends inside a delta, the valid note-on is followed by one dropped event. The
    // unterminated system exclusive is kept as an event of its own kind, which is why the count
    // tells the two outcomes apart.
    EXPECT_EQ(track->at(track->count() - 1).kind, c.count == 1 ? kKindSysEx : kKindDropped);
    EXPECT_EQ(sink.Texts(), c.messages);
  }
}

TEST_F(EventListTest, TextLengthBeyondTheBufferIsCut) {
  // A text length of 0x0FFFFFFF: the text is cut at the end of the track
  // buffer instead of reading past it.
  auto track = ParseBody({0x00, 0xFF, 0x05, 0xFF, 0xFF, 0xFF, 0x7F, 'a'});
  ASSERT_EQ(track->count(), 1);
  // The text begins at offset 15: 8 bytes of chunk header, the delta, FF 05 and four length bytes.
  // What is left of the track's capacity from there on becomes the length, although the chunk
  // itself holds just one text byte.
  EXPECT_EQ(track->at(0).Length(), kTrackCapacity - 15);
  EXPECT_EQ(track->at(0).ByteAt(0), 'a');
  EXPECT_EQ(sink.Texts(), (std::vector<std::string>{InternalError(), DataTooLarge(), OversizedEvent()}));
}

TEST_F(EventListTest, FullListStopsParsingWithOneMessage) {
  // Program changes in running status take two bytes each.
  Bytes body{0x00, 0xC0, 0x01};
  // With the first program change this makes one event more than the list can hold. The added ones
  // carry program 2, so the last stored event having value 2 shows the list was filled in order up
  // to its limit.
  for (int i = 0; i < kMaxEventsPerTrack; ++i) body.insert(body.end(), {0x00, 0x02});
  auto track = ParseBody(body);
  EXPECT_EQ(track->count(), kMaxEventsPerTrack);
  EXPECT_EQ(track->at(kMaxEventsPerTrack - 1).value, 2);
  EXPECT_EQ(sink.Texts(), (std::vector<std::string>{TooManyEvents()}));

  sink.entries.clear();
  body.resize(body.size() - 2);  // exactly full: no message
  EXPECT_EQ(ParseBody(body)->count(), kMaxEventsPerTrack);
  EXPECT_TRUE(sink.Texts().empty());
}

TEST_F(EventListTest, RefusedChunksLeaveTheTrackEmpty) {
  struct Case {
    const char* name;
    Bytes chunk;
    int limit;  // -1: the chunk's size
    std::string message;
  };
  const Bytes body{0x00, 0xFF, 0x2F, 0x00};
  // The body is 4 bytes, so a declared length of 5 is one too many. The limit of 6 ends inside the
  // 8-byte chunk header, before the length has been read in full.
  const std::vector<Case> cases = {
      {"unknown tag", Chunk("MThd", body), -1, NotTrackChunk()},
      {"length past the limit", Chunk("MTrk", body, 5), -1, InternalError()},
      {"length near 4 GiB", Chunk("XFKM", body, 0xFFFFFFFFu), -1, InternalError()},
      {"limit inside the header", Chunk("XFIH", body), 6, InternalError()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sink.entries.clear();
    const int limit = c.limit < 0 ? static_cast<int>(c.chunk.size()) : c.limit;
    // BuildTrack is called directly because ParseBody passes the chunk's real size as the limit,
    // which would make the last row impossible.
    auto track = BuildTrack(kTrackCapacity, limit, 0, c.chunk.data());
    EXPECT_EQ(track->count(), 0);
    EXPECT_EQ(track->size, 0);
    EXPECT_EQ(sink.Texts(), std::vector<std::string>{c.message});
  }
  // The three chunk tags are all taken.
  for (const char* tag : {"MTrk", "XFIH", "XFKM"}) EXPECT_EQ(ParseBody(body, tag)->count(), 1) << tag;
}

TEST_F(EventListTest, LongEventsWarnOncePerTrackAndAtRelease) {
  const std::string text300(300, 'x');
  const Bytes body = TrackBuilder().Lyric(0, text300).Lyric(0, text300).Meta(0, 0x7F, text300).bytes();
  auto track = ParseBody(body);
  // Each of the three texts is over 256 bytes and gives DataTooLarge when stored. OversizedEvent
  // comes once, right after the first, and is then held back for the rest of this track.
  EXPECT_EQ(sink.Texts(), (std::vector<std::string>{DataTooLarge(), OversizedEvent(), DataTooLarge(), DataTooLarge()}));
  sink.entries.clear();
  FreeTrack(*track);  // the sequencer-specific event is exempt
  EXPECT_EQ(sink.Texts(), (std::vector<std::string>{AddFailed(), AddFailed()}));
  EXPECT_EQ(track->count(), 0);

  // A new track re-arms the warning. 256 bytes warn; SetEventData only warns
  // above 256. A long system exclusive is stored twice.
  sink.entries.clear();
  Bytes sysex{0x00, 0xF0};
  sysex.insert(sysex.end(), 297, 0x01);
  sysex.push_back(0xF7);
  const Bytes body2 = TrackBuilder().Lyric(0, std::string(256, 'y')).Raw(sysex).bytes();
  auto track2 = ParseBody(body2);
  // The 256-byte lyric gives only OversizedEvent. The system exclusive is 299 bytes, so its two
  // stores give DataTooLarge twice, while the oversize warning has already been used up for this
  // track.
  EXPECT_EQ(sink.Texts(), (std::vector<std::string>{OversizedEvent(), DataTooLarge(), DataTooLarge()}));
}

TEST_F(EventListTest, NoteNumberWarningOncePerTrack) {
  auto track = ParseBody({0x00, 0x90, 0x90, 0x40, 0x00, 0x80, 0xFF, 0x40});
  // Both note bytes, 0x90 and 0xFF, are above 127. Each event is kept with note and velocity set
  // to 0, but only the first one is reported.
  ASSERT_EQ(track->count(), 2);
  EXPECT_EQ(track->at(1).note, 0);
  EXPECT_EQ(track->at(1).velocity, 0);
  EXPECT_EQ(sink.Texts(), std::vector<std::string>{BadNoteNumber()});
}

TEST_F(EventListTest, ParseAgainGivesTheFileEventsQuietly) {
  // Starts on the running status of a track before (note-on, channel 1); a
  // note that only "all notes off" ends, one ended at its own tick, and an
  // oversized lyric. Pairing drops both notes.
  RunningStatus() = 0x91;
  const Bytes body = TrackBuilder()
                         .Raw({0x00, 0x40, 0x64})
                         .Control(480, 1, 123, 0)
                         .NoteOn(0, 2, 50, 90)
                         .NoteOff(0, 2, 50)
                         .Lyric(0, std::string(300, 'x'))
                         .EndOfTrack(0)
                         .bytes();
  auto track = ParseBody(body);
  const std::size_t shown = sink.Texts().size();
  ASSERT_GT(shown, 0u);
  PairNoteEvents(*track);
  ASSERT_EQ(track->count(), 3);  // the control, the lyric, the end
  // A different status is put in place before the second parse. It must not leak into the result,
  // where the first event still has to decode as a note-on on channel 1 under 0x91, and it must
  // still be there afterwards.
  RunningStatus() = 0xC5;

  const auto again = ParseAgain(*track);
  EXPECT_EQ(RunningStatus(), 0xC5);
  EXPECT_EQ(sink.Texts().size(), shown) << "its messages were shown by the first parse";
  ASSERT_EQ(again->count(), 6);
  const std::vector<std::pair<int, int>> kindAndChannel = {{kKindNoteOn, 1},  {kKindControl, 1}, {kKindNoteOn, 2},
                                                           {kKindNoteOff, 2}, {kKindMeta, 255},  {kKindMeta, 255}};
  for (int i = 0; i < again->count(); ++i) {
    EXPECT_EQ(again->at(i).kind, kindAndChannel[static_cast<std::size_t>(i)].first) << i;
    EXPECT_EQ(again->at(i).channel, kindAndChannel[static_cast<std::size_t>(i)].second) << i;
  }
  // The control has the only delta that is not 0, so everything from it onwards sits at tick 480,
  // including the two notes that pairing had removed from the first track.
  EXPECT_EQ(Ticks(*again), (std::vector<long long>{0, 480, 480, 480, 480, 480}));
}

TEST_F(EventListTest, NewTrackIsEmptyAndNew) {
  auto track = NewTrack();
  EXPECT_EQ(track->state, kTrackNew);
  EXPECT_EQ(track->capacity, kTrackCapacity);
  EXPECT_EQ(track->count(), 0);
  EXPECT_EQ(track->size, 0);
}

TEST_F(EventListTest, EventDataAccess) {
  MidiEvent event;
  event.kind = 7;
  // Kind and data are set beforehand so that the checks below see InitEvent clear them, and not
  // just the state of a fresh event.
  event.AssignData(nullptr, 3);
  InitEvent(event);
  EXPECT_EQ(event.kind, 0);
  EXPECT_EQ(event.channel, 255);
  EXPECT_FALSE(event.HasData());

  const std::uint8_t abc[] = {'a', 'b', 'c'};
  SetEventData(event, abc, 3);
  EXPECT_EQ(event.Length(), 3);
  EXPECT_EQ(event.BufferSize(), 11u);
  EXPECT_EQ(event.Text(), "abc");
  // Index 10 is the last of the 3 + 8 bytes: past the length but still readable without a message.
  EXPECT_EQ(GetEventByte(event, 10), 0);
  EXPECT_EQ(GetEventByte(event, 2), 'c');
  std::uint8_t copy[8] = {};
  EXPECT_EQ(CopyEventData(event, copy, 8), 3);
  EXPECT_EQ(copy[2], 'c');
  EXPECT_TRUE(sink.Texts().empty());

  // Writing past length + 8 grows the buffer, keeping the `length` bytes.
  SetEventByte(event, 5, 'z');
  // Index 5 fitted into the 8 spare bytes, but index 20 does not, so the buffer grows to 20 + 1 +
  // 8 = 29. Growing carries over only the 3 bytes within the length, so the 'z' written at 5 is
  // gone and reads 0.
  SetEventByte(event, 20, 'q');
  EXPECT_EQ(event.BufferSize(), 29u);
  EXPECT_EQ(event.Text(), "abc");
  EXPECT_EQ(event.ByteAt(5), 0);
  EXPECT_EQ(event.ByteAt(20), 'q');
  EXPECT_EQ(event.Length(), 3);
  EXPECT_TRUE(sink.Texts().empty());

  // Out of range, negative, or no data at all: a message, nothing touched.
  MidiEvent empty;
  InitEvent(empty);
  // The buffer now has 29 bytes, yet reading index 11 is refused: the limit for GetEventByte is
  // the length plus 8, not the buffer's size. Each of the six bad calls down to the CopyEventData
  // adds one message.
  EXPECT_EQ(GetEventByte(event, 11), 0);
  EXPECT_EQ(GetEventByte(event, -1), 0);
  SetEventByte(event, -1, 'x');
  EXPECT_EQ(GetEventByte(empty, 0), 0);
  SetEventByte(empty, 0, 'x');
  EXPECT_FALSE(empty.HasData());
  EXPECT_EQ(CopyEventData(empty, copy, 8), 0);
  EXPECT_EQ(sink.Texts(), std::vector<std::string>(6, EventDataError()));

  sink.entries.clear();
  // 257 is the smallest size that warns. The warning does not stop the store, as the length shows.
  const Bytes big(257, 'b');
  SetEventData(event, big.data(), 257);
  EXPECT_EQ(event.Length(), 257);
  EXPECT_EQ(sink.Texts(), std::vector<std::string>{DataTooLarge()});
  // The copy never writes past the caller's buffer.
  EXPECT_EQ(CopyEventData(event, copy, 8), 8);
}

}  // namespace
}  // namespace lirabell::test

namespace lirabell::test {
namespace {

TEST(EventListRobustnessTest, RandomChunksParseAndEditSafely) {
  DiscardSink discard;
  ScopedMessageSink scoped(&discard);
  // A fixed seed makes every run produce the same bodies, so a failing trial can be repeated. The
  // running status is not reset, and trials also start on whatever the one before left behind.
  std::mt19937 random(2024);
  for (int trial = 0; trial < 1000; ++trial) {
    Bytes body(random() % 80);
    // About a quarter of the bytes are forced to 0xFF, which makes meta events and long deltas far
    // more frequent than uniform bytes would.
    for (auto& b : body) b = static_cast<std::uint8_t>(random() % 4 == 0 ? 0xFF : random());
    auto track = ParseBody(body, trial % 2 ? "MTrk" : "XFKM");
    EXPECT_EQ(track->state, kTrackParsed);
    // An event uses up at least one byte of the body, so the count cannot exceed the body's size;
    // an empty body gives no events.
    EXPECT_LE(track->count(), static_cast<int>(body.size()));
    PairNoteEvents(*track);
    KeepTopNotes(*track, 255);
    MidiSong song;
    // Ownership passes to the song here, so from now on the track has to be reached, and finally
    // freed, through song.lyricTrack.
    song.lyricTrack = std::move(track);
    ReplaceRubyReadings(song);
    IsSingleByteLyrics(song);
    FreeTrack(*song.lyricTrack);
  }
}

}  // namespace
}  // namespace lirabell::test
