#include "sing/conversion.h"

#include <algorithm>
#include <climits>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <new>
#include <optional>
#include <span>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "band/accompaniment.h"
#include "band/loudness.h"
#include "platform/limits.h"
#include "lyrics/lyrics.h"
#include "lyrics/natural_lyrics.h"
#include "midi/song_reader.h"
#include "midi/tempo.h"
#include "platform/cp932.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "platform/messages.h"
#include "render/echo_writer.h"
#include "render/note_render.h"
#include "render/reverb.h"
#include "render/sample_cache.h"
#include "render/wave_data.h"
#include "sing/melody_plan.h"
#include "sing/natural_plan.h"
#include "sing/singing_controls.h"
#include "singer/join_table.h"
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
    // (A VCV voice's joins are read for the plan alone: the singer takes
    // each line's entry from it.)
    const std::vector<singer::JoinEntry> joins =
        voice.sampleList ? singer::ReadJoinTable(voice.folder) : std::vector<singer::JoinEntry>{};
    SongPlan plan = PlanNaturally(prepared.song(), voice.sampleList, joins);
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
  // The voice brought to one loudness by the band's meter (none in a build without it).
  const singer::LoudnessMeter meter = [&options](const std::vector<float>& mono) -> std::optional<singer::VoiceLoudness> {
    const std::optional<LoudnessFigures> figures = DualMonoLoudness(mono, options.jobs);
    if (!figures) return std::nullopt;
    return singer::VoiceLoudness{figures->integratedLufs, figures->truePeakDb};
  };
  const std::vector<bool> sung =
      singer::SingNotes(notes, SingingControlsOf(song), options.singing, samples, output, options.jobs, meter,
                        options.progress);
  for (std::size_t k = 0; k < sung.size(); ++k) plan.lines[lineOf[k]].rendered = sung[k];
}

// Mixes the plan's sung lines into the output's samples, on `jobs` threads,
// and marks each line mixed or not (RenderNotes; `progress` as it takes it).
void RenderPlan(SongPlan& plan, std::span<std::uint8_t> output, const Voice& voice, int jobs,
                const std::function<void(std::size_t)>& settled = {}, WorkProgress* progress = nullptr) {
  std::vector<PlannedNote> notes;
  std::vector<std::size_t> lineOf;
  notes.reserve(plan.lines.size());
  lineOf.reserve(plan.lines.size());
  for (std::size_t n = 0; n < plan.lines.size(); ++n) {
    if (!plan.lines[n].Sung()) continue;
    notes.push_back(plan.lines[n]);
    lineOf.push_back(n);
  }
  SampleCache samples(voice.folder, SampleCacheBudgetFor(output.size()));
  const MixPolicy policy = plan.natural ? MixPolicy::kSaturateWithFades : MixPolicy::kWrap;
  const std::vector<bool> rendered = RenderNotes(notes, output, samples, jobs, policy, settled, progress);
  for (std::size_t k = 0; k < rendered.size(); ++k) plan.lines[lineOf[k]].rendered = rendered[k];
}

// Writes the samples of an output from the start as far as it is told that
// they are final, behind the mix: on a thread of its own, or (without one)
// on the mixing thread whenever a piece is final. What is written, and with
// an echo every sample no echo still to be worked out takes, is given back to
// the system (`block`), so the output is held only between the writing and
// the mixing, and the mix goes on in pages freshly given back.
class TrailingWriter {
 public:
  // With `echo`, the echoed samples (echo->outFrames frames, the tail after
  // the last sample written when every sample is final) instead of the
  // samples themselves; `echoRoom` is working room for EchoFrames and
  // `echoBuffer` holds kEchoPieceFrames echoed frames.
  TrailingWriter(const PlacedPieceWriter& write, ZeroedBlock& block, bool onThread, const EchoShape* echo = nullptr,
                 std::vector<int>* echoRoom = nullptr, std::vector<std::uint8_t>* echoBuffer = nullptr)
      : write_(write),
        block_(block),
        echo_(echo),
        echoRoom_(echoRoom),
        echoBuffer_(echoBuffer) {
    if (!onThread) return;
    try {
      thread_ = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
    }
  }
  ~TrailingWriter() { Finish(); }
  TrailingWriter(const TrailingWriter&) = delete;
  TrailingWriter& operator=(const TrailingWriter&) = delete;

