// The plan of a song drawn as a piano roll, one row per display line of its
// lyrics, like a lyric sheet: time across with the song's bars, pitch up,
// each sung note a bar labelled with its kana and coloured by why it sings
// what it sings, the lyric line above its row, a legend and the title.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "picture/song_sheet.h"
#include "sing/song_plan.h"

namespace lirabell {

// At most this many notes are drawn; a plan with more is thinned (every
// n-th line kept) and the picture says so.
inline constexpr std::size_t kMaxDrawnNotes = 20000;

// The class a line's bar gets in the picture: "exact", "substitute",
// "vowel", "first-row", "melisma" or "silent".
const char* PictureKind(SungBecause because);

// Where the picture puts the song's time, in the picture's pixels: one row
// of the roll per display line, each from its line's start to the next's.
struct RollRow {
  std::int64_t fromUs = 0;
  std::int64_t toUs = 0;
  double top = 0;      // the lyric line above the roll
  double rollTop = 0;  // the roll
  std::string lyric;   // UTF-8
};

struct Playhead {
  double x = 0;
  double top = 0;
  double bottom = 0;
};

struct RollLayout {
  double width = 0;
  double height = 0;
  double left = 0;
  double rollWidth = 0;
  double rollHeight = 0;
  int lowNote = 60;   // the lowest note the rolls show
  int highNote = 72;  // the highest
  std::vector<RollRow> rows;

  // The row's x of a time (clamped to the row).
  double XOf(const RollRow& row, std::int64_t us) const;
  // Where a playhead at `us` stands; none before the first row or after the last.
  std::optional<Playhead> PlayheadAt(std::int64_t us) const;
};

RollLayout LayOutPlan(const SongSheet& sheet, const SongPlan& plan);

// The words of the picture (UTF-8): English, as --plan-picture draws it,
// unless a front-end gives its own (the window's roll is in Japanese).
struct PlanTexts {
  std::string untitled = "(untitled)";     // the title of a song without one
  std::string natural = " \u2014 natural singing";  // after the title, for natural singing
  // "thinned: 40000 lines, one of every 2 drawn", around its two numbers.
  std::string thinnedBefore = "thinned: ";
  std::string thinnedMiddle = " lines, one of every ";
  std::string thinnedAfter = " drawn";
  // The legend's label of each kind, in PictureKind's order: exact,
  // substitute, vowel, first-row, melisma, silent.
  std::array<std::string, 6> kinds = {"sung as written",
                                      "another row stands in",
                                      "its vowel stands in",
                                      "no row: the first row stands in",
                                      "holds the vowel before it",
                                      "before the first lyric: silent"};
};

// The whole picture as an SVG document (UTF-8).
std::string DrawPlanSvg(const SongSheet& sheet, const SongPlan& plan, const PlanTexts& texts = {});

}  // namespace lirabell
