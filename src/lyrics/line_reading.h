// Reading a display line of lyrics as a whole.
//
// Karaoke files split a word where its notes change: "閉" on one note and
// "じ" on the next, or a kanji over two notes followed by its okurigana. A
// kanji read on its own gets no reading or the wrong one, so the texts of
// one display line are read together and the line's reading is given back
// to its events: kana are their own reading, a run of kanji takes what the
// reading leaves between the kana around it (its okurigana may stand in
// the following events). A run of kanji over several events shares its
// reading by the number of its characters in each.
//
// Texts are code page 932. Characters that are neither kana nor kanji
// (blanks, punctuation, Latin letters) are not read; they stay in their
// events where they were.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace lirabell {

// Lines whose reading text is longer than this (in characters) are read
// event by event: the match below stays cheap whatever the input.
inline constexpr std::size_t kLineReadingLimit = 256;

// Whether the text holds a character that needs a reading (a kanji, 々, ヶ).
bool NeedsReading(const std::string& cp932Text);

// The text without its kanji (what NeedsReading looks for).
std::string WithoutKanji(const std::string& cp932Text);

// The text the reading service reads for the line: its kana and kanji in
// order, a blank where other characters stood. Empty when the line is too
// long to be read as a whole (more than kLineReadingLimit characters).
std::string LineTextForReading(const std::vector<std::string>& cp932Texts);

// Gives the line's reading back to its texts: `out` holds each text with its
// kanji replaced by their part of the reading. False (and `out` untouched)
// when the reading does not fit the texts: a kana of the texts missing from
// the reading, a run of kanji with no reading, a kanji left in the reading,
// or reading left over. When the reading fits in more than one way, the way
// in which each text reads the morae `expectedMorae` gives it (per text, the
// notes it is sung on; 0 or missing: no guess) wins, then the one whose
// first kanji take the shortest reading.
bool SplitLineReading(const std::vector<std::string>& cp932Texts, const std::string& cp932Reading,
                      std::vector<std::string>& out, const std::vector<int>& expectedMorae = {});

}  // namespace lirabell
