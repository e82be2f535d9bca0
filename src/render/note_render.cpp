// Rendering one melody note: choose the recording, load it, bring it to
// 16-bit stereo at half level, shift it to the note's pitch, stretch it to
// the note's length and add it into the output.
#include "render/note_render.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/cp932.h"
#include "platform/files.h"
#include "platform/messages.h"
#include "render/mix_kernels.h"
#include "render/pitch_shift.h"
#include "render/sample_cache.h"
#include "platform/byte_order.h"
#include "render/time_stretch.h"

namespace lirabell {
namespace {

// The sample path is built in a buffer of 264 bytes, its terminating zero
// included.
constexpr std::size_t kSamplePathMax = 263;

const std::string& NotFoundText() {
  static const std::string text = Sjis(msg::kFileNotFound);
  return text;
}

// The recorded note number of a sample-list row, read like the C library's
// text-to-integer conversion: leading blanks, an optional sign, digits; no
// number gives 0. Out-of-range values stop at the ends of int.
int ParseNoteNumber(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  std::int64_t value = 0;
  constexpr std::int64_t kLimit = static_cast<std::int64_t>(std::numeric_limits<int>::max()) + 1;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > kLimit) value = kLimit;
  }
  if (negative) value = -value;
  if (value > std::numeric_limits<int>::max()) value = std::numeric_limits<int>::max();
  return static_cast<int>(value);
}

std::int64_t Distance(int a, int b) {
  const std::int64_t d = static_cast<std::int64_t>(a) - b;
  return d < 0 ? -d : d;
}

// A time in microseconds as a byte position at `byteRate` bytes per second,
// truncated to a whole frame of `blockAlign` bytes; false when the product
// would not fit 64 bits (no output is that long).
bool BytePosition(std::int64_t microseconds, std::uint32_t byteRate, std::uint32_t blockAlign, std::int64_t& out) {
  if (byteRate != 0 && microseconds > std::numeric_limits<std::int64_t>::max() / byteRate) return false;
  if (byteRate != 0 && microseconds < std::numeric_limits<std::int64_t>::min() / byteRate) return false;
  const std::int64_t bytes = microseconds * static_cast<std::int64_t>(byteRate) / 1000 / 1000;
  out = bytes / blockAlign * blockAlign;
  return true;
}

}  // namespace

void DropRowsOutsideTheNoteRange(CListFile& sampleList) {
  const int rows = std::min(sampleList.rowCount, static_cast<int>(sampleList.cells.size()));
  std::vector<std::vector<std::string>> kept;
  kept.reserve(static_cast<std::size_t>(rows));
  for (int row = 0; row < rows; ++row) {
    const int note = ParseNoteNumber(sampleList.Cell(row, 2));
    if (note >= kLowestSampleNote && note <= kHighestSampleNote) {
      kept.push_back(std::move(sampleList.cells[static_cast<std::size_t>(row)]));
      continue;
    }
    ShowMessage(std::to_string(row + 1) + Sjis(msg::kSampleNoteBefore) + sampleList.Cell(row, 2) +
                    Sjis(msg::kSampleNoteAfter),
                MessageStyle::SystemModal);
  }
  sampleList.cells = std::move(kept);
  sampleList.rowCount = static_cast<int>(sampleList.cells.size());
}

bool ChooseSample(const CListFile& sampleList, const std::string& syllable, int note, std::string& fileName,
                  int& sampleNote) {
  fileName.clear();
  sampleNote = 0;
  const int rows = sampleList.rowCount;
  if (rows <= 0) return false;
  int chosen = -1;
  int chosenNote = 0;
  for (int row = 0; row < rows; ++row) {
    if (sampleList.Cell(row, 1) != syllable) continue;
    const int n = ParseNoteNumber(sampleList.Cell(row, 2));
    if (note > n) {
      // Below the note: the nearest so far from beneath; walk on.
      chosen = row;
      chosenNote = n;
      continue;
    }
    // The first row at or above the note ends the walk; it wins only when
    // strictly closer than the row below.
    if (chosen < 0 || Distance(note, n) < Distance(note, chosenNote)) chosen = row;
    break;
  }
  // No row sings the syllable: the first row of the list stands in.
  if (chosen < 0) chosen = 0;
  fileName = sampleList.Cell(chosen, 0);
  sampleNote = ParseNoteNumber(sampleList.Cell(chosen, 2));
  return true;
}