  // The samples before `bytes` are final.
  void Settled(std::size_t bytes) {
    {
      const std::lock_guard lock(mutex_);
      settled_ = std::max(settled_, std::min(bytes, block_.bytes().size()));
    }
    if (thread_.joinable()) wake_.notify_one();
    else if (settled_ >= written_ + kPieceBytes) WriteUpTo(settled_, false);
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
    else if (!finished_) WriteUpTo(settled_, true);
    finished_ = true;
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
        // After a failed write nothing more is written: only the end is waited for.
        wake_.wait(lock, [this] { return done_ || (ok_ && settled_ >= written_ + kPieceBytes); });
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
      // An echoed frame takes its echoes from the frames before it, as far
      // back as the last echo.
      const std::uint64_t frameBytes = echo_->frameBytes();
      const std::uint64_t end = all ? echo_->outFrames : std::min<std::uint64_t>(upTo / frameBytes, echo_->outFrames);
      const std::uint64_t reach = static_cast<std::uint64_t>(echo_->taps) * echo_->delayFrames;
      while (ok_ && echoed_ < end) {
        const std::uint64_t to = std::min(echoed_ + kEchoPieceFrames, end);
        EchoFrames(*echo_, block_.bytes().data(), echoed_, to, *echoRoom_, echoBuffer_->data());
        ok_ = write_(kWaveHeaderSize + echoed_ * frameBytes, echoBuffer_->data(),
                     static_cast<std::size_t>((to - echoed_) * frameBytes));
        echoed_ = to;
        if (echoed_ > reach) GiveBackUpTo(static_cast<std::size_t>((echoed_ - reach) * frameBytes));
      }
      written_ = static_cast<std::size_t>(std::min(echoed_, echo_->frames) * frameBytes);
      return;
    }
    if (upTo <= written_ || !ok_) return;
    ok_ = write_(kWaveHeaderSize + written_, block_.bytes().data() + written_, upTo - written_);
    written_ = upTo;
    GiveBackUpTo(written_);
  }

  void GiveBackUpTo(std::size_t bytes) { givenBack_ = block_.GiveBack(givenBack_, bytes); }

  const PlacedPieceWriter& write_;
  ZeroedBlock& block_;  // the output's samples
  std::mutex mutex_;
  std::condition_variable wake_;
  std::size_t settled_ = 0;  // guarded by mutex_
  bool done_ = false;        // guarded by mutex_
  const EchoShape* echo_;
  std::vector<int>* echoRoom_;
  std::vector<std::uint8_t>* echoBuffer_;
  std::size_t written_ = 0;    // the writing thread's
  std::uint64_t echoed_ = 0;   // the writing thread's: echoed frames written
  std::size_t givenBack_ = 0;  // the writing thread's: where pages may next be given back
  bool ok_ = true;             // the writing thread's until it is joined
  bool finished_ = false;
  std::thread thread_;
};

