#include "lyrics/kanji_dictionary.h"

#include <algorithm>
#include <cstring>

#include "platform/limits.h"
#include "platform/memory.h"
#include "lyrics/convert_pipeline.h"
#include "lyrics/lyric_text.h"
#include "midi/track_edit.h"
#include "platform/cp932.h"
#include "platform/messages.h"

namespace lirabell {
namespace {

constexpr std::size_t kSlotTextLimit = kCandidateSlotSize - 1;
constexpr std::size_t kGatheredTextLimit = kLyricTextBufferSize - 1;

// Whether the key of a row begins with the same two bytes as the text (a
// text or key shorter than two bytes compares with its zero terminator).
bool SameFirstTwoBytes(const std::string& key, const std::string& text) {
  return ByteAt(key, 0) == ByteAt(text, 0) && ByteAt(key, 1) == ByteAt(text, 1);
}

}  // namespace

CKanjiToKana::CKanjiToKana(const std::string& path) : table(CListFile::Load(path, 2)) {}

CKanjiToKana::~CKanjiToKana() {
  if (table) table->Free();
}

int FindCandidates(const CKanjiToKana& dictionary, const std::string& text, std::vector<std::string>& keys,
                   std::vector<std::string>& readings, int& count) {
  keys.clear();
  readings.clear();
  count = 0;
  if (!dictionary.table) return 0;
  const CListFile& table = *dictionary.table;

  // The last block of matching rows: its last row and its longest key.
  int last = -1;
  int longest = 0;
  for (int row = table.rowCount - 1; row >= 0; --row) {
    const std::string& key = table.Cell(row, 0);
    if (!SameFirstTwoBytes(key, text)) {
      if (last >= 0) break;
      continue;
    }
    if (last < 0) last = row;
    longest = std::max(longest, static_cast<int>(key.size()));
  }
  if (last < 0) return 0;

  for (int row = last; row >= 0 && SameFirstTwoBytes(table.Cell(row, 0), text); --row) {
    std::string key = table.Cell(row, 0);
    std::string reading = table.Cell(row, 1);
    key = CutCp932(key, kSlotTextLimit);
    reading = CutCp932(reading, kSlotTextLimit);
    keys.push_back(std::move(key));
    readings.push_back(std::move(reading));
    ++count;
    // Every slot filled: the beep, and the rest of the block is not tried.
    if (count == kCandidateSlots) {
      Beep(1000, 1000);
      break;
    }
  }
  return longest;
}

int LeadingDoubleBytes(const std::string& text, std::string& out) {
  out.clear();
  std::size_t i = 0;
  while (i + 1 < text.size() && IsLeadByte(text[i])) {
    out.append(text, i, 2);
    i += 2;
  }
  // Stopped at a single byte (a lead byte without its second byte at the
  // end counts as the end of the text).
  const bool atSingleByte = i < text.size() && !IsLeadByte(text[i]);
  return atSingleByte && ByteAt(text, 0) != '<' ? 1 : 0;
}

void GatherLyricWord(const MidiTrack& lyrics, int start, int limit, std::vector<int>& indices, std::string& text,
                     int& count, int& end) {
  end = 0;
  text.clear();
  indices.clear();
  count = 0;
  int gathered = 0;
  for (int i = std::max(start, 0); i < lyrics.count(); ++i) {
    const MidiEvent& event = lyrics.at(i);
    if (!event.IsLyric()) continue;
    if (gathered >= limit || count == kGatheredIndexCapacity) break;
    indices.push_back(i);
    ++count;
    std::string leading;
    if (LeadingDoubleBytes(std::string(event.Text()), leading) == 1) break;
    if (static_cast<int>(leading.size()) >= limit - gathered) end = limit - gathered;
    leading = CutCp932(leading, kGatheredTextLimit - text.size());
    text += leading;
    gathered = static_cast<int>(text.size());
    if (text.size() >= kGatheredTextLimit) break;
  }
  if (end < 0 || end % 2 != 0) ShowMessage(msg::kCheckLyricWord);
}

void ApplyReading(const std::string& key, const std::vector<int>& indices, MidiTrack& lyrics,
                  const std::string& reading, int count, int end) {
  // Every count and position below is in bytes; a character of the reading
  // or of a lyric text is two of them.
  const int readingBytes = static_cast<int>(reading.size());
  if (readingBytes == 0) {
    ShowMessage(msg::kCheckKanjiToKana);
    return;
  }
  const int wordEvents = std::min(count, static_cast<int>(indices.size()));
  if (wordEvents <= 0) return;
  for (int k = 0; k < wordEvents; ++k) {
    if (indices[static_cast<std::size_t>(k)] < 0 || indices[static_cast<std::size_t>(k)] >= lyrics.count()) return;
  }
  auto wordEvent = [&](int k) -> MidiEvent& { return lyrics.at(indices[static_cast<std::size_t>(k)]); };
  auto textBytes = [](const MidiEvent& event) { return static_cast<int>(event.Text().size()); };
  auto sameCharacter = [&reading](int readingPos, const MidiEvent& event, int textPos) {
    return ByteAt(reading, readingPos) == event.ByteAt(textPos) &&
           ByteAt(reading, readingPos + 1) == event.ByteAt(textPos + 1);
  };

  // Prefix match: the reading against the word's texts from the start, one
  // character at a time. The last pair that matched is character
  // `prefixReadingPos` of the reading and `prefixTextPos` of word event
  // `prefixEvent` (all 0 when nothing matched).
  int prefixEvent = 0, prefixReadingPos = 0, prefixTextPos = 0;
  for (int k = 0, textPos = 0, readingPos = 0; k < wordEvents && readingPos < readingBytes;) {
    const MidiEvent& event = wordEvent(k);
    if (textPos >= textBytes(event)) {
      ++k;
      textPos = 0;
      continue;
    }
    if (!sameCharacter(readingPos, event, textPos)) break;
    prefixEvent = k;
    prefixTextPos = textPos;
    prefixReadingPos = readingPos;
    readingPos += 2;
    textPos += 2;
  }

  // Suffix match: the reading from its end against the texts backwards from
  // byte `end` of the last word event. It leaves word event `suffixEvent`,
  // the position `suffixTextPos` in it and `readingEnd` in the reading where
  // the unmatched part ends.
  int suffixEvent = wordEvents - 1, suffixTextPos = end, readingEnd = readingBytes;
  for (int k = wordEvents - 1, textPos = end, readingPos = readingBytes;;) {
    if (readingPos < 2 || !IsLeadByte(ByteAt(reading, readingPos - 2))) {
      ShowMessage(msg::kCheckKanjiToKana3);
      break;
    }
    if (textPos < 2 || !sameCharacter(readingPos - 2, wordEvent(k), textPos - 2)) break;
    readingPos -= 2;
    textPos -= 2;
    if (textPos == 0) {
      --k;
      if (k < 0) break;
      textPos = textBytes(wordEvent(k));
    }
    if (readingPos == 0) break;
    if (readingPos < 2) {
      ShowMessage(msg::kCheckKanjiToKana2);
      suffixEvent = k, suffixTextPos = textPos, readingEnd = readingPos;
      break;
    }
    suffixEvent = k, suffixTextPos = textPos, readingEnd = readingPos;
    if (textPos == 0) break;
  }

  // What changes: `writeBytes` of the reading from `prefixReadingPos` take
  // the place of `coveredBytes` of lyric text from `prefixTextPos` of word
  // event `prefixEvent`; that event receives `firstEventChars` characters.
  const int writeBytes = readingEnd - prefixReadingPos;
  std::string leading;
  LeadingDoubleBytes(std::string(wordEvent(prefixEvent).Text()), leading);
  int coveredBytes = std::min(static_cast<int>(leading.size()) - prefixTextPos, static_cast<int>(key.size()));
  for (int k = prefixEvent + 1; k <= suffixEvent; ++k) {
    if (k == suffixEvent) {
      coveredBytes += suffixTextPos;
      break;
    }
    const int stopped = LeadingDoubleBytes(std::string(wordEvent(k).Text()), leading);
    coveredBytes += static_cast<int>(leading.size());
    if (stopped == 1) break;
  }
  int firstEventChars = writeBytes / 2 - coveredBytes / 2 + 1;
  if (firstEventChars < 0) {
    ShowMessage(msg::kCheckFirstAssign);
    firstEventChars = 0;
  }

  // The first event: the covered bytes give way to `placedBytes` of the
  // reading. A longer reading part moves the rest of the text along; a
  // shorter one ends the text after it.
  const int firstIndex = indices[static_cast<std::size_t>(prefixEvent)];
  MidiEvent& first = lyrics.at(firstIndex);
  const int firstTextBytes = textBytes(first);
  if (!first.RebuildBuffer(kEnlargedEventSize)) return;
  const std::size_t at = static_cast<std::size_t>(prefixTextPos);
  const int restBytes = static_cast<int>(first.TextLengthFrom(at));
  const int firstEventBytes = restBytes + 2 * firstEventChars - 2;
  const int placedBytes = std::max(std::min(firstEventBytes, writeBytes), 0);
  const std::string_view placed = std::string_view(reading).substr(static_cast<std::size_t>(prefixReadingPos),
                                                                   static_cast<std::size_t>(placedBytes));
  if (placedBytes > coveredBytes) {
    first.MoveTextTowardsEnd(at, static_cast<std::size_t>(placedBytes - coveredBytes));
    first.WriteBytes(at, placed);
  } else {
    first.WriteBytes(at, placed);
    first.WriteBytes(at + placed.size(), std::string_view("\0", 1));
  }
  first.SyncLengthToText();

  // The characters the first event has no room for: one each two bytes
  // further on, moving to the next event of the list when the position
  // reaches the first event's original text length. Their Length() stays:
  // the later steps write their texts again.
  if (firstEventBytes >= writeBytes) return;
  const int remainingChars = (writeBytes - firstEventBytes + 1) / 2;
  int position = prefixTextPos;
  int current = firstIndex;
  for (int j = 0; j < remainingChars; ++j) {
    const int from = prefixReadingPos + firstEventBytes + 2 * j;
    position += 2;
    if (position == firstTextBytes) {
      position = 0;
      ++current;
      if (current >= lyrics.count()) return;
    }
    MidiEvent& event = lyrics.at(current);
    if (!event.RebuildBuffer(std::max<std::size_t>(kEnlargedEventSize, static_cast<std::size_t>(position) + 3))) return;
    const char character[2] = {static_cast<char>(ByteAt(reading, from)), static_cast<char>(ByteAt(reading, from + 1))};
    event.WriteBytes(static_cast<std::size_t>(position), std::string_view(character, 2));
  }
}

CCantorixConvertDictionary::CCantorixConvertDictionary(const std::string& dictionaryFolder, MidiSong& song,
                                                       int melodyChannel)
    : dictionary_(std::make_unique<CKanjiToKana>(DictionaryPath(dictionaryFolder, "kanji.csv"))) {
  if (!song.melodyTrack || !song.lyricTrack) return;
  MidiTrack& melody = *song.melodyTrack;
  MidiTrack& lyrics = *song.lyricTrack;
  KeepTopNotes(melody, melodyChannel);

  // The lyric track keeps its events through this step (only texts change).
  const LyricTickIndex lyricTicks(song);
  WalkTicks(melody, [&](const MidiEvent& note, std::int64_t tick) {
    if (!note.IsMelodyNote(melodyChannel)) return;
    std::string text;
    const int index = FindLyricAtTick(text, song, tick, lyricTicks);
    if (index == -1) return;

    std::vector<std::string> keys;
    std::vector<std::string> readings;
    int candidates = 0;
    const int limit = FindCandidates(*dictionary_, text, keys, readings, candidates);
    std::vector<int> indices;
    std::string word;
    int gatheredCount = 0;
    int end = 0;
    GatherLyricWord(lyrics, index, limit, indices, word, gatheredCount, end);
    for (int c = 0; c < candidates; ++c) {
      const std::string& key = keys[static_cast<std::size_t>(c)];
      if (word.compare(0, key.size(), key) != 0 || word.size() < key.size()) continue;
      GatherLyricWord(lyrics, index, static_cast<int>(key.size()), indices, word, gatheredCount, end);
      ApplyReading(key, indices, lyrics, readings[static_cast<std::size_t>(c)], gatheredCount, end);
      break;
    }
  });
}

CCantorixConvertDictionary::~CCantorixConvertDictionary() = default;

}  // namespace lirabell