void AddNote(const WaveData& sample, WaveData& output, std::uint32_t len, std::uint32_t s) {
  // Bytes to add: the note's length, or as much of the sample as it holds
  // in whole stereo frames; a sample shorter than its note fills only the
  // start of it.
  std::uint64_t n = len <= sample.length ? len : (sample.length & ~std::uint32_t{3});
  n = std::min<std::uint64_t>(n, sample.data.size());
  // Never past the end of the output.
  if (s >= output.data.size()) return;
  n = std::min<std::uint64_t>(n, output.data.size() - s);
  // 16-bit two's complement: the sum wraps (32767 + 1 gives -32768).
  AddWrapped16(output.data.data() + s, sample.data.data(), n / 2);
}

void MixNote(WaveData& sample, WaveData& output, std::uint32_t len, std::uint32_t s, int semitones) {
  if (semitones != 0) {
    if (sample.bitsPerSample == 16) {
      PitchShift(sample, std::pow(2.0, semitones / 12.0));
    } else {
      ShowMessage(NotFoundText());
    }
  }
  TimeStretch(sample, static_cast<double>(sample.length) / static_cast<double>(len));
  AddNote(sample, output, len, s);
}

bool ReadSampleFile(WaveData& sample, const std::string& voiceFolder, const std::string& fileName) {
  const std::string path = JoinPath(voiceFolder, fileName);
  if (path.size() > kSamplePathMax) {
    // No such path fits the path buffer: the file cannot be found.
    ShowMessage(NotFoundText());
    return false;
  }
  if (const auto size = FileSize(path); size && *size > kMaxSampleFileBytes) {
    ShowMessage(Sjis(msg::kSampleTooLargeBefore) + path + Sjis(msg::kSampleTooLargeAfter));
    return false;
  }
  ReadWaveFile(sample, path);
  return sample.HasSamples();  // if not, the reader has said why
}

std::optional<NoteSpan> SpanOfNote(const PlannedNote& note, const WaveData& decoded, std::size_t outputBytes) {
  // Positions in bytes of the output at the sample's own byte rate (no rate
  // conversion), whole frames of the sample's block size.
  const std::uint32_t byteRate = decoded.byteRate;
  const std::uint32_t blockAlign = decoded.blockAlign;
  if (blockAlign == 0) return std::nullopt;
  std::int64_t s = 0;
  std::int64_t e = 0;
  if (!BytePosition(note.startUs, byteRate, blockAlign, s) || !BytePosition(note.endUs, byteRate, blockAlign, e))
    return std::nullopt;
  // A note that reaches the end of the output is dropped whole, not cut.
  if (e < 0 || static_cast<std::uint64_t>(e) >= outputBytes) return std::nullopt;
  if (s < 0 || e < s) return std::nullopt;
  const std::int64_t semitones = static_cast<std::int64_t>(note.note) - note.sampleNote;
  NoteSpan span;
  span.start = static_cast<std::uint32_t>(s);
  span.length = static_cast<std::uint32_t>(e - s);
  span.semitones = static_cast<int>(
      std::clamp<std::int64_t>(semitones, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
  return span;
}

bool RenderNote(const PlannedNote& note, WaveData& output, SampleCache& samples) {
  if (!note.haveSample) return false;
  const std::shared_ptr<const WaveData> decoded = samples.Decoded(note.sampleFile);
  if (!decoded) return false;
  const std::optional<NoteSpan> span = SpanOfNote(note, *decoded, output.data.size());
  if (!span) return false;
  AddNote(*samples.Prepared(note.sampleFile, decoded, span->semitones, span->length), output, span->length,
          span->start);
  return true;
}

std::vector<bool> RenderNotes(const std::vector<PlannedNote>& notes, WaveData& output, SampleCache& samples, int jobs) {
  // A window's shifts and stretches are held at once; a few dozen notes give
  // the threads enough work without holding much of the song.
  constexpr std::size_t kWindowNotes = 64;
  std::vector<bool> rendered;
  rendered.reserve(notes.size());
  for (std::size_t from = 0; from < notes.size(); from += kWindowNotes) {
    const std::size_t to = std::min(notes.size(), from + kWindowNotes);
    if (jobs > 1) {
      const std::vector<PlannedNote> window(notes.begin() + static_cast<std::ptrdiff_t>(from),
                                            notes.begin() + static_cast<std::ptrdiff_t>(to));
      samples.PrepareAhead(window, output.data.size(), jobs);
    }
    for (std::size_t n = from; n < to; ++n) rendered.push_back(RenderNote(notes[n], output, samples));
  }
  return rendered;
}

bool RenderNote(const PlannedNote& note, WaveData& output, const std::string& voiceFolder) {
  SampleCache samples(voiceFolder);
  return RenderNote(note, output, samples);
}

}  // namespace lirabell
