#include "sing/conversion.h"

#include <algorithm>
#include <climits>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "band/accompaniment.h"
#include "platform/limits.h"
#include "lyrics/lyrics.h"
#include "lyrics/natural_lyrics.h"
#include "midi/song_reader.h"
#include "midi/tempo.h"
#include "platform/cp932.h"
#include "platform/files.h"
#include "platform/messages.h"
#include "render/echo_writer.h"
#include "render/note_render.h"
#include "render/reverb.h"
#include "render/sample_cache.h"
#include "render/wave_data.h"
#include "sing/melody_plan.h"
#include "sing/natural_plan.h"
#include "sing/singing_controls.h"
#include "singer/singer.h"

namespace lirabell {
namespace {

// The silent output of a song: its length decides the data size, which a
// WAV file states in 32 bits and the program counts in 32-bit signed bytes.
constexpr std::int64_t kMaxOutputBytes = INT32_MAX;

// The tick of the melody's first end-of-track event, or -1 without one.
std::int64_t SongLengthInTicks(const MidiTrack& melody) {
  std::int64_t length = -1;
  WalkTicks(melody, [&length](const MidiEvent& event, std::int64_t tick) {
    if (!event.IsEndOfTrack()) return true;
    length = tick;
    return false;
  });
  return length;
}

// The size in bytes of a song's output (negative or past kMaxOutputBytes
// when it cannot be had).
std::int64_t OutputBytesOf(const MidiSong& song) {
  const MidiTrack& melody = *song.melodyTrack;
  const std::int64_t lengthUs = TicksToMicroseconds(melody, SongLengthInTicks(melody), song.division, 0);
  return lengthUs > INT64_MAX / kOutputByteRate ? INT64_MAX : lengthUs * kOutputByteRate / 1000 / 1000;
}

// The output's silence zeroed on a thread of its own from as soon as the
// song is loaded, while its lyrics are converted and its notes planned.
class SilenceAhead {
 public:
  SilenceAhead() = default;
  ~SilenceAhead() { Wait(); }
  SilenceAhead(const SilenceAhead&) = delete;
  SilenceAhead& operator=(const SilenceAhead&) = delete;

  // Begins the silence of a song's output, when it can have one.
  void Start(const MidiSong& song) {
    const std::int64_t bytes = OutputBytesOf(song);
    if (bytes < 0 || bytes > kMaxOutputBytes) return;
    const auto frames = static_cast<std::uint32_t>(bytes / 4);
    try {
      thread_ = std::thread([this, frames] { MakeSilentSamples(silence_, frames); });
    } catch (const std::system_error&) {
    }
  }

  // The silence made so far (empty when none was begun or it could not be
  // had), for CreateSilentOutput.
  std::vector<std::uint8_t>* Take() {
    Wait();
    return &silence_;
  }

 private:
  void Wait() {
    if (thread_.joinable()) thread_.join();
  }

  std::vector<std::uint8_t> silence_;
  std::thread thread_;
};

void ReportNoVoice(const Voice& voice) {
  ShowMessage(Sjis(msg::kNoVoiceBeforeFolder) + voice.library + Sjis(msg::kNoVoiceAfterFolder));
}

// A song loaded and its lyrics converted (for natural singing, or one
// syllable per note), ready to be planned; its output size in bytes worked
// out. Shows why when it is not.
class PreparedSong {
 public:
  PreparedSong(const std::string& inputPath, const ConvertOptions& options,
               const std::function<void(const MidiSong&)>& loaded = {}) {
    if (!LoadSong(song_, inputPath)) return;
    if (song_.division == 0) {
      ShowCodedMessage(msg::kZeroDivision);
      return;
    }
    if (loaded) loaded(song_);
    if (options.natural) lyricsReport_ = ConvertLyricsForNatural(song_, options.dictionaryFolder);
    else ConvertLyrics(song_, options.dictionaryFolder);
    const std::int64_t bytes = OutputBytesOf(song_);
    if (bytes < 0 || bytes > kMaxOutputBytes) {
      ShowMessage(Sjis(msg::kSongTooLong));
      return;
    }
    outputBytes_ = bytes;
    ready_ = true;
  }
  ~PreparedSong() { FreeSong(song_); }
  PreparedSong(const PreparedSong&) = delete;
  PreparedSong& operator=(const PreparedSong&) = delete;

  bool ready() const { return ready_; }
  const MidiSong& song() const { return song_; }
  std::int64_t outputBytes() const { return outputBytes_; }
  const NaturalLyricsReport& lyricsReport() const { return lyricsReport_; }

