#include "lyrics/kanji_dictionary.h"

#include <algorithm>
#include <cstring>

#include "lyrics/convert_pipeline.h"
#include "lyrics/lyric_text.h"
#include "midi/track_edit.h"
#include "platform/cp932.h"
#include "platform/limits.h"
#include "platform/memory.h"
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

// The length of the zero-terminated text at `from` in the event's buffer.
int TextLengthFrom(const MidiEvent& event, int from) {
  if (from < 0) return 0;
  int n = 0;
  for (std::size_t i = static_cast<std::size_t>(from); i < event.data.size() && event.data[i] != 0; ++i) ++n;
  return n;
}

// Gives the event a fresh zero-filled buffer of 4104 bytes (or more when
// `needed` or its length asks for more) that keeps its first `length` bytes.
bool EnlargeEvent(MidiEvent& event, int needed) {
  const int keep = std::clamp(event.length, 0, static_cast<int>(event.data.size()));
  const int size = std::max({kEnlargedEventSize, event.length + 8, needed});
  std::vector<std::uint8_t> fresh;
  if (!AllocZeroed(fresh, static_cast<std::size_t>(size))) return false;
  std::copy_n(event.data.begin(), keep, fresh.begin());
  event.data.swap(fresh);
  return true;
}

// Makes sure the buffer holds at least `needed` bytes (new bytes are zero).
void EnsureSize(MidiEvent& event, int needed) {
  if (needed > static_cast<int>(event.data.size())) event.data.resize(static_cast<std::size_t>(needed), 0);
}

// The byte at `index` of the event's text, 0 outside its buffer.
unsigned char EventByte(const MidiEvent& event, long index) {
  if (index < 0 || index >= static_cast<long>(event.data.size())) return 0;
  return event.data[static_cast<std::size_t>(index)];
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
    TruncateText(key, kSlotTextLimit);
    TruncateText(reading, kSlotTextLimit);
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
    if (!IsLyricEvent(event)) continue;
    if (gathered >= limit || count == kGatheredIndexCapacity) break;
    indices.push_back(i);
    ++count;
    std::string leading;
    if (LeadingDoubleBytes(EventText(event), leading) == 1) break;
    if (static_cast<int>(leading.size()) >= limit - gathered) end = limit - gathered;
    TruncateText(leading, kGatheredTextLimit - text.size());
    text += leading;
    gathered = static_cast<int>(text.size());
    if (text.size() >= kGatheredTextLimit) break;
  }
  if (end < 0 || end % 2 != 0) ShowMessage(msg::kCheckLyricWord);
}