// RenderPlan followed by WriteWaveFile (the same file, messages and
// result) for an output whose samples are `block`, the file written behind
// the mix: each part of the output goes out as soon as no note still to
// come adds to it. With `echo` (the output's echo, with its working room
// had), the file that WriteWaveFileWithEcho would write after RenderPlan,
// the echo worked out as the samples it takes become final. `format` is the
// output's format. When `progress` asks to stop during the mix, the file is
// not made (its temporary is removed), no message is shown and `cancelled`
// is set.
bool RenderPlanWriting(SongPlan& plan, const WaveData& format, ZeroedBlock& block, const Voice& voice, int jobs,
                       const std::string& path, WorkProgress* progress, bool& cancelled,
                       const EchoShape* echo = nullptr, std::vector<int>* echoRoom = nullptr,
                       std::vector<std::uint8_t>* echoBuffer = nullptr) {
  const std::span<std::uint8_t> samples = block.bytes();
  const std::uint64_t length = echo != nullptr ? echo->outFrames * echo->frameBytes() : samples.size();
  const auto header = WaveFileHeader(format, length);
  bool rendered = false;
  const bool ok = header && WriteFileReplacingWithPlaced(path, [&](const PlacedPieceWriter& write) {
                    if (!write(0, header->data(), header->size())) return false;
                    TrailingWriter writer(write, block, jobs > 1, echo, echoRoom, echoBuffer);
                    rendered = true;
                    RenderPlan(
                        plan, samples, voice, jobs, [&writer](std::size_t bytes) { writer.Settled(bytes); },
                        progress);
                    const bool finished = writer.Finish();
                    cancelled = StopRequested(progress);
                    return finished && !cancelled;
                  });
  // No file to write into: the notes are mixed all the same, as they would
  // have been before the write failed.
  if (!rendered) RenderPlan(plan, samples, voice, jobs, {}, progress);
  if (!ok && !cancelled) ShowMessage(Sjis(msg::kCannotOpen));
  return ok;
}