 private:
  MidiSong song_;
  bool ready_ = false;
  std::int64_t outputBytes_ = 0;
  NaturalLyricsReport lyricsReport_;
};

// The song's plan: natural singing or one lyric per note.
SongPlan PlanPrepared(const PreparedSong& prepared, const Voice& voice, bool natural) {
  if (natural) {
    SongPlan plan = PlanNaturally(prepared.song(), voice.sampleList);
    plan.planned = true;
    plan.lyrics = prepared.lyricsReport();
    return plan;
  }
  SongPlan plan;
  plan.planned = true;
  plan.lines = PlanMelody(prepared.song(), voice.sampleList);
  plan.melodyNotes = static_cast<int>(std::min<std::size_t>(plan.lines.size(), INT_MAX));
  return plan;
}

// Sings a natural plan with the natural singer (it may lengthen the output
// by the release of notes that end after the song), and marks each line sung
// or not.
void SingPlan(SongPlan& plan, const MidiSong& song, WaveData& output, const Voice& voice,
              const ConvertOptions& options) {
  std::vector<std::size_t> lineOf;
  const std::vector<singer::SingerNote> notes = SingerNotesOf(plan, song, lineOf);
  SampleCache samples(voice.folder, SampleCacheBudgetFor(output.data.size()));
  const std::vector<bool> sung =
      singer::SingNotes(notes, SingingControlsOf(song), options.singing, samples, output, options.jobs);
  for (std::size_t k = 0; k < sung.size(); ++k) plan.lines[lineOf[k]].rendered = sung[k];
}

// Mixes the plan's sung lines into the output, on `jobs` threads, and marks
// each line mixed or not.
void RenderPlan(SongPlan& plan, WaveData& output, const Voice& voice, int jobs,
                const std::function<void(std::size_t)>& settled = {}) {
  std::vector<PlannedNote> notes;
  std::vector<std::size_t> lineOf;
  notes.reserve(plan.lines.size());
  lineOf.reserve(plan.lines.size());
  for (std::size_t n = 0; n < plan.lines.size(); ++n) {
    if (!plan.lines[n].Sung()) continue;
    notes.push_back(plan.lines[n]);
    lineOf.push_back(n);
  }
  SampleCache samples(voice.folder, SampleCacheBudgetFor(output.data.size()));
  const MixPolicy policy = plan.natural ? MixPolicy::kSaturateWithFades : MixPolicy::kWrap;
  const std::vector<bool> rendered = RenderNotes(notes, output, samples, jobs, policy, settled);
  for (std::size_t k = 0; k < rendered.size(); ++k) plan.lines[lineOf[k]].rendered = rendered[k];
}

// Writes the samples of an output, from the start, on a thread of its own as
// far as it is told that they are final, so that writing the file overlaps
// mixing the rest. Without a thread to be had, Finish writes them all.
class BackgroundWriter {
 public:
  // With `echo`, the echoed samples (echo->outFrames frames, the tail after
  // the last sample written when every sample is final) instead of the
  // samples themselves; `echoRoom` is working room for EchoFrames and
  // `echoBuffer` holds kEchoPieceFrames echoed frames.
  BackgroundWriter(const PlacedPieceWriter& write, const std::uint8_t* data, std::size_t length,
                   const EchoShape* echo = nullptr, std::vector<int>* echoRoom = nullptr,
                   std::vector<std::uint8_t>* echoBuffer = nullptr)
      : write_(write), data_(data), length_(length), echo_(echo), echoRoom_(echoRoom), echoBuffer_(echoBuffer) {
    try {
      thread_ = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
    }
  }
  ~BackgroundWriter() { Finish(); }
  BackgroundWriter(const BackgroundWriter&) = delete;
  BackgroundWriter& operator=(const BackgroundWriter&) = delete;

  // The samples before `bytes` are final.
  void Settled(std::size_t bytes) {
    {
      const std::lock_guard lock(mutex_);
      settled_ = std::max(settled_, std::min(bytes, length_));
    }
    wake_.notify_one();
  }

  // Writes what is final and not written yet, and waits for the thread;
  // true when every write went through.
  bool Finish() {
    {
      const std::lock_guard lock(mutex_);
      done_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable()) thread_.join();
    else WriteUpTo(settled_, true);
    return ok_;
  }

  // Echoed frames worked out and written at a time.
  static constexpr std::uint64_t kEchoPieceFrames = 65536;

 private:
  // Pieces of at least this much are written while the mix goes on.
  static constexpr std::size_t kPieceBytes = std::size_t{1} << 20;

