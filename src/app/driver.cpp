#include "app/driver.h"

#include <algorithm>
#include <climits>
#include <new>
#include <thread>
#include <vector>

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
#include "render/sample_cache.h"
#include "render/wave_data.h"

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

void ReportNoVoice(const AppState& state) {
  ShowMessage(Sjis(msg::kNoVoiceBeforeFolder) + state.config.Folder() + Sjis(msg::kNoVoiceAfterFolder));
}

// Refuses an output path that must not be written: the song itself, what is
// no regular file (folder, device, FIFO, socket), or a read-only file. Shows
// why; a path that cannot even be looked at is left to the writer's message.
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

}  // namespace

int AllCores() { return static_cast<int>(std::max(1u, std::thread::hardware_concurrency())); }

namespace {

// A song loaded and its lyrics converted (for natural singing, or one
// syllable per note), ready to be planned; its output size in bytes worked
// out. Shows why when it is not.
class PreparedSong {
 public:
  PreparedSong(const AppState& state, const std::string& inputPath, bool natural) {
    if (!LoadSong(song_, inputPath)) return;
    if (song_.division == 0) {
      ShowCodedMessage(msg::kZeroDivision);
      return;
    }
    if (natural) ConvertLyricsForNatural(song_, state.startDirectory);
    else ConvertLyrics(song_, state.startDirectory);
    const MidiTrack& melody = *song_.melodyTrack;
    const std::int64_t lengthUs = TicksToMicroseconds(melody, SongLengthInTicks(melody), song_.division, 0);
    const std::int64_t bytes = lengthUs > INT64_MAX / kOutputByteRate ? INT64_MAX
                                                                     : lengthUs * kOutputByteRate / 1000 / 1000;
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

 private:
  MidiSong song_;
  bool ready_ = false;
  std::int64_t outputBytes_ = 0;
};

}  // namespace

SongPlan PlanSong(AppState& state, const std::string& inputPath, const ConvertOptions& options) {
  SongPlan plan;
  const PreparedSong prepared(state, inputPath, options.natural);
  if (!prepared.ready()) return plan;
  plan.planned = true;
  if (options.natural) {
    std::vector<NoteReport> sung;
    NaturalSummary summary;
    SingNaturally(prepared.song(), state.sampleList.get(), state.voiceFolder, nullptr, sung, summary);
    plan.notes.assign(sung.begin(), sung.end());
  } else {
    plan.notes = PlanMelody(prepared.song(), state.sampleList.get());
  }
  return plan;
}

ConversionReport ConvertSong(AppState& state, const std::string& inputPath, const std::string& outputPath,
                             const ConvertOptions& options) {
  ConversionReport report;
  if (!state.sampleList || state.sampleList->rowCount <= 0) {
    ReportNoVoice(state);
    return report;
  }
  if (!OutputMayBeWritten(inputPath, outputPath)) return report;
  const PreparedSong prepared(state, inputPath, options.natural);
  if (!prepared.ready()) return report;

  // The output starts as silence: B / 4 whole stereo frames (4 x (B / 4)
  // bytes).
  WaveData output;
  if (!CreateSilentOutput(output, static_cast<std::uint32_t>(prepared.outputBytes() / 4))) return report;
  report.converted = true;

  if (options.natural) {
    report.natural = true;
    SingNaturally(prepared.song(), state.sampleList.get(), state.voiceFolder, &output, report.notes,
                  report.naturalSummary);
  } else {
    SampleCache samples(state.voiceFolder);
    std::vector<PlannedNote> plan = PlanMelody(prepared.song(), state.sampleList.get());
    const std::vector<bool> rendered = RenderNotes(plan, output, samples, options.jobs);
    for (std::size_t n = 0; n < plan.size(); ++n) {
      NoteReport note;
      static_cast<PlannedNote&>(note) = std::move(plan[n]);
      note.rendered = rendered[n];
      report.notes.push_back(std::move(note));
    }
  }

  const ConfigData& config = state.config;
  if (config.UsedReverbLevel() != 0 && config.UsedReverbDelay() != 0) {
    // The echo is worked out on the way to the file.
    const EchoedWrite echoed =
        WriteWaveFileWithEcho(outputPath, output, config.UsedReverbRepeats(), config.UsedReverbDelay() / 100.0,
                              config.UsedReverbLevel() / 100.0, options.jobs);
    report.dataBytes = echoed.dataBytes;
    report.written = echoed.written;
    return report;
  }
  report.dataBytes = output.length;
  report.written = WriteWaveFile(outputPath, output);
  return report;
}

void ParseCommandLine(const std::string& commandLine, std::string& inputPath, std::string& outputPath) {
  // The command line is read from a 256-byte buffer and each path goes into
  // a 260-byte one: longer texts are cut there.
  constexpr std::size_t kCommandLineLimit = 255;
  constexpr std::size_t kPathLimit = kPathBufferSize - 1;
  inputPath.clear();
  outputPath.clear();
  int state = 0;
  std::size_t end = std::min(commandLine.size(), kCommandLineLimit);
  for (std::size_t i = 0; i < end; ++i) {
    char c = commandLine[i];
    if (c == '\0') break;
    bool quote = c == '"';
    switch (state) {
      case 0:
        if (quote) state = 1;
        break;
      case 1:
        if (quote) state = 2;
        else if (inputPath.size() < kPathLimit) inputPath += c;
        break;
      case 2:
        if (quote) state = 3;
        break;
      case 3:
        if (quote) state = 4;
        else if (outputPath.size() < kPathLimit) outputPath += c;
        break;
      default:
        break;
    }
  }
}

}  // namespace lirabell
