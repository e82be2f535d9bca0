/*
 * Renders what AlignMorae returns as one short text and compares it with tables of notes and lyric
 * events. An event is a tick with a number of morae, and the morae are numbered through the events
 * in order, so the text shows which note took which mora. Later tests read the placed flags and
 * the raw ranges instead, where the text would hide a dropped event or grow far too long.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lyrics/natural_alignment.h"

namespace lirabell {
namespace {

// The alignment as one text: per note the morae it sings ("0", "1,2"), "-"
// for none, separated by blanks.
std::string Sung(const std::vector<std::int64_t>& notes, const std::vector<AlignmentEvent>& events) {
  const Alignment a = AlignMorae(notes, events, 480);
  std::string out;
  for (const auto& ranges : a.notes) {
    if (!out.empty()) out += ' ';
    std::string note;
    // Ranges are half open: begin 1 and end 3 add "1,2". A note may hold several ranges, and their
    // morae are joined by the same commas.
    for (const MoraRange& r : ranges)
      for (std::int64_t m = r.begin; m < r.end; ++m) note += (note.empty() ? "" : ",") + std::to_string(m);
    out += note.empty() ? "-" : note;
  }
  return out;
}

TEST(NaturalAlignment, EachEventStartsOnItsNoteAndItsMoraeFollow) {
  const std::vector<std::int64_t> quarters = {0, 480, 960, 1440};
  const std::vector<std::int64_t> eighths = {0, 240, 480, 720, 960, 1200};
  struct Case {
    const char* name;
    std::vector<std::int64_t> notes;
    std::vector<AlignmentEvent> events;
    const char* expected;
  };
  // In "early on eighths" the event at 150 lies 90 ticks from the note at 240 but 150 from the one
  // at 0, so it takes the second note. In "an event far before the first note" the dropped event
  // still uses up number 0, hence "1 2".
  const std::vector<Case> cases = {
      {"on the notes", quarters, {{0, 1}, {480, 1}, {960, 1}, {1440, 1}}, "0 1 2 3"},
      {"60 early, 40 late", quarters, {{0, 1}, {420, 1}, {1000, 1}, {1380, 1}}, "0 1 2 3"},
      {"early on eighths", eighths, {{0, 1}, {150, 1}, {400, 1}, {640, 1}, {900, 1}, {1110, 1}}, "0 1 2 3 4 5"},
      {"three morae over three notes", quarters, {{0, 3}, {1440, 1}}, "0 1 2 3"},
      {"melisma after an event", quarters, {{0, 1}, {1440, 1}}, "0 - - 1"},
      {"intro before the first event", quarters, {{960, 1}, {1440, 1}}, "- - 0 1"},
      {"three morae squeezed on one note", {0, 480}, {{0, 3}, {480, 1}}, "0,1,2 3"},
      {"more morae than notes left", {0, 480}, {{0, 1}, {480, 4}}, "0 1,2,3,4"},
      {"two events at one tick", quarters, {{0, 1}, {480, 1}, {480, 1}, {1440, 1}}, "0 1 2 3"},
      {"an event far after the last note", {0, 480}, {{0, 1}, {480, 1}, {5000, 2}}, "0 1"},
      {"an event far before the first note", {2000, 2480}, {{0, 1}, {2000, 1}, {2480, 1}}, "1 2"},
      {"no events", quarters, {}, "- - - -"},
  };
  for (const Case& c : cases) EXPECT_EQ(Sung(c.notes, c.events), c.expected) << c.name;
}

TEST(NaturalAlignment, FarEventsAreNotPlaced) {
  const Alignment a = AlignMorae({0, 480}, {{0, 1}, {3000, 1}}, 480);
  EXPECT_EQ(a.placed, (std::vector<bool>{true, false}));
  EXPECT_TRUE(AlignMorae({}, {{0, 1}}, 480).notes.empty());
}

TEST(NaturalAlignment, LargeInputsStayLinear) {
  // A million morae on one note, and ten thousand notes with an event each.
  const Alignment one = AlignMorae({0}, {{0, 1000000}}, 480);
  ASSERT_EQ(one.notes[0].size(), 1u);
  EXPECT_EQ(one.notes[0][0].end - one.notes[0][0].begin, 1000000);
  std::vector<std::int64_t> notes;
  std::vector<AlignmentEvent> events;
  for (int i = 0; i < 10000; ++i) {
    notes.push_back(i * 240);
    // The offsets cycle through -70, 0 and 70, giving ticks -70, 240, 550, 650: still ascending,
    // and less than half the 240-tick spacing away from the event's own note.
    events.push_back({i * 240 + (i % 3 - 1) * 70, 1});
  }
  const Alignment many = AlignMorae(notes, events, 480);
  for (int i = 0; i < 10000; ++i) ASSERT_EQ(many.notes[i][0].begin, i);
}

}  // namespace
}  // namespace lirabell