// A song sung one lyric per note into a WAV file, written behind the mix
// (RenderPlanWriting) with its echo when it has one. False, with nothing
// done, when the output's memory or the echo's working room cannot be had.
bool ConvertWritingBehind(ConversionReport& report, SongPlan& plan, std::uint32_t frames, const Voice& voice,
                          const Echo& echo, const ConvertOptions& options, const std::string& outputPath) {
  WaveData format;
  std::optional<ZeroedBlock> block;
  if (!CreateOutputWave(format, 1, kOutputChannels, kOutputSampleRate, kOutputByteRate, kOutputBlockAlign,
                        kOutputBitsPerSample, nullptr, 0) ||
      !(block = ZeroedBlock::Reserve(std::size_t{frames} * kOutputBlockAlign)))
    return false;
  const std::uint64_t sampleBytes = block->bytes().size();
  // The echo's shape (none to add: the samples as they are) and its working
  // room.
  std::optional<EchoShape> shape;
  std::vector<int> echoRoom;
  std::vector<std::uint8_t> echoBuffer;
  if (echo.On()) {
    const auto delay = EchoDelayFrames(format, echo.delay / 100.0);
    shape = delay ? ShapeEcho(format, sampleBytes, *delay, echo.repeats, echo.level / 100.0) : std::nullopt;
    if (shape) {
      try {
        const std::uint64_t pieceFrames = std::min(TrailingWriter::kEchoPieceFrames, shape->outFrames);
        echoBuffer.resize(static_cast<std::size_t>(pieceFrames * shape->frameBytes()));
        echoRoom.resize(static_cast<std::size_t>(pieceFrames * shape->channels));
      } catch (const std::bad_alloc&) {
        return false;
      }
    }
  }
  report.converted = true;
  report.plan = std::move(plan);
  report.dataBytes = static_cast<std::uint32_t>(shape ? shape->outFrames * shape->frameBytes() : sampleBytes);
  report.written = shape ? RenderPlanWriting(report.plan, format, *block, voice, options.jobs, outputPath,
                                             options.progress, report.cancelled, &*shape, &echoRoom, &echoBuffer)
                         : RenderPlanWriting(report.plan, format, *block, voice, options.jobs, outputPath,
                                             options.progress, report.cancelled);
  return true;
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

bool OutputsMayBeWritten(const std::string& inputPath, const std::vector<std::string>& outputPaths) {
  for (std::size_t i = 0; i < outputPaths.size(); ++i) {
    if (!OutputMayBeWritten(inputPath, outputPaths[i])) return false;
    for (std::size_t j = 0; j < i; ++j) {
      if (!SameWriteDestination(outputPaths[j], outputPaths[i])) continue;
      ShowMessage(Sjis(msg::kOutputsSameFileBefore) + outputPaths[j] + Sjis(msg::kOutputsSameFileMiddle) +
                  outputPaths[i] + Sjis(msg::kOutputsSameFileAfter));
      return false;
    }
  }
  return true;
}

SongPlan PlanSong(const std::string& songPath, const Voice& voice, const ConvertOptions& options,
                  const std::function<void(const MidiSong&)>& loaded) {
  const PreparedSong prepared(songPath, options, loaded);
  if (!prepared.ready()) return {};
  return PlanPrepared(prepared, voice, options.natural);
}

namespace {

// ConvertSong's work; the watcher is told the end.
ConversionReport ConvertWatched(const std::string& songPath, const std::string& outputPath, const Voice& voice,
                                const Echo& echo, const ConvertOptions& options);

}  // namespace

ConversionReport ConvertSong(const std::string& songPath, const std::string& outputPath, const Voice& voice,
                             const Echo& echo, const ConvertOptions& options) {
  const ConversionReport report = ConvertWatched(songPath, outputPath, voice, echo, options);
  if (report.cancelled) BeginStage(options.progress, WorkProgress::Stage::kStopped, 0);
  return report;
}

namespace {

ConversionReport ConvertWatched(const std::string& songPath, const std::string& outputPath, const Voice& voice,
                                const Echo& echo, const ConvertOptions& options) {
  ConversionReport report;
  if (!voice.Loaded()) {
    ReportNoVoice(voice);
    return report;
  }
  if (!OutputsMayBeWritten(songPath, FilesOfRun(options.band, outputPath))) return report;
  if (!SongAudioPossible(options.band, outputPath)) return report;
  // The band plays the song as it was read, before its lyrics are worked on.
  std::vector<BandEvent> bandEvents;
  // A song sung one lyric per note into a WAV file is written behind the
  // mix. Otherwise the output is mixed whole first; on more than one job its
  // silence is then made while the lyrics are converted.
  const bool writingBehind = !options.natural && !NeedsSongAudio(options.band, outputPath);
  SilenceAhead silence;
  BeginStage(options.progress, WorkProgress::Stage::kPlanning, 0);
  const auto keepBand = [&](const MidiSong& song) {
    if (options.band.accompaniment) bandEvents = BandEventsOf(*song.melodyTrack);
    if (options.jobs > 1 && !writingBehind) silence.Start(song);
  };
  const PreparedSong prepared(songPath, options, keepBand);
  if (!prepared.ready()) return report;

  // The plan first (it shows nothing), while the silence may still be being
  // made. The output starts as silence: B / 4 whole stereo frames (4 x
  // (B / 4) bytes).
  SongPlan plan = PlanPrepared(prepared, voice, options.natural);
  if (StopRequested(options.progress)) {
    report.cancelled = true;
    return report;
  }
  const auto frames = static_cast<std::uint32_t>(prepared.outputBytes() / 4);
  if (writingBehind && !plan.natural && ConvertWritingBehind(report, plan, frames, voice, echo, options, outputPath))
    return report;
  WaveData output;
  if (!CreateSilentOutput(output, frames, silence.Take())) return report;
  report.converted = true;
  report.plan = std::move(plan);
  if (report.plan.natural) SingPlan(report.plan, prepared.song(), output, voice, options);
  else RenderPlan(report.plan, output.data, voice, options.jobs, {}, options.progress);
  if (StopRequested(options.progress)) {
    report.cancelled = true;
    return report;
  }

  if (NeedsSongAudio(options.band, outputPath)) {
    // The accompaniment or another format: the echoed voice in memory first.
    if (echo.On()) ApplyReverb(output, echo.repeats, echo.delay / 100.0, echo.level / 100.0);
    const SongAudioWrite written = WriteSongAudio(prepared.song(), bandEvents, output, prepared.outputBytes() / 4,
                                                  outputPath, options.band, options.jobs, options.progress);
    report.cancelled = !written.written && StopRequested(options.progress);
    report.dataBytes = static_cast<std::uint32_t>(std::min<std::uint64_t>(written.dataBytes, UINT32_MAX));
    report.written = written.written;
    return report;
  }
  BeginStage(options.progress, WorkProgress::Stage::kWriting, 0);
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

}  // namespace

}  // namespace lirabell