  void Run() {
    for (;;) {
      std::size_t upTo = 0;
      bool done = false;
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return done_ || settled_ >= written_ + kPieceBytes; });
        upTo = settled_;
        done = done_;
      }
      WriteUpTo(upTo, done);
      if (done) return;
    }
  }

  // `all`: every sample is final.
  void WriteUpTo(std::size_t upTo, bool all) {
    if (echo_ != nullptr) {
      // An echoed frame takes its echoes from the frames before it.
      const std::uint64_t frameBytes = echo_->frameBytes();
      const std::uint64_t end = all ? echo_->outFrames : std::min<std::uint64_t>(upTo / frameBytes, echo_->outFrames);
      while (ok_ && echoed_ < end) {
        const std::uint64_t to = std::min(echoed_ + kEchoPieceFrames, end);
        EchoFrames(*echo_, data_, echoed_, to, *echoRoom_, echoBuffer_->data());
        ok_ = write_(kWaveHeaderSize + echoed_ * frameBytes, echoBuffer_->data(),
                     static_cast<std::size_t>((to - echoed_) * frameBytes));
        echoed_ = to;
      }
      written_ = static_cast<std::size_t>(std::min(echoed_, echo_->frames) * frameBytes);
      return;
    }
    if (upTo <= written_ || !ok_) return;
    ok_ = write_(kWaveHeaderSize + written_, data_ + written_, upTo - written_);
    written_ = upTo;
  }

  const PlacedPieceWriter& write_;
  const std::uint8_t* data_;
  std::size_t length_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::size_t settled_ = 0;  // guarded by mutex_
  bool done_ = false;        // guarded by mutex_
  const EchoShape* echo_;
  std::vector<int>* echoRoom_;
  std::vector<std::uint8_t>* echoBuffer_;
  std::size_t written_ = 0;  // the writing thread's
  std::uint64_t echoed_ = 0;  // the writing thread's: echoed frames written
  bool ok_ = true;           // the writing thread's until it is joined
  std::thread thread_;
};

// RenderPlan followed by WriteWaveFile (the same file, messages and
// result), the file written while the notes are mixed: each part of the
// output goes out as soon as no note still to come adds to it.
// With `echo` (the output's echo, with its working room had), the file
// that WriteWaveFileWithEcho would write after RenderPlan, the echo worked
// out as the samples it takes become final.
bool RenderPlanWriting(SongPlan& plan, WaveData& output, const Voice& voice, int jobs, const std::string& path,
                       const EchoShape* echo = nullptr, std::vector<int>* echoRoom = nullptr,
                       std::vector<std::uint8_t>* echoBuffer = nullptr) {
  const std::uint64_t samples = std::min<std::uint64_t>(output.length, output.data.size());
  const std::uint64_t length = echo != nullptr ? echo->outFrames * echo->frameBytes() : samples;
  const auto header = WaveFileHeader(output, length);
  bool rendered = false;
  const bool ok = header && WriteFileReplacingWithPlaced(path, [&](const PlacedPieceWriter& write) {
                    if (!write(0, header->data(), header->size())) return false;
                    BackgroundWriter writer(write, output.data.data(), static_cast<std::size_t>(samples), echo,
                                            echoRoom, echoBuffer);
                    rendered = true;
                    RenderPlan(plan, output, voice, jobs, [&writer](std::size_t bytes) { writer.Settled(bytes); });
                    return writer.Finish();
                  });
  // No file to write into: the notes are mixed all the same, as they would
  // have been before the write failed.
  if (!rendered) RenderPlan(plan, output, voice, jobs);
  if (!ok) ShowMessage(Sjis(msg::kCannotOpen));
  return ok;
}

}  // namespace

int AllCores() { return static_cast<int>(std::max(1u, std::thread::hardware_concurrency())); }

bool OutputMayBeWritten(const std::string& inputPath, const std::string& outputPath) {
  if (IsSameFile(inputPath, outputPath)) {
    ShowMessage(Sjis(msg::kOutputIsSongBefore) + outputPath + Sjis(msg::kOutputIsSongAfter));
    return false;
  }
  switch (InspectOutputTarget(outputPath)) {
    case OutputTarget::kNotAFile:
      ShowMessage(Sjis(msg::kOutputNotAFileBefore) + outputPath + Sjis(msg::kOutputNotAFileAfter));
      return false;
    case OutputTarget::kReadOnly:
      ShowMessage(Sjis(msg::kOutputReadOnlyBefore) + outputPath + Sjis(msg::kOutputReadOnlyAfter));
      return false;
    default:
      return true;
  }
}

