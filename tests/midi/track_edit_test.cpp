/*
 * Checks the edits made to a track after parsing: pairing note-ons with note-offs, thinning chords
 * and overlaps to one voice, inserting and deleting events, and reading or rewriting lyric texts.
 * Tracks are built by hand or parsed from bytes, edited, and reduced to short summaries or
 * absolute ticks for comparison. Pairing expects a freshly parsed track and thinning a paired one,
 * so the state set on a track matters as much as its events. Messages go to a recording sink,
 * which shows whether an edit reported a problem.
 */
#include "midi/track_edit.h"

#include <gtest/gtest.h>

#include <random>

#include "midi_test_util.h"

namespace lirabell::test {
namespace {

// What a test looks at in an event after an edit.
struct Seen {
  int kind, delta, note, duration;
  bool operator==(const Seen&) const = default;
};

// Lets GoogleTest print the fields when a comparison fails, instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const Seen& s) {
  return os << "{kind " << s.kind << ", delta " << s.delta << ", note " << s.note << ", duration " << s.duration
            << "}";
}

std::vector<Seen> Summary(const MidiTrack& track) {
  std::vector<Seen> out;
  for (int i = 0; i < track.count(); ++i) {
    const MidiEvent& e = track.at(i);
    out.push_back({e.kind, e.delta, e.note, e.duration});
  }
  return out;
}

// Sets the state by hand, so a test can start from a parsed or paired track without running the
// parser or the pairing first.
MidiTrack TrackOf(std::vector<std::unique_ptr<MidiEvent>> events, int state) {
  MidiTrack track;
  track.events = std::move(events);
  track.state = state;
  return track;
}

class TrackEditTest : public ::testing::Test {
 protected:
  // The running status lives outside the fixture, so a value left by an earlier test could change
  // how the next body is parsed.
  void SetUp() override { RunningStatus() = 0; }
  RecordingSink sink;
  // Declared after the sink, so it is destroyed first and the sink outlives its registration.
  ScopedMessageSink scoped{&sink};
};

// Seen holds no subtype, so this matches any meta event; in these tracks that is the end of track.
constexpr int kEnd = kKindMeta;

TEST_F(TrackEditTest, PairsNotes) {
  struct Case {
    const char* name;
    Bytes body;
    std::vector<Seen> expected;
  };
  // In the second case the notes start at 0 and 100 and the offs fall at 200 and 300. The first
  // note takes the first off (200 - 0) and the second takes the other (300 - 100), so both last
  // 200. The deltas of the removed offs, 100 + 100, pass to the end of track, which stays at tick
  // 300.
  const std::vector<Case> cases = {
      {"on and off", TrackBuilder().NoteOn(0, 0, 60, 100).NoteOff(480, 0, 60).EndOfTrack(480).bytes(),
       {{16, 0, 60, 480}, {kEnd, 960, 0, 0}}},
      {"first on with first off",
       TrackBuilder().NoteOn(0, 0, 60, 100).NoteOn(100, 0, 60, 100).NoteOff(100, 0, 60).NoteOff(100, 0, 60)
           .EndOfTrack(0).bytes(),
       {{16, 0, 60, 200}, {16, 100, 60, 200}, {kEnd, 200, 0, 0}}},
      {"unpaired notes vanish, ticks kept",
       TrackBuilder().NoteOff(0, 0, 50).NoteOn(100, 0, 62, 100).Control(100, 0, 7, 1).EndOfTrack(100).bytes(),
       {{0xB0, 200, 0, 0}, {kEnd, 100, 0, 0}}},
      {"zero length note vanishes",
       TrackBuilder().NoteOn(10, 0, 60, 100).NoteOff(0, 0, 60).EndOfTrack(5).bytes(), {{kEnd, 15, 0, 0}}},
      {"off of another channel or note does not end it",
       TrackBuilder().NoteOn(0, 0, 60, 100).NoteOff(10, 1, 60).NoteOff(10, 0, 61).NoteOff(10, 0, 60)
           .EndOfTrack(0).bytes(),
       {{16, 0, 60, 30}, {kEnd, 30, 0, 0}}},
      {"velocity 0 ends a note",
       TrackBuilder().NoteOn(0, 2, 60, 100).NoteOn(240, 2, 60, 0).EndOfTrack(0).bytes(),
       {{16, 0, 60, 240}, {kEnd, 240, 0, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto track = ParseBody(c.body);
    PairNoteEvents(*track);
    EXPECT_EQ(Summary(*track), c.expected);
    // The state changes even when no note is left, as in the unpaired and zero length cases.
    EXPECT_EQ(track->state, kTrackPaired);
  }
  EXPECT_TRUE(sink.Texts().empty());
}

// Pairing exactly as described step by step: from every note-on, walk on to
// the first matching note-off, removing it as soon as it is found.
std::vector<Seen> ReferencePairing(std::vector<Seen> ev, const std::vector<int>& channels) {
  struct E {
    Seen s;
    int channel;
  };
  std::vector<E> list;
  for (std::size_t i = 0; i < ev.size(); ++i) list.push_back({ev[i], channels[i]});
  // Hands the delta of the removed event to the one after it, so later events keep their absolute
  // ticks. The last event has no successor and its delta is lost.
  auto removeAt = [&list](std::size_t j) {
    if (j + 1 < list.size()) list[j + 1].s.delta += list[j].s.delta;
    list.erase(list.begin() + static_cast<long>(j));
  };
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i].s.kind != 0x90) continue;
    // The note-on is converted before a match is found. Without one its duration stays 0, and the
    // zero length pass below removes it.
    list[i].s.kind = 16;
    int sum = 0;
    for (std::size_t j = i + 1; j < list.size(); ++j) {
      // Added before the test, so that the sum includes the matching note-off's own delta and is
      // the full distance from the note-on.
      sum += list[j].s.delta;
      if (list[j].s.kind == 0x80 && list[j].channel == list[i].channel && list[j].s.note == list[i].s.note) {
        list[i].s.duration = sum;
        removeAt(j);
        break;
      }
    }
  }
  // The index stays put after a removal because the next event has moved into that place;
  // advancing would skip it.
  for (std::size_t i = 0; i < list.size();) {
    if (list[i].s.kind == 0x80) removeAt(i);
    else ++i;
  }
  // Only a duration of exactly 0 drops a note; a negative one is kept.
  for (auto& e : list)
    if (e.s.kind == 16 && e.s.duration == 0) e.s.kind = 0;
  for (std::size_t i = 0; i < list.size();) {
    if (list[i].s.kind == 0) removeAt(i);
    else ++i;
  }
  std::vector<Seen> out;
  for (const auto& e : list) out.push_back(e.s);
  return out;
}

TEST_F(TrackEditTest, PairingMatchesTheStepByStepWalk) {
  std::mt19937 random(12345);
  for (int trial = 0; trial < 300; ++trial) {
    std::vector<std::unique_ptr<MidiEvent>> events;
    std::vector<Seen> seen;
    std::vector<int> channels;
    const int n = 1 + static_cast<int>(random() % 30);
    for (int i = 0; i < n; ++i) {
      const int pick = static_cast<int>(random() % 5);
      const int kind = pick < 2 ? 0x90 : pick < 4 ? 0x80 : 0xB0;
      // Two pitches, two channels and deltas of 0 to 2 make overlaps, repeated notes and zero
      // lengths frequent in short tracks.
      auto e = MakeEvent(kind, static_cast<int>(random() % 3), 60 + static_cast<int>(random() % 2), 0,
                         static_cast<int>(random() % 2));
      // The reference looks only at the kind, while a note-on of velocity 0 counts as a note-off,
      // so the velocity must not be 0 here.
      e->velocity = 100;
      seen.push_back({e->kind, e->delta, e->note, 0});
      channels.push_back(e->channel);
      events.push_back(std::move(e));
    }
    MidiTrack track = TrackOf(std::move(events), kTrackParsed);
    PairNoteEvents(track);
    ASSERT_EQ(Summary(track), ReferencePairing(seen, channels)) << "trial " << trial;
  }
  EXPECT_TRUE(sink.Texts().empty());
}

TEST_F(TrackEditTest, StateAndNegativeDeltasAreReported) {
  {
    auto track = ParseBody(TrackBuilder().NoteOn(0, 0, 60, 1).NoteOff(5, 0, 60).bytes());
    KeepTopNotes(*track, 0);  // not paired yet
    PairNoteEvents(*track);
    PairNoteEvents(*track);  // paired already
    EXPECT_EQ(track->count(), 1);
    EXPECT_EQ(track->at(0).duration, 5);
    // One message for thinning an unpaired track and one for pairing twice. Both calls leave the
    // events as they were.
    EXPECT_EQ(sink.Texts(), std::vector<std::string>(2, InternalError()));
  }
  sink.entries.clear();
  {
    // A note-off 5 ticks before its note-on: a negative duration.
    std::vector<std::unique_ptr<MidiEvent>> events;
    events.push_back(MakeEvent(0x90, 10, 60));
    events.back()->velocity = 1;
    events.push_back(MakeEvent(0x80, -5, 60));
    events.push_back(EndEvent(0));
    MidiTrack track = TrackOf(std::move(events), kTrackParsed);
    PairNoteEvents(track);
    // The note starts at 10 and its off falls at 5, so the duration is -5. The off's delta of -5
    // passes to the end of track, and the whole is reported once.
    EXPECT_EQ(Summary(track), (std::vector<Seen>{{16, 10, 60, -5}, {kEnd, -5, 0, 0}}));
    EXPECT_EQ(sink.Texts(), std::vector<std::string>{InternalError()});
  }
  sink.entries.clear();
  {
    std::vector<std::unique_ptr<MidiEvent>> events;
    events.push_back(MakeEvent(0, 5));
    events.push_back(MakeEvent(0xB0, -10));
    events.push_back(MakeEvent(0, 7));
    MidiTrack track = TrackOf(std::move(events), kTrackParsed);
    RemoveDroppedEvents(track);
    // The first dropped event hands on its 5, giving 5 - 10 = -5, which is reported. The 7 of the
    // last one has no event to go to.
    EXPECT_EQ(Summary(track), (std::vector<Seen>{{0xB0, -5, 0, 0}}));
    EXPECT_EQ(sink.Texts(), std::vector<std::string>{InternalError()});
  }
}

TEST_F(TrackEditTest, KeepTopNotes) {
  struct Case {
    const char* name;
    std::vector<std::tuple<int, int, int, int>> notes;  // delta, note, duration, channel
    int endDelta;
    int channel;
    std::vector<Seen> expected;
  };
  std::vector<std::tuple<int, int, int, int>> bigChord;
  // 37 and 100 share no factor, so each pitch from 0 to 99 occurs once in scrambled order. The top
  // note, 99, comes at index 27, in neither the first nor the last place.
  for (int note = 0; note < 100; ++note) bigChord.emplace_back(0, (note * 37) % 100, 480, 0);
  // In the overlap case note 60 would last until 600, but the next note starts at 480, so it is
  // cut to 480. The channel argument picks whose notes do the cutting: a note of channel 1 is also
  // shortened by one of channel 0.
  const std::vector<Case> cases = {
      {"chord keeps its highest note", {{0, 60, 480, 0}, {0, 64, 480, 0}, {0, 67, 480, 0}}, 480, 0,
       {{16, 0, 67, 480}, {kEnd, 480, 0, 0}}},
      {"two equal top notes: the first is cut away", {{0, 67, 480, 0}, {0, 67, 480, 0}, {0, 60, 480, 0}}, 480, 0,
       {{16, 0, 67, 480}, {kEnd, 480, 0, 0}}},
      {"chord at the last tick is not thinned", {{0, 60, 0, 0}, {0, 64, 0, 0}}, 0, 0,
       {{16, 0, 60, 0}, {16, 0, 64, 0}, {kEnd, 0, 0, 0}}},
      {"other channels are not thinned", {{0, 60, 0, 1}, {0, 64, 0, 1}}, 10, 0,
       {{16, 0, 60, 0}, {16, 0, 64, 0}, {kEnd, 10, 0, 0}}},
      {"channel 255 thins every channel", {{0, 60, 0, 1}, {0, 64, 0, 2}}, 10, 255, {{16, 0, 64, 0}, {kEnd, 10, 0, 0}}},
      {"overlap is cut at the next note", {{0, 60, 600, 0}, {480, 62, 100, 0}}, 520, 0,
       {{16, 0, 60, 480}, {16, 480, 62, 100}, {kEnd, 520, 0, 0}}},
      {"a note of another channel is cut at the next note of the channel", {{0, 50, 600, 1}, {480, 62, 100, 0}}, 520,
       0, {{16, 0, 50, 480}, {16, 480, 62, 100}, {kEnd, 520, 0, 0}}},
      {"a chord of 100 notes", bigChord, 480, 0, {{16, 0, 99, 480}, {kEnd, 480, 0, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::unique_ptr<MidiEvent>> events;
    for (const auto& [delta, note, duration, channel] : c.notes) events.push_back(MakeEvent(16, delta, note, duration, channel));
    events.push_back(EndEvent(c.endDelta));
    // Must be marked as paired, since thinning a track in another state only reports an error.
    MidiTrack track = TrackOf(std::move(events), kTrackPaired);
    KeepTopNotes(track, c.channel);
    EXPECT_EQ(Summary(track), c.expected);
  }
  EXPECT_TRUE(sink.Texts().empty());
}

TEST_F(TrackEditTest, InsertEventAtTick) {
  struct Case {
    const char* name;
    std::vector<int> deltas;  // lyrics, then an end of track
    int tick;
    std::vector<long long> ticks;  // afterwards
    int insertedAt;
  };
  // Inserting at 240 between events at 0 and 480 splits the delta of 480 into 240 and 240, so
  // nothing after it moves. Only a tick past the end shifts an old event: the end of track goes
  // from 960 to 2000.
  const std::vector<Case> cases = {
      {"empty track", {}, 300, {300}, 0},
      {"between events", {0, 480, 480}, 240, {0, 240, 480, 960}, 1},
      {"after the events at that tick", {0, 480, 0, 480}, 480, {0, 480, 480, 480, 960}, 3},
      {"never after the end of track", {0, 960, 0}, 960, {0, 960, 960, 960}, 2},
      {"past the end: the end of track moves", {0, 480, 480}, 2000, {0, 480, 2000, 2000}, 2},
      {"before the only event", {100}, 50, {50, 100}, 0},
      {"past the only event", {100}, 150, {150, 150}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MidiTrack track;
    for (std::size_t i = 0; i < c.deltas.size(); ++i)
      track.events.push_back(i + 1 == c.deltas.size() ? EndEvent(c.deltas[i]) : LyricEvent(c.deltas[i], "a"));
    auto event = LyricEvent(0, "new");
    // Taken before the move, because the track then owns the event. Comparing addresses later
    // shows that this very object was inserted.
    MidiEvent* inserted = event.get();
    InsertEventAtTick(std::move(event), track, c.tick);
    EXPECT_EQ(Ticks(track), c.ticks);
    // Stops the test here if the index is out of range, before at() is called with it.
    ASSERT_LT(c.insertedAt, track.count());
    EXPECT_EQ(&track.at(c.insertedAt), inserted);
  }
}

TEST_F(TrackEditTest, InsertIntoAFullTrackIsRefused) {
  MidiTrack track;
  for (int i = 0; i < kMaxEventsPerTrack; ++i) track.events.push_back(MakeEvent(0xB0, 1));
  InsertEventAtTick(LyricEvent(0, "x"), track, 5);
  EXPECT_EQ(track.count(), kMaxEventsPerTrack);
  EXPECT_EQ(sink.Texts(), std::vector<std::string>{TooManyEvents()});
}

TEST_F(TrackEditTest, DeleteEventMovesItsDelta) {
  MidiTrack track;
  for (int delta : {10, 20, 30}) track.events.push_back(MakeEvent(0xB0, delta));
  DeleteEvent(track, 1);
  // The deleted event's 20 joins the following 30, so the last event stays at tick 60.
  EXPECT_EQ(Ticks(track), (std::vector<long long>{10, 60}));
  DeleteEvent(track, 1);  // the last: its delta goes with it
  EXPECT_EQ(Ticks(track), (std::vector<long long>{10}));
  // Indexes outside the track are ignored, as the unchanged count shows.
  DeleteEvent(track, 5);
  DeleteEvent(track, -1);
  EXPECT_EQ(track.count(), 1);
}

MidiSong SongWithLyrics(const std::vector<std::string>& texts) {
  MidiSong song;
  song.lyricTrack = std::make_unique<MidiTrack>();
  for (const std::string& text : texts) song.lyricTrack->events.push_back(LyricEvent(0, text));
  return song;
}

TEST_F(TrackEditTest, ReplaceRubyReadings) {
  struct Case {
    const char* name;
    std::string text;
    std::string expected;
  };
  // The reading takes the place of the one character before the bracket, which may be one or two
  // bytes long, and both brackets go. In the last case the first bracket opens the reading and the
  // second belongs to it, so b gives way to "[c".
  const std::vector<Case> cases = {
      {"one kanji", J("漢[かん]"), J("かん")},
      {"only the character before the bracket", J("漢字[かんじ]"), J("漢かんじ")},
      {"single-byte character", "xa[b]", "xb"},
      {"bracket at byte 0", "[ab]", "ab"},
      {"bracket at byte 1", "x[ab]", "ab"},
      {"no brackets", J("かん"), J("かん")},
      {"bytes after the bracket are not examined", "ab[[c]", "a[c"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MidiSong song = SongWithLyrics({c.text});
    ReplaceRubyReadings(song);
    const MidiEvent& e = song.lyricTrack->at(0);
    EXPECT_EQ(std::string(e.Text()), c.expected);
    EXPECT_EQ(e.Length(), static_cast<int>(c.expected.size()));
  }
  // The length is taken again from the text, and other events are passed over.
  MidiSong song = SongWithLyrics({"abc"});
  // Longer than the three bytes of text, so the 3 expected below shows that the length is renewed
  // even without brackets.
  song.lyricTrack->at(0).SetLength(5);
  auto text = MakeEvent(kKindMeta, 0);
  text->subtype = 1;
  SetEventData(*text, reinterpret_cast<const std::uint8_t*>("a[b]"), 4);
  song.lyricTrack->events.push_back(std::move(text));
  ReplaceRubyReadings(song);
  EXPECT_EQ(song.lyricTrack->at(0).Length(), 3);
  EXPECT_EQ(song.lyricTrack->at(1).Text(), "a[b]");
  EXPECT_TRUE(sink.Texts().empty());
}

TEST_F(TrackEditTest, IsSingleByteLyrics) {
  struct Case {
    std::vector<std::string> texts;
    bool expected;
  };
  // A kana makes the answer false even after ASCII in the same text, while the full-width dash
  // before YOU does not. With no text to judge the answer is true.
  const std::vector<Case> cases = {
      {{"LOVE"}, true},
      {{"LOVE", J("－YOU")}, true},
      {{"LOVE", J("LOVEあ")}, false},
      {{J("あ")}, false},
      {{""}, true},
      {{}, true},
  };
  for (const Case& c : cases) {
    MidiSong song = SongWithLyrics(c.texts);
    // The message guards against an empty list, on which back() is undefined.
    EXPECT_EQ(IsSingleByteLyrics(song), c.expected) << (c.texts.empty() ? "" : c.texts.back());
  }
  // An empty lyric (FF 05 00 gives length 1 and a zero byte) and other
  // meta events are passed over.
  MidiSong song = SongWithLyrics({"LA"});
  // Built by count, because a literal holding only a zero byte would convert to an empty string.
  song.lyricTrack->events.push_back(LyricEvent(0, std::string(1, '\0')));
  auto title = MakeEvent(kKindMeta, 0);
  title->subtype = 3;
  const std::string kana = J("あ");
  // The same kana as a lyric gives false above, so a true result shows that the title was not
  // looked at.
  SetEventData(*title, reinterpret_cast<const std::uint8_t*>(kana.data()), 2);
  song.lyricTrack->events.push_back(std::move(title));
  EXPECT_TRUE(IsSingleByteLyrics(song));
  EXPECT_TRUE(IsSingleByteLyrics(MidiSong{}));
}

}  // namespace
}  // namespace lirabell::test
