// The kanji dictionary step: words of "kanji.csv" (column 0 the word as
// written in the lyrics, column 1 its reading in hiragana) are found across
// the lyric events of consecutive notes and their readings written over them:
// the first note of a word takes the extra kana, every further note one kana.
//
// Positions and lengths are in bytes of code page 932 text.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "list/list_file.h"
#include "midi/event_list.h"

namespace lirabell {

// Candidate slots per note, and the bytes of a slot (terminator included).
inline constexpr int kCandidateSlots = 512;
inline constexpr int kCandidateSlotSize = 64;
// Lyric events gathered for one word.
inline constexpr int kGatheredIndexCapacity = 2048;
// An enlarged lyric event buffer, in bytes.
inline constexpr int kEnlargedEventSize = 4104;

// The loaded "kanji.csv".
class CKanjiToKana {
 public:
  // Loads the list file at `path` (code page 932) with 2 columns.
  explicit CKanjiToKana(const std::string& path);
  virtual ~CKanjiToKana();
  CKanjiToKana(const CKanjiToKana&) = delete;
  CKanjiToKana& operator=(const CKanjiToKana&) = delete;

  std::unique_ptr<CListFile> table;
};

// Fills keys/readings (count of them in `count`) with the candidate rows for
// `text`: the last block of adjacent rows whose keys begin with the same two
// bytes as the text, from the block's last row up, at most 512 of them (a
// longer block sounds the beep 1000 Hz / 1000 ms). Keys and readings keep at
// most 63 bytes. Returns the greatest key length (bytes) of the whole block,
// 0 when no row matches.
int FindCandidates(const CKanjiToKana& dictionary, const std::string& text, std::vector<std::string>& keys,
                   std::vector<std::string>& readings, int& count);

// Gathers the lyric events of a word from `start` in `lyrics` until `limit`
// bytes of their leading double-byte characters are collected: their indices,
// those characters concatenated (at most 2047 bytes), how many events, and
// `end`, the byte position in the last event where the limit was reached.
// An event holding a single byte ends the word (it is recorded, its
// characters are not). Shows "GetLyricWord" when `end` is odd.
void GatherLyricWord(const MidiTrack& lyrics, int start, int limit, std::vector<int>& indices, std::string& text,
                     int& count, int& end);

// Copies the double-byte characters at the start of `text` into `out`, up to
// the first single byte; returns 1 when it stopped at a single byte and the
// text does not begin with "<", else 0.
int LeadingDoubleBytes(const std::string& text, std::string& out);

// Writes `reading` over the `count` lyric events `indices` that hold `key`,
// `end` being the byte position where the key ends in the last of them.
void ApplyReading(const std::string& key, const std::vector<int>& indices, MidiTrack& lyrics,
                  const std::string& reading, int count, int end);

// The whole dictionary step, run by the constructor: loads
// folder\kanji.csv, thins the melody channel (KeepTopNotes), then looks up
// the lyric of every melody note.
class CCantorixConvertDictionary {
 public:
  CCantorixConvertDictionary(const std::string& dictionaryFolder, MidiSong& song, int melodyChannel);
  virtual ~CCantorixConvertDictionary();
  CCantorixConvertDictionary(const CCantorixConvertDictionary&) = delete;
  CCantorixConvertDictionary& operator=(const CCantorixConvertDictionary&) = delete;

 private:
  std::unique_ptr<CKanjiToKana> dictionary_;
};

}  // namespace lirabell
