// What a karaoke song file says about the song itself: its title and the
// people behind it, from the XF information header (the XFIH chunk).
//
// The header holds text meta events of ":"-separated fields:
//
//   XFhd:<date>:<country>:<category>:<beat>:<melody instrument>:<vocal type>:
//        <composer>:<lyricist>:<arranger>:<performer>:<programmer>:<keyword>
//   XFln:<language>:<song name>:<composer>:<lyricist>:<arranger>:<performer>:
//        <programmer>
//
// (XFln is the header in one language; a song may carry one per language.)
// The performer is the singer of a karaoke song. A field may list several
// names, each ended by "/" ("name/" or "name/name/").
#pragma once

#include <string>

#include "midi/event_list.h"

namespace lirabell {

// Code page 932 texts, each empty when the song does not say. Every field is
// cut at its own first zero byte, without control characters (a line break
// or tab becomes one space), and without the "/" and spaces that end or
// start it.
struct SongInfo {
  std::string title;     // XFln song name; else the melody track's sequence name (FF 03)
  std::string artist;    // the performer: XFln, else XFhd
  std::string composer;  // XFln, else XFhd
  std::string lyricist;  // XFln, else XFhd

  bool operator==(const SongInfo&) const = default;
};

// For each field, the first XFln event that fills it, then the first XFhd
// event that does.
SongInfo ReadSongInfo(const MidiSong& song);

// One field as SongInfo holds it (the rules above), from its raw bytes.
std::string CleanInfoField(std::string_view cp932);

}  // namespace lirabell
