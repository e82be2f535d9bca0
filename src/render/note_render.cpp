// Rendering one melody note: load its recording, bring it to 16-bit stereo
// at half level, shift it to the note's pitch, stretch it to the note's
// length and add it into the output.
#include "render/note_render.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <future>
#include <limits>
#include <map>
#include <optional>
#include <utility>

#include "platform/cp932.h"
#include "platform/files.h"
#include "platform/messages.h"
#include "render/long_note_mix.h"
#include "render/mix_kernels.h"
#include "render/pitch_shift.h"
#include "render/sample_cache.h"
#include "platform/byte_order.h"
#include "render/time_stretch.h"
#include "render/worker_pool.h"

namespace lirabell {
namespace {

// The sample path is built in a buffer of 264 bytes, its terminating zero
// included.
constexpr std::size_t kSamplePathMax = 263;

const std::string& NotFoundText() {
  static const std::string text = Sjis(msg::kFileNotFound);
  return text;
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

void AddNote(const WaveData& sample, WaveData& output, std::uint32_t len, std::uint32_t s) {
  AddNote(sample, std::span<std::uint8_t>(output.data), len, s);
}

void AddNote(const WaveData& sample, std::span<std::uint8_t> output, std::uint32_t len, std::uint32_t s) {
  // Bytes to add: the note's length, or as much of the sample as it holds
  // in whole stereo frames; a sample shorter than its note fills only the
  // start of it.
  std::uint64_t n = len <= sample.length ? len : (sample.length & ~std::uint32_t{3});
  n = std::min<std::uint64_t>(n, sample.data.size());
  // Never past the end of the output.
  if (s >= output.size()) return;
  n = std::min<std::uint64_t>(n, output.size() - s);
  // 16-bit two's complement: the sum wraps (32767 + 1 gives -32768).
  AddWrapped16(output.data() + s, sample.data.data(), n / 2);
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
    ShowMessage(FillSjisMessage(msg::kSampleTooLarge, {path}));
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

namespace {

// A note as it goes into the output: its prepared sample and its span.
struct NoteMix {
  std::shared_ptr<const WaveData> prepared;
  NoteSpan span;
  std::shared_ptr<const LengthenedNote> lengthened;  // instead of `prepared` for a long note
};

// A long note's sample: its ranges when it is lengthened, else its stretched
// sample made here (as the cache would make it, with the same messages).
NoteMix TakeLongNote(const PlannedNote& note, const std::shared_ptr<const WaveData>& decoded, const NoteSpan& span,
                     SampleCache& samples) {
  const std::shared_ptr<const WaveData> shifted =
      samples.ShiftedFor(note.sampleFile, decoded, span.semitones, span.length);
  if (std::optional<LengthenedNote> lengthened = Lengthen(shifted, span.length))
    return NoteMix{nullptr, span, std::make_shared<const LengthenedNote>(std::move(*lengthened))};
  return NoteMix{std::make_shared<const WaveData>(TimeStretched(
                     *shifted, static_cast<double>(shifted->length) / static_cast<double>(span.length))),
                 span, nullptr};
}

// Everything of RenderNote but the addition: the note's sample from the
// cache (its messages shown), or nullopt when the note is not mixed.
std::optional<NoteMix> TakeNote(const PlannedNote& note, std::size_t outputBytes, SampleCache& samples) {
  if (!note.haveSample) return std::nullopt;
  const std::shared_ptr<const WaveData> decoded = samples.Decoded(note.sampleFile);
  if (!decoded) return std::nullopt;
  const std::optional<NoteSpan> span = SpanOfNote(note, *decoded, outputBytes);
  if (!span) return std::nullopt;
  if (IsLongNote(*span)) return TakeLongNote(note, decoded, *span, samples);
  return NoteMix{samples.Prepared(note.sampleFile, decoded, span->semitones, span->length), *span, nullptr};
}

// `added`: for a long note, how far into the output it is complete, piece
// after piece.
void AddTaken(const NoteMix& mix, std::span<std::uint8_t> output,
              const std::function<void(std::size_t)>& added = {}) {
  if (mix.lengthened) AddLengthened(*mix.lengthened, output, mix.span.length, mix.span.start, added);
  else AddNote(*mix.prepared, output, mix.span.length, mix.span.start);
}

}  // namespace

bool RenderNote(const PlannedNote& note, WaveData& output, SampleCache& samples) {
  const std::optional<NoteMix> mix = TakeNote(note, output.data.size(), samples);
  if (mix) AddTaken(*mix, output.data);
  return mix.has_value();
}

namespace {

// Where the notes still to come start in the output, once every recording
// they sing has been read: until then the earliest of them is not known.
class SettledBytes {
 public:
  SettledBytes(const std::vector<PlannedNote>& notes, std::size_t outputBytes)
      : notes_(notes), outputBytes_(outputBytes) {
    for (std::size_t n = 0; n < notes.size(); ++n)
      if (notes[n].haveSample) unread_.emplace(notes[n].sampleFile, n);
  }

  // After the notes before `to` are mixed: the lowest start of a note from
  // `to` on, or 0 while the format of some recording is still unknown (it
  // is known once the recording is read, ahead or for the window of its
  // first note).
  std::size_t After(std::size_t to, const SampleCache& samples) {
    if (lowestFrom_.empty()) {
      std::erase_if(unread_, [&](const auto& file) { return samples.KnownSpan(notes_[file.second], outputBytes_).has_value(); });
      if (!unread_.empty()) return 0;
      // Every start known: the lowest from each note on, once.
      lowestFrom_.assign(notes_.size() + 1, outputBytes_);
      for (std::size_t n = notes_.size(); n-- > 0;) {
        const auto span = samples.KnownSpan(notes_[n], outputBytes_);
        const std::size_t start = span && *span ? (*span)->start : outputBytes_;
        lowestFrom_[n] = std::min(lowestFrom_[n + 1], start);
      }
    }
    return lowestFrom_[std::min(to, notes_.size())];
  }

 private:
  const std::vector<PlannedNote>& notes_;
  std::size_t outputBytes_;
  std::map<std::string, std::size_t> unread_;  // the first note of each recording whose format is unknown
  std::vector<std::size_t> lowestFrom_;
};

}  // namespace

std::vector<bool> RenderNotes(const std::vector<PlannedNote>& notes, WaveData& output, SampleCache& samples, int jobs,
                              const std::function<void(std::size_t)>& settled, WorkProgress* progress) {
  return RenderNotes(notes, std::span<std::uint8_t>(output.data), samples, jobs, settled, progress);
}

std::vector<bool> RenderNotes(const std::vector<PlannedNote>& notes, std::span<std::uint8_t> output,
                              SampleCache& samples, int jobs, const std::function<void(std::size_t)>& settled,
                              WorkProgress* progress) {
  // A window's shifts and stretches are held at once; a few dozen notes give
  // the threads enough work without holding much of the song (each window
  // is shared out and handed over to the adding thread, so on two cores
  // windows of 32 notes spent more on the hand-overs than they gained, and
  // windows of 128 held twice the memory for no clear gain). One thread
  // makes them ahead too: note by note, a recording bigger than the cache's
  // budget would be dropped by each note's own shift and read again for the
  // next, so a note would cost more on one thread than on several.
  constexpr std::size_t kWindowNotes = 64;
  std::vector<bool> rendered;
  rendered.reserve(notes.size());
  samples.Foresee(notes, output.size());
  WorkerPool pool(jobs);
  std::optional<SettledBytes> settling;
  if (settled) {
    // Where the notes start is known once their recordings' formats are:
    // with them read ahead (as far as half the output's size), the
    // output is final behind the mix from the first notes on, not only
    // once the last recording has been sung.
    samples.ReadAhead(notes, pool, output.size() / 2);
    settling.emplace(notes, output.size());
  }
  std::size_t told = 0;
  // On more than one thread a window's notes are added on one of the pool's
  // threads while the next window is made (in the order of the notes, one window
  // after the other, so the sums are the same); the notes' samples are taken
  // from the cache, with their messages, on this thread in order.
  struct Taken {
    std::size_t from = 0, to = 0;
    std::vector<std::optional<NoteMix>> mixes;
    std::size_t beyond = 0;  // where the notes after the window start (0: not known)
  };
  Taken adding;               // the window being added
  std::future<void> added;    // its adding, on one of the pool's threads
  // While a long note is added, the output before the piece added last is
  // final up to where any note still to add starts: it is told as it goes,
  // so that the output under one long note need not be held at once.
  const auto addWindow = [output, &settled](const Taken& taken) {
    for (std::size_t m = 0; m < taken.mixes.size(); ++m) {
      const auto& mix = taken.mixes[m];
      if (!mix) continue;
      if (!mix->lengthened || !settled || taken.beyond == 0) {
        AddTaken(*mix, output);
        continue;
      }
      std::size_t later = taken.beyond;
      for (std::size_t k = m + 1; k < taken.mixes.size(); ++k)
        if (taken.mixes[k]) later = std::min<std::size_t>(later, taken.mixes[k]->span.start);
      AddTaken(*mix, output, [&settled, later](std::size_t bytes) { settled(std::min(bytes, later)); });
    }
  };
  const auto finishAdding = [&]() {
    if (added.valid()) added.get();  // what stopped the adding is thrown again here
    if (settling && adding.to > adding.from) {
      const std::size_t now = settling->After(adding.to, samples);
      if (now > told) settled(told = now);
    }
    adding = {};
  };
  struct WaitAtExit {
    std::future<void>& added;
    ~WaitAtExit() {
      if (added.valid()) added.wait();
    }
  } waitAtExit{added};
  BeginStage(progress, WorkProgress::Stage::kSinging, static_cast<std::int64_t>(notes.size()));
  for (std::size_t from = 0; from < notes.size(); from += kWindowNotes) {
    if (StopRequested(progress)) {
      finishAdding();
      rendered.resize(notes.size(), false);
      return rendered;
    }
    const std::size_t to = std::min(notes.size(), from + kWindowNotes);
    const std::vector<PlannedNote> window(notes.begin() + static_cast<std::ptrdiff_t>(from),
                                          notes.begin() + static_cast<std::ptrdiff_t>(to));
    samples.PrepareAhead(window, output.size(), pool);
    Taken taken{from, to, {}};
    taken.mixes.reserve(to - from);
    for (std::size_t n = from; n < to; ++n) {
      taken.mixes.push_back(TakeNote(notes[n], output.size(), samples));
      rendered.push_back(taken.mixes.back().has_value());
    }
    if (settling) taken.beyond = settling->After(to, samples);
    finishAdding();
    adding = std::move(taken);
    if (pool.jobs() > 1) added = pool.Start([&addWindow, &adding] { addWindow(adding); });
    else addWindow(adding);
    TellProgress(progress, static_cast<std::int64_t>(to));
  }
  finishAdding();
  if (settled && output.size() > told) settled(output.size());
  return rendered;
}

bool RenderNote(const PlannedNote& note, WaveData& output, const std::string& voiceFolder) {
  SampleCache samples(voiceFolder);
  return RenderNote(note, output, samples);
}

}  // namespace lirabell
