// The plan of a song drawn as a piano roll, one row per display line of its
// lyrics, like a lyric sheet: time across with the song's bars, pitch up,
// each sung note a bar labelled with its kana and coloured by why it sings
// what it sings, the lyric line above its row, a legend and the title.
#pragma once

#include <cstddef>
#include <string>

#include "picture/song_sheet.h"
#include "sing/song_plan.h"

namespace lirabell {

// At most this many notes are drawn; a plan with more is thinned (every
// n-th line kept) and the picture says so.
inline constexpr std::size_t kMaxDrawnNotes = 20000;

// The class a line's bar gets in the picture: "exact", "substitute",
// "vowel", "first-row", "melisma" or "silent".
const char* PictureKind(SungBecause because);

// The whole picture as an SVG document (UTF-8).
std::string DrawPlanSvg(const SongSheet& sheet, const SongPlan& plan);

}  // namespace lirabell
