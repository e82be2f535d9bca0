// The lyric text steps for natural singing.
//
// Natural singing does not need one lyric event per note: the morae of an
// event are aligned to the notes afterwards (lyrics/natural_alignment.h).
// So the text steps run without the split at note starts and without
// turning long-vowel marks and small っ into vowels; the karaoke display
// marks are removed before the reading service sees the text.
#pragma once

#include <string>

#include "midi/event_list.h"

namespace lirabell {

// Rewrites the lyric events of a loaded song in place: ruby readings, blanks
// and the marks "<", ">", "/", "%", "^", digits, the kanji dictionary (which
// also thins the melody channel to one note at a time), the reading service
// and the English words. dictionaryFolder as for ConvertLyrics.
void ConvertLyricsForNatural(MidiSong& song, const std::string& dictionaryFolder);

}  // namespace lirabell
