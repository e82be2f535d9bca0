#include "app/driver.h"

#include <algorithm>
#include <climits>
#include <new>
#include <vector>

#include "list/constants.h"
#include "lyrics/lyrics.h"
#include "lyrics/natural_lyrics.h"
#include "midi/song_reader.h"
#include "midi/tempo.h"
#include "platform/cp932.h"
#include "platform/files.h"
#include "platform/messages.h"
#include "render/note_render.h"
#include "render/reverb.h"
#include "render/wave_data.h"

namespace lirabell {
namespace {

// A song whose header gives 0 ticks per quarter note cannot be timed.
constexpr std::uint32_t kM0dtZeroDivision = 0x04000005;

// The silent output of a song: its length decides the data size, which a
// WAV file states in 32 bits and the program counts in 32-bit signed bytes.
constexpr std::int64_t kMaxOutputBytes = INT32_MAX;

// The tick of the melody's first end-of-track event, or -1 without one.
std::int64_t SongLengthInTicks(const MidiTrack& melody) {
  std::int64_t tick = 0;
  for (const auto& event : melody.events) {
    tick += event->delta;
    if (event->IsEndOfTrack()) return tick;
  }
  return -1;
}

void ReportNoVoice(const AppState& state) {
  ShowMessage(Sjis("ボイスが読み込まれていないため、変換できません。リラベルフォルダ「") + state.config.Folder() +
              Sjis("」に voice.csv と、ボイスのフォルダの samples.txt があるか確かめてください。"
                   "フォルダは設定で変えられます（コマンドラインでは lirabell-conv --set-folder フォルダ）。"));
}

}  // namespace

void RunStartup(AppState& state) {
  state.voiceList.reset();
  state.sampleList.reset();
  state.settingsFolder = GetSettingsFolder();
  // The dictionaries are looked up here. A directory that cannot be had, or
  // that does not fit a path buffer, is named relatively: "." still finds
  // them where the program was started.
  std::string cwd;
  if (GetWorkingDirectory(cwd) && cwd.size() < static_cast<std::size_t>(kPathBufferSize)) state.startDirectory = cwd;
  else state.startDirectory = ".";
  std::string settingsPath = JoinPath(state.settingsFolder, "lirabell_conv_setup.ini");
  ConfigData defaults;
  defaults.SetFolder(DefaultVoiceLibraryFolder());
  state.configControl = std::make_unique<CConfigControl>(settingsPath, state.config, defaults);
  std::string voiceListPath = JoinPath(state.config.Folder(), "voice.csv");
  if (FileExists(voiceListPath)) {
    LoadVoiceLists(voiceListPath, state);
  } else {
    ShowMessage("err");
  }
}

std::string FindLyricForNote(const MidiSong& song, std::int64_t tick) {
  if (!song.lyricTrack) return {};
  std::int64_t running = 0;
  for (const auto& event : song.lyricTrack->events) {
    running += event->delta;
    if (!event->IsLyric() || running < tick) continue;
    std::vector<std::uint8_t> buffer(kSyllableBufferSize, 0);
    int length = CopyEventData(*event, buffer.data(), kSyllableBufferSize - 1);
    // The syllable is the zero-terminated text; a longer lyric is cut to fit
    // the syllable buffer.
    length = std::clamp(length, 0, kSyllableBufferSize - 1);
    buffer[static_cast<std::size_t>(length)] = 0;
    const char* text = reinterpret_cast<const char*>(buffer.data());
    return std::string(text);
  }
  return {};
}

ConversionReport ConvertSong(AppState& state, const std::string& inputPath, const std::string& outputPath,
                             const ConvertOptions& options) {
  ConversionReport report;
  const bool haveVoice = state.sampleList && state.sampleList->rowCount > 0;
  if (options.render && !haveVoice) {
    ReportNoVoice(state);
    return report;
  }

  MidiSong song;
  LoadSong(song, inputPath);
  if (!song.melodyTrack || song.melodyTrack->count() == 0 || !song.lyricTrack) {
    FreeSong(song);
    return report;
  }
  if (song.division == 0) {
    ShowCodedMessage("M0DT", kM0dtZeroDivision, Sjis("分解能が0のため、曲の長さを計算できません。"));
    FreeSong(song);
    return report;
  }

  if (options.natural) ConvertLyricsForNatural(song, state.startDirectory);
  else ConvertLyrics(song, state.startDirectory);
  const MidiTrack& melody = *song.melodyTrack;

  std::int64_t lengthTicks = SongLengthInTicks(melody);
  std::int64_t lengthUs = TicksToMicroseconds(melody, lengthTicks, song.division, 0);
  std::int64_t bytes = lengthUs > INT64_MAX / kOutputByteRate ? INT64_MAX
                                                               : lengthUs * kOutputByteRate / 1000 / 1000;
  if (bytes < 0 || bytes > kMaxOutputBytes) {
    ShowMessage(Sjis("曲が長すぎるため、WAVファイルに書き出せません。"));
    FreeSong(song);
    return report;
  }
  report.converted = true;

  // The output starts as silence: B / 4 whole stereo frames (4 x (B / 4)
  // bytes). A plan renders nothing and needs none.
  WaveData output;
  if (options.render && !CreateSilentOutput(output, static_cast<std::uint32_t>(bytes / 4))) {
    FreeSong(song);
    report.converted = false;
    return report;
  }

  if (options.natural) {
    report.natural = true;
    SingNaturally(song, state.sampleList.get(), state.voiceFolder, options.render ? &output : nullptr, report.notes,
                  report.naturalSummary);
  } else {
    std::int64_t tick = 0;
    for (const auto& event : melody.events) {
      tick += event->delta;
      if (event->kind != kKindPairedNote || event->channel != 0) continue;
      NoteReport note;
      std::string syllable = FindLyricForNote(song, tick);
      RenderNote(syllable, output, state.sampleList.get(), state.voiceFolder, song, tick, event->note,
                 event->duration, note, options.render);
      report.notes.push_back(std::move(note));
    }
  }

  if (options.render) {
    const ConfigData& config = state.config;
    if (config.reverbLevel != 0 && config.reverbDelay != 0)
      ApplyReverb(output, config.reverbRepeats, config.reverbDelay / 100.0, config.reverbLevel / 100.0);
    report.dataBytes = output.length;
    report.written = WriteWaveFile(outputPath, output);
  }
  FreeSong(song);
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
