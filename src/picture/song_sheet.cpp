/*
 * Turns a loaded song into the title, bars and display lines of a lyric sheet. One walk of the
 * melody track finds the end tick and the time signatures, and the bar loop then needs both. The
 * lyrics come from a separate walk, so a song without a melody still gets its words and lines but
 * no bars.
 */
#include "picture/song_sheet.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "midi/song_info.h"
#include "platform/cp932.h"

namespace lirabell {
std::string DisplayText(const std::string& cp932) {
  std::string out;
  bool inRuby = false;
  for (std::size_t i = 0; i < cp932.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(cp932[i]);
    // A trail byte can equal a mark: the katakana 0x83 0x5E ends in '^'. Both bytes are therefore
    // taken together; a lead byte at the very end counts as a single character.
    if (IsLeadByte(c) && i + 1 < cp932.size()) {
      if (!inRuby) out.append(cp932, i, 2);
      ++i;
      continue;
    }
    if (c == '[') inRuby = true;
    else if (c == ']') inRuby = false;
    else if (!inRuby && c != '/' && c != '%' && c != '<' && c != '>' && c != '^') out += static_cast<char>(c);
  }
  return out;
}

std::int64_t SongSheet::Microseconds(std::int64_t tick) const { return clock_.Microseconds(tick); }

SongSheet ReadSongSheet(const MidiSong& song) {
  SongSheet sheet;
  sheet.division_ = song.division > 0 ? song.division : 480;
  std::vector<std::pair<std::int64_t, int>> signatures;  // tick -> numerator * 256 + denominator
  if (song.melodyTrack) {
    bool ended = false;
    WalkTicks(*song.melodyTrack, [&](const MidiEvent& event, std::int64_t tick) {
      // Until the end of track, the furthest event end counts; the end of track then overrides it,
      // even when a note lasts longer.
      if (!ended) sheet.endTick = std::max(sheet.endTick, tick + std::max(event.duration, 0));
      if (event.kind != kKindMeta) return;
      if (event.IsEndOfTrack() && !ended) {
        sheet.endTick = tick;
        ended = true;
      }
      if (event.subtype == kMetaTimeSignature) signatures.emplace_back(tick, event.value);
    });
  }
  if (song.melodyTrack) sheet.clock_ = TickClock(*song.melodyTrack, sheet.division_);
  sheet.title = Cp932ToUtf8Lossy(ReadSongInfo(song).title);

  // Bars: each time signature starts a bar; 4/4 until the first.
  std::int64_t tick = 0;
  std::int64_t barLength = 4LL * sheet.division_;
  std::size_t next = 0;
  while (tick < sheet.endTick && sheet.barTicks.size() < kMaxSheetBars) {
    while (next < signatures.size() && signatures[next].first <= tick) {
      const int numerator = signatures[next].second / 256;
      const int denominator = signatures[next].second % 256;
      // With 480 ticks a quarter, 6/8 gives 4 * 480 * 6 / 8 = 1440. A zero part keeps the previous
      // length, and the minimum of 1 keeps the loop advancing.
      if (numerator > 0 && denominator > 0)
        barLength = std::max<std::int64_t>(1, 4LL * sheet.division_ * numerator / denominator);
      ++next;
    }
    sheet.barTicks.push_back(tick);
    std::int64_t end = tick + barLength;
    // A signature within a bar starts a new one there.
    if (next < signatures.size() && signatures[next].first < end) end = signatures[next].first;
    tick = end;
  }

  // Display lines: a line ends after an event holding "/" or "%"; an event
  // starting with "<" or ">" starts a new page, so a new line.
  if (song.lyricTrack) {
    bool open = false;
    WalkTicks(*song.lyricTrack, [&](const MidiEvent& event, std::int64_t at) {
      if (!event.IsLyric()) return;
      const std::string text(event.Text());
      if (!text.empty() && (text[0] == '<' || text[0] == '>')) open = false;
      const std::string shown = DisplayText(text);
      if (!shown.empty()) sheet.words.push_back({at, Cp932ToUtf8Lossy(shown)});
      // An event of marks alone opens no line, so startTick is that of the first visible text.
      if (!open && !shown.empty()) {
        sheet.lines.push_back({at, std::string()});
        open = true;
      }
      if (open) sheet.lines.back().text += Cp932ToUtf8Lossy(shown);
      // Searching raw bytes works here, since code page 932 trail bytes start at 0x40, above both
      // marks.
      if (text.find('/') != std::string::npos || text.find('%') != std::string::npos) open = false;
    });
  }
  return sheet;
}

}  // namespace lirabell
