#include "sing/conversion.h"

#include <algorithm>
#include <climits>
#include <functional>
#include <new>
#include <optional>
#include <span>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "band/accompaniment.h"
#include "platform/limits.h"
#include "midi/song_reader.h"
#include "midi/tempo.h"
#include "platform/cp932.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "platform/messages.h"
#include "render/wave_file_writer.h"
#include "render/reverb.h"
#include "render/wave_data.h"
#include "sing/singing.h"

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
  ShowMessage(FillSjisMessage(msg::kNoVoice, {voice.library}));
}

// A song loaded and its lyrics read as `singing` reads them, ready to be
// planned; its output size in bytes worked out. Shows why when it is not.
class PreparedSong {
 public:
  PreparedSong(const std::string& inputPath, const Singing& singing, const std::string& dictionaryFolder,
               const std::function<void(const MidiSong&)>& loaded = {}) {
    if (!LoadSong(song_, inputPath)) return;
    if (song_.division == 0) {
      ShowCodedMessage(msg::kZeroDivision);
      return;
    }
    if (loaded) loaded(song_);
    lyricsReport_ = singing.ReadLyrics(song_, dictionaryFolder);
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

// Singing::Sing followed by WriteWaveFile (the same file, messages and
// result) for an output whose samples are `block`, the file written behind
// the singing (Singing::SingBehind): each part of the output goes out as
// soon as no note still to come adds to it. With `echo`, the file that
// WriteWaveFileWithEcho would write, the echo worked out as the samples it
// takes become final. `format` is the output's format. When the options'
// progress asks to stop during the singing, the file is not made (its
// temporary is removed), no message is shown and `cancelled` is set.
bool SingWriting(const Singing& singing, SongPlan& plan, const WaveData& format, ZeroedBlock& block,
                 const Voice& voice, const ConvertOptions& options, const std::string& path, bool& cancelled,
                 std::optional<WaveFileWriter::Echoed> echo) {
  const std::span<std::uint8_t> samples = block.bytes();
  const std::uint64_t length = echo ? echo->shape.outFrames * echo->shape.frameBytes() : samples.size();
  const auto header = WaveFileHeader(format, length);
  bool rendered = false;
  const bool ok = header && WriteFileReplacingWithPlaced(path, [&](const PlacedPieceWriter& write) {
                    if (!write(0, header->data(), header->size())) return false;
                    WaveFileWriter writer(write, samples, echo, options.jobs > 1, &block);
                    rendered = true;
                    singing.SingBehind(plan, samples, voice, options,
                                       [&writer](std::size_t bytes) { writer.Settled(bytes); });
                    const bool finished = writer.Finish();
                    cancelled = StopRequested(options.progress);
                    return finished && !cancelled;
                  });
  // No file to write into: the notes are sung all the same, as they would
  // have been before the write failed.
  if (!rendered) singing.SingBehind(plan, samples, voice, options, {});
  if (!ok && !cancelled) ShowMessage(Sjis(msg::kCannotOpen));
  return ok;
}

// A song sung into a WAV file written behind the singing (SingWriting),
// with its echo when it has one. False, with nothing done, when the output's
// memory or the echo's working room cannot be had.
bool ConvertWritingBehind(ConversionReport& report, const Singing& singing, SongPlan& plan, std::uint32_t frames,
                          const Voice& voice, const Echo& echo, const ConvertOptions& options,
                          const std::string& outputPath) {
  WaveData format;
  std::optional<ZeroedBlock> block;
  if (!CreateOutputWave(format, 1, kOutputChannels, kOutputSampleRate, kOutputByteRate, kOutputBlockAlign,
                        kOutputBitsPerSample, nullptr, 0) ||
      !(block = ZeroedBlock::Reserve(std::size_t{frames} * kOutputBlockAlign)))
    return false;
  const std::uint64_t sampleBytes = block->bytes().size();
  // The echo's shape (none to add: the samples as they are) and its working
  // room, for the one thread that writes behind the singing.
  std::optional<EchoShape> shape;
  std::optional<EchoRoom> room;
  if (echo.On()) {
    const auto delay = EchoDelayFrames(format, echo.delay / 100.0);
    shape = delay ? ShapeEcho(format, sampleBytes, *delay, echo.repeats, echo.level / 100.0) : std::nullopt;
    if (shape && !(room = EchoRoom::For(*shape, 1))) return false;
  }
  report.converted = true;
  report.plan = std::move(plan);
  report.dataBytes = static_cast<std::uint32_t>(shape ? shape->outFrames * shape->frameBytes() : sampleBytes);
  std::optional<WaveFileWriter::Echoed> echoed;
  if (shape) echoed.emplace(WaveFileWriter::Echoed{*shape, *room});
  report.written =
      SingWriting(singing, report.plan, format, *block, voice, options, outputPath, report.cancelled, echoed);
  return true;
}

}  // namespace

int AllCores() { return static_cast<int>(std::max(1u, std::thread::hardware_concurrency())); }

bool OutputMayBeWritten(const std::string& inputPath, const std::string& outputPath) {
  if (IsSameFile(inputPath, outputPath)) {
    ShowMessage(FillSjisMessage(msg::kOutputIsSong, {outputPath}));
    return false;
  }
  switch (InspectOutputTarget(outputPath)) {
    case OutputTarget::kNotAFile:
      ShowMessage(FillSjisMessage(msg::kOutputNotAFile, {outputPath}));
      return false;
    case OutputTarget::kReadOnly:
      ShowMessage(FillSjisMessage(msg::kOutputReadOnly, {outputPath}));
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
      ShowMessage(FillSjisMessage(msg::kOutputsSameFile, {outputPaths[j], outputPaths[i]}));
      return false;
    }
  }
  return true;
}