SongPlan PlanSong(const std::string& songPath, const Voice& voice, const ConvertOptions& options,
                  const std::function<void(const MidiSong&)>& loaded) {
  const PreparedSong prepared(songPath, options, loaded);
  if (!prepared.ready()) return {};
  return PlanPrepared(prepared, voice, options.natural);
}

ConversionReport ConvertSong(const std::string& songPath, const std::string& outputPath, const Voice& voice,
                             const Echo& echo, const ConvertOptions& options) {
  ConversionReport report;
  if (!voice.Loaded()) {
    ReportNoVoice(voice);
    return report;
  }
  if (!OutputMayBeWritten(songPath, outputPath)) return report;
  if (!SongAudioPossible(options.band, outputPath)) return report;
  // The band plays the song as it was read, before its lyrics are worked on.
  std::vector<BandEvent> bandEvents;
  // On more than one job the output's silence is made while the lyrics are
  // converted.
  SilenceAhead silence;
  const auto keepBand = [&](const MidiSong& song) {
    if (options.band.accompaniment) bandEvents = BandEventsOf(*song.melodyTrack);
    if (options.jobs > 1) silence.Start(song);
  };
  const PreparedSong prepared(songPath, options, keepBand);
  if (!prepared.ready()) return report;

  // The plan first (it shows nothing), while the silence may still be being
  // made. The output starts as silence: B / 4 whole stereo frames (4 x
  // (B / 4) bytes).
  SongPlan plan = PlanPrepared(prepared, voice, options.natural);
  WaveData output;
  if (!CreateSilentOutput(output, static_cast<std::uint32_t>(prepared.outputBytes() / 4), silence.Take()))
    return report;
  report.converted = true;
  report.plan = std::move(plan);
  if (report.plan.natural) {
    SingPlan(report.plan, prepared.song(), output, voice, options);
  } else if (options.jobs > 1 && !echo.On() && !NeedsSongAudio(options.band, outputPath)) {
    // A plain WAV file: written while the notes are mixed, on a thread of
    // its own.
    report.dataBytes = output.length;
    report.written = RenderPlanWriting(report.plan, output, voice, options.jobs, outputPath);
    return report;
  } else if (options.jobs > 1 && !NeedsSongAudio(options.band, outputPath)) {
    // A plain WAV file with its echo: the echo worked out and written while
    // the notes are mixed, when it has its working room (otherwise, or
    // without an echo to add, as below).
    const auto delay = EchoDelayFrames(output, echo.delay / 100.0);
    const auto shape = delay ? ShapeEcho(output, *delay, echo.repeats, echo.level / 100.0) : std::nullopt;
    std::vector<int> echoRoom;
    std::vector<std::uint8_t> echoBuffer;
    bool roomHad = false;
    if (shape) {
      try {
        const std::uint64_t frames = std::min(BackgroundWriter::kEchoPieceFrames, shape->outFrames);
        echoBuffer.resize(static_cast<std::size_t>(frames * shape->frameBytes()));
        echoRoom.resize(static_cast<std::size_t>(frames * shape->channels));
        roomHad = true;
      } catch (const std::bad_alloc&) {
      }
    }
    if (roomHad) {
      report.dataBytes = static_cast<std::uint32_t>(shape->outFrames * shape->frameBytes());
      report.written =
          RenderPlanWriting(report.plan, output, voice, options.jobs, outputPath, &*shape, &echoRoom, &echoBuffer);
      return report;
    }
    RenderPlan(report.plan, output, voice, options.jobs);
  } else {
    RenderPlan(report.plan, output, voice, options.jobs);
  }

  if (NeedsSongAudio(options.band, outputPath)) {
    // The accompaniment or another format: the echoed voice in memory first.
    if (echo.On()) ApplyReverb(output, echo.repeats, echo.delay / 100.0, echo.level / 100.0);
    const SongAudioWrite written =
        WriteSongAudio(prepared.song(), bandEvents, output, prepared.outputBytes() / 4, outputPath, options.band, options.jobs);
    report.dataBytes = static_cast<std::uint32_t>(std::min<std::uint64_t>(written.dataBytes, UINT32_MAX));
    report.written = written.written;
    return report;
  }
  if (echo.On()) {
    // The echo is worked out on the way to the file.
    const EchoedWrite echoed = WriteWaveFileWithEcho(outputPath, output, echo.repeats, echo.delay / 100.0,
                                                     echo.level / 100.0, options.jobs);
    report.dataBytes = echoed.dataBytes;
    report.written = echoed.written;
    return report;
  }
  report.dataBytes = output.length;
  report.written = WriteWaveFile(outputPath, output);
  return report;
}

}  // namespace lirabell
