// The lyric conversion: what the conversion driver calls.
//
// ConvertLyrics rewrites the lyric events of a loaded song in place so that a
// lyric event starts at every melody note that has a lyric and holds the kana
// sung on it, and thins the melody channel to one note at a time.
//
// Fuzzing and benchmarks: the reading step asks MeCab for readings. Call
// SetReadingServiceEnabled(false) first to run the conversion without it
// (Connect then fails and every reading is empty, as on a machine without a
// reading service). More control for tests: SetReadingServiceFactory in
// lyrics/ime_reading.h.
#pragma once

#include <string>

#include "midi/event_list.h"

namespace lirabell {

// song: a loaded song; nothing happens without a lyric track.
// dictionaryFolder: code page 932 path of the folder that holds "kanji.csv"
// and "english.csv" (the driver passes the start-up working directory).
void ConvertLyrics(MidiSong& song, const std::string& dictionaryFolder);

// false: every later reading step runs without a reading service.
// true: the default service (MeCab with IPADIC) again.
void SetReadingServiceEnabled(bool enabled);

}  // namespace lirabell