SongPlan PlanSong(const std::string& songPath, const Voice& voice, const ConvertOptions& options,
                  const std::function<void(const MidiSong&)>& loaded) {
  const Singing& singing = SingingOf(options);
  const PreparedSong prepared(songPath, singing, options.dictionaryFolder, loaded);
  if (!prepared.ready()) return {};
  return singing.Plan(prepared.song(), voice, prepared.lyricsReport());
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
  // A WAV file is written behind the singing when the way of singing allows
  // it. Otherwise the output is sung whole first; on more than one job its
  // silence is then made while the lyrics are converted.
  const Singing& singing = SingingOf(options);
  const bool writingBehind = singing.WritesBehind() && !NeedsSongAudio(options.band, outputPath);
  SilenceAhead silence;
  BeginStage(options.progress, WorkProgress::Stage::kPlanning, 0);
  const auto keepBand = [&](const MidiSong& song) {
    if (options.band.accompaniment) bandEvents = BandEventsOf(*song.melodyTrack);
    if (options.jobs > 1 && !writingBehind) silence.Start(song);
  };
  const PreparedSong prepared(songPath, singing, options.dictionaryFolder, keepBand);
  if (!prepared.ready()) return report;

  // The plan first (it shows nothing), while the silence may still be being
  // made. The output starts as silence: B / 4 whole stereo frames (4 x
  // (B / 4) bytes).
  SongPlan plan = singing.Plan(prepared.song(), voice, prepared.lyricsReport());
  if (StopRequested(options.progress)) {
    report.cancelled = true;
    return report;
  }
  const auto frames = static_cast<std::uint32_t>(prepared.outputBytes() / 4);
  if (writingBehind && ConvertWritingBehind(report, singing, plan, frames, voice, echo, options, outputPath))
    return report;
  WaveData output;
  if (!CreateSilentOutput(output, frames, silence.Take())) return report;
  report.converted = true;
  report.plan = std::move(plan);
  singing.Sing(report.plan, prepared.song(), output, voice, options);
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
