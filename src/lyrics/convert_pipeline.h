// The lyric conversion pipeline and its text steps.
//
// ConvertLyrics (lyrics.h) runs, in this order: ruby readings, blanks, "<",
// digits, the kanji dictionary, the split of long lyrics over the following
// notes, the kana marks, and (only when the lyrics hold double-byte text) the
// reading service and the English words.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "midi/event_list.h"

namespace lirabell {

// The conversion object of one run.
class CCantorixConvert {
 public:
  explicit CCantorixConvert(MidiSong& song) : song(song) {}
  virtual ~CCantorixConvert() = default;
  CCantorixConvert(const CCantorixConvert&) = delete;
  CCantorixConvert& operator=(const CCantorixConvert&) = delete;

  // Removes the byte and the double-byte character (none when empty) from
  // every lyric event; `length` becomes the byte count of what is left, and
  // an event left empty holds one zero byte with `length` 1.
  void StripCharacters(unsigned char byte, const std::string& doubleByte);

  // Each digit, single-byte or full-width, becomes its number word
  // ("1" -> いち); texts are built in 2048-byte buffers.
  void SpellOutDigits();

  // The kanji dictionary step with "kanji.csv" of the folder.
  void ApplyDictionary(const std::string& dictionaryFolder);

  // A melody note without a lyric of its own, following a lyric of at least
  // 4 bytes, takes everything after that lyric's first two bytes.
  void SplitAtNoteStarts();

  // The reading step and the English step, unless the lyrics are all
  // single-byte.
  void ConvertReadings(const std::string& dictionaryFolder);

  MidiSong& song;
  int melodyChannel = 0;
};

// Removes in place every single byte equal to `byte` and every double-byte
// character equal to `doubleByte` (two bytes; empty: none).
void DeleteCharacters(std::string& text, unsigned char byte, const std::string& doubleByte);

// The events of the lyric track by their ticks, for many look-ups while the
// track keeps its events (their texts may change meanwhile).
class LyricTickIndex {
 public:
  explicit LyricTickIndex(const MidiSong& song);
  // The indices [first, end) of the events at `tick`; the whole track when
  // its ticks are not in order (a negative delta), so a caller still checks
  // each event's tick.
  std::pair<int, int> At(std::int64_t tick) const;
  // Whether event `i` stands at `tick`.
  bool Holds(int i, std::int64_t tick) const { return ticks_[static_cast<std::size_t>(i)] == tick; }

 private:
  std::vector<std::int64_t> ticks_;
  bool ordered_ = true;
};

// The lyric sung at exactly `tick` (ticks from the start of the song) in
// `text` (at most 2047 bytes), and the index in lyricTrack of the first lyric
// event at that tick that carries text, or -1.
int FindLyricAtTick(std::string& text, const MidiSong& song, std::int64_t tick);
// The same with an index of the lyric track made beforehand.
int FindLyricAtTick(std::string& text, const MidiSong& song, std::int64_t tick, const LyricTickIndex& index);

// folder + "\" + file name.
std::string DictionaryPath(const std::string& folder, const std::string& fileName);

}  // namespace lirabell