void ApplyReading(const std::string& key, const std::vector<int>& indices, MidiTrack& lyrics,
                  const std::string& reading, int count, int end) {
  const std::string& R = reading;
  const int L = static_cast<int>(R.size());
  if (L == 0) {
    ShowMessage(msg::kCheckKanjiToKana);
    return;
  }
  const int n = std::min(count, static_cast<int>(indices.size()));
  if (n <= 0) return;
  for (int k = 0; k < n; ++k) {
    if (indices[static_cast<std::size_t>(k)] < 0 || indices[static_cast<std::size_t>(k)] >= lyrics.count()) return;
  }
  auto gathered = [&](int k) -> MidiEvent& { return lyrics.at(indices[static_cast<std::size_t>(k)]); };

  // Prefix match: the reading against the texts of the gathered events,
  // a character at a time; A/C/B = event, position in it, position in R of
  // the last pair that matched.
  int A = 0, B = 0, C = 0;
  {
    int a = 0, c = 0, b = 0;
    while (a < n && b < L) {
      const MidiEvent& event = gathered(a);
      if (c >= TextLengthFrom(event, 0)) {
        ++a;
        c = 0;
        continue;
      }
      if (ByteAt(R, b) != EventByte(event, c) || ByteAt(R, b + 1) != EventByte(event, c + 1)) break;
      A = a;
      C = c;
      B = b;
      b += 2;
      c += 2;
    }
  }

  // Suffix match: the reading from its end against the texts from `end` in
  // the last event backwards; K/R'/E = event, position in it, position in R.
  int K = n - 1, Rp = end, E = L;
  {
    int k = n - 1, r = end, e = L;
    while (true) {
      if (e < 2 || !IsLeadByte(ByteAt(R, e - 2))) {
        ShowMessage(msg::kCheckKanjiToKana3);
        break;
      }
      const MidiEvent& event = gathered(k);
      if (r < 2 || ByteAt(R, e - 2) != EventByte(event, r - 2) || ByteAt(R, e - 1) != EventByte(event, r - 1)) break;
      e -= 2;
      r -= 2;
      if (r == 0) {
        --k;
        if (k < 0) break;
        r = TextLengthFrom(gathered(k), 0);
      }
      if (e == 0) break;
      if (e < 2) {
        ShowMessage(msg::kCheckKanjiToKana2);
        K = k, Rp = r, E = e;
        break;
      }
      K = k, Rp = r, E = e;
      if (r == 0) break;
    }
  }

  // Sizes: M bytes of R to write from B; T bytes of lyric text covered from
  // C of event A; D characters for the first event.
  const int M = E - B;
  std::string leading;
  LeadingDoubleBytes(EventText(gathered(A)), leading);
  int T = std::min(static_cast<int>(leading.size()) - C, static_cast<int>(key.size()));
  for (int s = A + 1; s <= K; ++s) {
    if (s == K) {
      T += Rp;
      break;
    }
    const int stopped = LeadingDoubleBytes(EventText(gathered(s)), leading);
    T += static_cast<int>(leading.size());
    if (stopped == 1) break;
  }
  int D = M / 2 - T / 2 + 1;
  if (D < 0) {
    ShowMessage(msg::kCheckFirstAssign);
    D = 0;
  }

  // The first event: the covered T bytes at C give way to N bytes of R.
  const int firstIndex = indices[static_cast<std::size_t>(A)];
  MidiEvent& X = lyrics.at(firstIndex);
  const int Lx = TextLengthFrom(X, 0);
  if (!EnlargeEvent(X, 0)) return;
  const int lengthP = TextLengthFrom(X, C);
  const int W = lengthP + 2 * D - 2;
  const int N = std::max(std::min(W, M), 0);
  if (N > T) {
    const int shift = N - T;
    EnsureSize(X, std::max(C + lengthP + 1 + shift, C + N) + 1);
    std::memmove(X.data.data() + C + shift, X.data.data() + C, static_cast<std::size_t>(lengthP + 1));
  } else {
    EnsureSize(X, C + N + 1);
    X.data[static_cast<std::size_t>(C + N)] = 0;
  }
  for (int j = 0; j < N; ++j) X.data[static_cast<std::size_t>(C + j)] = ByteAt(R, B + j);
  X.length = TextLengthFrom(X, 0);

  // Further events: one character each, two bytes after C, moving on to the
  // next event of the list when the position reaches the first event's
  // original length.
  if (W >= M) return;
  const int remaining = (M - W + 1) / 2;
  int q = C;
  int current = firstIndex;
  for (int j = 0; j < remaining; ++j) {
    const int from = B + W + 2 * j;
    q += 2;
    if (q == Lx) {
      q = 0;
      ++current;
      if (current >= lyrics.count()) return;
    }
    MidiEvent& event = lyrics.at(current);
    if (!EnlargeEvent(event, q + 3)) return;
    event.data[static_cast<std::size_t>(q)] = ByteAt(R, from);
    event.data[static_cast<std::size_t>(q + 1)] = ByteAt(R, from + 1);
  }
}

CCantorixConvertDictionary::CCantorixConvertDictionary(const std::string& dictionaryFolder, MidiSong& song,
                                                       int melodyChannel)
    : dictionary_(std::make_unique<CKanjiToKana>(DictionaryPath(dictionaryFolder, "kanji.csv"))) {
  if (!song.melodyTrack || !song.lyricTrack) return;
  MidiTrack& melody = *song.melodyTrack;
  MidiTrack& lyrics = *song.lyricTrack;
  KeepTopNotes(melody, melodyChannel);

  long long tick = 0;
  for (int m = 0; m < melody.count(); ++m) {
    const MidiEvent& note = melody.at(m);
    tick += note.delta;
    if (!IsMelodyNote(note, melodyChannel)) continue;
    std::string text;
    const int index = FindLyricAtTick(text, song, static_cast<int>(tick));
    if (index == -1) continue;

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
  }
}

CCantorixConvertDictionary::~CCantorixConvertDictionary() = default;

}  // namespace lirabell
