#include "app/cli.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <sstream>

#include "app/app_state.h"
#include "app/catalogue.h"
#include "app/driver.h"
#include "app/options_file.h"
#include "app/settings.h"
#include "app/startup.h"
#include "app/voice_import_command.h"
#include "platform/cp932.h"
#include "platform/files.h"
#include "platform/limits.h"
#include "platform/messages.h"

namespace lirabell {
namespace {

// --messages=stderr: every message on standard error (also the environment
// variable LIRABELL_MESSAGES=stderr).
constexpr const char* kMessagesOption = "--messages=";
constexpr const char* kMessagesToStderr = "stderr";

std::string Utf8(const std::string& cp932) { return Cp932ToUtf8Lossy(cp932); }

// An internal path as the user knows it: the system's form (UTF-8, "/"
// separators on Linux).
std::string Display(const std::string& cp932Path) {
  if (auto native = NativePath(cp932Path)) return *native;
  std::string s = Utf8(cp932Path);
  for (char& c : s)
    if (c == '\\') c = '/';
  return s;
}

// An error of the command line, through the message sink (standard error in
// a batch run).
void Error(const std::string& utf8) { ShowUtf8Message("lirabell-conv: " + utf8); }

// An internal path from an argument, or nullopt after an error message.
std::optional<std::string> PathArgument(const std::string& arg, const char* what) {
  auto path = PathFromUtf8(arg);
  if (!path) {
    Error(std::string(what) + " \"" + arg + "\" cannot be written in Shift-JIS (code page 932); "
          "rename it or choose another path.");
    return std::nullopt;
  }
  if (path->size() > static_cast<std::size_t>(kPathBufferSize - 1)) {
    Error(std::string(what) + " \"" + arg + "\" is longer than 259 bytes.");
    return std::nullopt;
  }
  return path;
}

std::optional<int> IntegerArgument(const std::string& text) {
  int value = 0;
  const char* begin = text.data();
  const char* end = begin + text.size();
  auto [ptr, ec] = std::from_chars(begin, end, value);
  if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

std::string SettingsPath() { return SettingsFilePath(GetSettingsFolder()); }

ConfigData DefaultConfig() {
  ConfigData defaults;
  defaults.SetFolder(DefaultVoiceLibraryFolder());
  return defaults;
}

// The record as a run would start with it, without writing it back.
ConfigData StoredConfig(const std::string& path) {
  ConfigData config = DefaultConfig();
  if (!path.empty() && FileExists(path)) ReadSettings(path, config, kConfigRecordSize);
  return config;
}

int ShowSettings(std::ostream& out) {
  std::string path = SettingsPath();
  ConfigData config = StoredConfig(path);
  if (path.empty()) out << "settings file: none (no folder to keep it in; defaults shown)\n";
  else out << "settings file: " << Display(path) << (FileExists(path) ? "" : " (not written yet; defaults shown)") << "\n";
  out << "voice library: " << Display(config.Folder()) << "\n";
  std::string voiceListPath = JoinPath(config.Folder(), "voice.csv");
  if (!FileExists(voiceListPath)) {
    out << "voices: none (no voice list at " << Display(voiceListPath) << ")\n";
  } else {
    auto list = CListFile::Load(voiceListPath, 2);
    int chosen = config.voiceIndex;
    if (chosen < 0 || chosen >= list->rowCount) chosen = 0;
    out << "voices:\n";
    for (int r = 0; r < list->rowCount; ++r) {
      out << (r == chosen ? " * " : "   ") << r << "  " << Utf8(list->Cell(r, 0)) << "  (" << Utf8(list->Cell(r, 1))
          << ")\n";
    }
  }
  out << "reverb: delay " << config.UsedReverbDelay() << " (1/100 s), level " << config.UsedReverbLevel()
      << " %, repeats " << config.UsedReverbRepeats() << "\n";
  if (config.UsedReverbDelay() != config.reverbDelay || config.UsedReverbLevel() != config.reverbLevel ||
      config.UsedReverbRepeats() != config.reverbRepeats) {
    out << "  (stored out of range: delay " << config.reverbDelay << ", level " << config.reverbLevel << ", repeats "
        << config.reverbRepeats << "; the values above are used)\n";
  }
  out << "natural singing: " << (ReadOptionsFile(OptionsFilePath()).natural ? "on" : "off") << "\n";
  return kExitWritten;
}

// Loads the record, lets `change` edit it, and saves it; exit status 1 when
// the record could not be saved (the reason has been shown).
template <typename Change>
int EditSettings(Change change) {
  ConfigData config;
  CConfigControl control(SettingsPath(), config, DefaultConfig());
  change(config);
  if (control.Save()) return kExitWritten;
  Error("the settings were not saved.");
  return kExitNotWritten;
}

int SetFolder(const std::string& arg) {
  const std::string absolute = AbsoluteUtf8Path(arg);
  if (arg.empty()) {
    Error("--set-folder needs a folder; an empty one names no voice library.");
    return kExitUsage;
  }
  auto path = PathArgument(absolute, "folder");
  if (!path) return kExitUsage;
  if (!FileExists(JoinPath(*path, "voice.csv")))
    Error("note: \"" + absolute + "\" holds no voice.csv; the folder is stored all the same.");
  return EditSettings([&](ConfigData& c) {
    c.SetFolder(*path);
  });
}

int SetVoice(const std::string& arg) {
  auto n = IntegerArgument(arg);
  if (!n) {
    Error("--set-voice needs a voice number (a row of the voice list, from 0), not \"" + arg + "\".");
    return kExitUsage;
  }
  ConfigData current = StoredConfig(SettingsPath());
  std::string voiceListPath = JoinPath(current.Folder(), "voice.csv");
  if (!FileExists(voiceListPath)) {
    Error("there is no voice list \"" + Display(voiceListPath) +
          "\"; set the voice-library folder first (--set-folder DIR).");
    return kExitNotWritten;
  }
  auto list = CListFile::Load(voiceListPath, 2);
  if (*n < 0 || *n >= list->rowCount) {
    Error("voice " + arg + " is out of range: the voice list has " + std::to_string(list->rowCount) +
          " voice(s), numbered from 0.");
    return kExitUsage;
  }
  return EditSettings([&](ConfigData& c) {
    c.voiceIndex = *n;
  });
}

int SetReverb(const std::string& d, const std::string& l, const std::string& r) {
  struct Field {
    const char* name;
    const std::string& text;
    int max;
  };
  const std::array<Field, 3> fields = {{{"DELAY", d, 100}, {"LEVEL", l, 100}, {"REPEATS", r, 7}}};
  std::array<int, 3> values{};
  for (std::size_t i = 0; i < fields.size(); ++i) {
    auto v = IntegerArgument(fields[i].text);
    if (!v || *v < 0 || *v > fields[i].max) {
      Error(std::string("--set-reverb ") + fields[i].name + " must be a whole number from 0 to " +
            std::to_string(fields[i].max) + ", not \"" + fields[i].text + "\".");
      return kExitUsage;
    }
    values[i] = *v;
  }
  return EditSettings([&](ConfigData& c) {
    c.reverbDelay = values[0];
    c.reverbLevel = values[1];
    c.reverbRepeats = values[2];
  });
}

int SetNatural(const std::string& arg) {
  if (arg != "on" && arg != "off") {
    Error("--set-natural needs on or off, not \"" + arg + "\".");
    return kExitUsage;
  }
  ExtraOptions options = ReadOptionsFile(OptionsFilePath());
  options.natural = arg == "on";
  if (!WriteOptionsFile(OptionsFilePath(), options)) {
    Error("the options file \"" + Display(OptionsFilePath()) + "\" cannot be written.");
    return kExitNotWritten;
  }
  return kExitWritten;
}

// The summary of a natural run: which mode ran, the notes, and the morae
// sung with another row of the voice.
void PrintNaturalSummary(std::ostream& out, const std::string& outputArg, const ConversionReport& report) {
  const NaturalSummary& summary = report.naturalSummary;
  int sung = 0, skipped = 0;
  for (const auto& note : report.notes) (note.rendered ? sung : skipped)++;
  char duration[32];
  std::snprintf(duration, sizeof duration, "%.2f", static_cast<double>(report.dataBytes) / kOutputByteRate);
  out << "wrote " << outputArg << " (" << duration << " s)\n";
  out << "mode: natural singing\n";
  out << "notes: " << summary.notes << " (" << summary.melismaNotes << " holding a vowel, " << summary.silentNotes
      << " silent)\n";
  out << "samples sung: " << sung << ", skipped: " << skipped << "\n";
  if (summary.unplacedEvents > 0)
    out << "lyric events too far from every note: " << summary.unplacedEvents << " (not sung)\n";
  for (const auto& [mora, substitution] : summary.substitutions) {
    out << "no sample for \"" << Utf8(mora) << "\": " << substitution.count << " time(s) sang ";
    if (substitution.sungAs.empty()) out << "the first sample instead\n";
    else out << "\"" << Utf8(substitution.sungAs) << "\" instead\n";
  }
}

void PrintSummary(std::ostream& out, const AppState& state, const std::string& outputArg,
                  const ConversionReport& report) {
  if (report.natural) {
    PrintNaturalSummary(out, outputArg, report);
    return;
  }
  int sung = 0, skipped = 0;
  std::map<std::string, int> missing;  // syllable -> notes that took the fallback sample
  for (const auto& note : report.notes) {
    if (note.rendered) ++sung;
    else ++skipped;
    bool carried = false;
    if (state.sampleList) {
      for (int r = 0; r < state.sampleList->rowCount && !carried; ++r)
        carried = state.sampleList->Cell(r, 1) == note.syllable;
    }
    if (!carried) ++missing[note.syllable];
  }
  double seconds = static_cast<double>(report.dataBytes) / kOutputByteRate;
  char duration[32];
  std::snprintf(duration, sizeof duration, "%.2f", seconds);
  out << "wrote " << outputArg << " (" << duration << " s)\n";
  out << "notes sung: " << sung << ", skipped: " << skipped << "\n";
  for (const auto& [syllable, count] : missing) {
    out << "no sample for \"" << Utf8(syllable) << "\": " << count << " note(s) sang the first sample instead\n";
  }
}

// The mode of a run: natural singing when asked for on the command line or
// chosen in the options file.
bool NaturalMode(bool asked) { return asked || ReadOptionsFile(OptionsFilePath()).natural; }

int Plan(const std::string& songArg, bool natural, std::ostream& out) {
  auto song = PathArgument(songArg, "song file");
  if (!song) return kExitUsage;
  AppState state;
  RunStartup(state);
  ConvertOptions options;
  options.natural = NaturalMode(natural);
  const SongPlan plan = PlanSong(state, *song, options);
  for (const auto& n : plan.notes) {
    out << n.tick << '\t' << n.note << '\t' << n.duration << '\t' << n.startUs << '\t' << n.endUs << '\t'
        << Utf8(n.syllable) << '\t' << (n.haveSample ? Utf8(n.sampleFile) : "") << '\t'
        << (n.haveSample ? std::to_string(n.sampleNote) : "") << '\n';
  }
  state.Shutdown();
  out.flush();
  if (!out) {
    Error("the plan could not be written completely to standard output.");
    return kExitNotWritten;
  }
  return plan.planned ? kExitWritten : kExitNotWritten;
}

int Convert(const std::string& inArg, const std::string& outArg, bool quiet, bool natural, int jobs,
            std::ostream& out) {
  auto in = PathArgument(inArg, "song file");
  if (!in) return kExitUsage;
  auto outPath = PathArgument(outArg, "output file");
  if (!outPath) return kExitUsage;
  AppState state;
  RunStartup(state);
  ConvertOptions options;
  options.natural = NaturalMode(natural);
  options.jobs = jobs;
  ConversionReport report = ConvertSong(state, *in, *outPath, options);
  if (report.written && !quiet) PrintSummary(out, state, outArg, report);
  state.Shutdown();
  return report.written ? kExitWritten : kExitNotWritten;
}

}  // namespace

std::string UsageText() {
  const std::string data = Display(DefaultVoiceLibraryFolder());
  return "lirabell-conv " LIRABELL_VERSION
         " - sings a Japanese karaoke song file (XF MIDI) with a syllable voice library\n"
         "\n"
         "usage:\n"
         "  lirabell-conv SONG.mid OUT.wav     convert at once and end (batch run)\n"
         "  lirabell-conv                      open the window\n"
         "  lirabell-conv --plan SONG.mid      print what each note would sing; nothing is written\n"
         "  lirabell-conv --show-settings      print the settings and the voices\n"
         "  lirabell-conv --set-folder DIR     use the voice library in DIR\n"
         "  lirabell-conv --set-voice N        sing with voice N of the voice list (from 0)\n"
         "  lirabell-conv --import-voice BANK_DIR [--name NAME]\n"
         "                                     add a voicebank (WAV files and oto.ini) to the voice library\n"
         "  lirabell-conv --set-reverb DELAY LEVEL REPEATS\n"
         "                                     echo: DELAY 0-100 (1/100 s), LEVEL 0-100 (%), REPEATS 0-7\n"
         "  lirabell-conv --quiet SONG.mid OUT.wav   convert without the summary\n"
         "  lirabell-conv --jobs N SONG.mid OUT.wav  use N threads (default: every core; same result)\n"
         "  lirabell-conv --natural SONG.mid OUT.wav (or --plan --natural SONG.mid)\n"
         "                                     sing the lyrics as written in real karaoke files\n"
         "  lirabell-conv --set-natural on|off sing naturally by default (or not)\n"
         "  lirabell-conv --out-dir DIR [--jobs N] [--overwrite] SONG...\n"
         "                                     convert many songs, each into DIR/<song name>.wav, N songs\n"
         "                                     at a time (default: one per core); with --plan, each song's\n"
         "                                     plan into DIR/<song name>.plan\n"
         "  lirabell-conv --messages=stderr ...\n"
         "                                     every message as one UTF-8 line on standard error instead of\n"
         "                                     a box (also LIRABELL_MESSAGES=stderr; on Linux the default)\n"
         "  lirabell-conv --help | --version\n"
         "\n"
         "Settings: " + DescribeAppDataPath("LirabellConv/lirabell_conv_setup.ini") + ".\n"
         "Default voice library: " + data + "\n"
         "Dictionaries kanji.csv and english.csv are read from the working directory.\n"
         "Exit status: 0 written, 1 nothing written (with --out-dir: a song not written), 2 unusable\n"
         "command line.\n";
}

CommandResult RunCommandLine(const std::vector<std::string>& args, std::ostream& out) {
  CommandResult result;
  // Where the messages go is settled before anything can be shown.
  if (const char* where = std::getenv("LIRABELL_MESSAGES"); where && std::string(where) == kMessagesToStderr)
    SendMessagesToStderr();
  for (const std::string& a : args)
    if (a == std::string(kMessagesOption) + kMessagesToStderr) SendMessagesToStderr();
  if (IsCatalogueCommand(args)) {
    // Each song in a child process, exactly as a single-song run.
    const CatalogueSongRunner runner{
        [](const std::string& song, const std::string& output, bool natural, int threads) {
          std::ostringstream none;  // --quiet: no summary
          return Convert(song, output, true, natural, threads, none);
        },
        [](const std::string& song, bool natural, std::ostream& planOut) { return Plan(song, natural, planOut); }};
    result.exitStatus = RunCatalogueCommand(args, out, runner);
    return result;
  }
  std::vector<std::string> positional;
  bool quiet = false;
  bool natural = false;
  int jobs = AllCores();
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto need = [&](std::size_t n) {
      if (i + n < args.size()) return true;
      Error(a + " needs " + std::to_string(n) + " argument(s); see lirabell-conv --help.");
      return false;
    };
    if (a.rfind("--", 0) != 0) {
      positional.push_back(a);
      continue;
    }
    if (a.rfind(kMessagesOption, 0) == 0) {
      if (a.substr(std::string(kMessagesOption).size()) != kMessagesToStderr) {
        Error(a + ": the only place for messages to go is stderr (--messages=stderr).");
        result.exitStatus = kExitUsage;
        return result;
      }
      continue;
    }
    if (a == "--help") {
      out << UsageText();
      return result;
    }
    if (a == "--version") {
      out << "lirabell-conv " LIRABELL_VERSION "\n";
      return result;
    }
    if (a == "--quiet") {
      quiet = true;
      continue;
    }
    if (a == "--natural") {
      natural = true;
      continue;
    }
    if (a == "--jobs") {
      const auto n = need(1) ? IntegerArgument(args[i + 1]) : std::nullopt;
      if (!n || *n < 1) {
        if (i + 1 < args.size()) Error("--jobs needs a whole number of 1 or more, not \"" + args[i + 1] + "\".");
        result.exitStatus = kExitUsage;
        return result;
      }
      jobs = *n;
      ++i;
      continue;
    }
    if (a == "--set-natural") {
      result.exitStatus = need(1) ? SetNatural(args[i + 1]) : kExitUsage;
      return result;
    }
    if (a == "--show-settings") {
      result.exitStatus = ShowSettings(out);
      return result;
    }
    if (a == "--set-folder") {
      result.exitStatus = need(1) ? SetFolder(args[i + 1]) : kExitUsage;
      return result;
    }
    if (a == "--set-voice") {
      result.exitStatus = need(1) ? SetVoice(args[i + 1]) : kExitUsage;
      return result;
    }
    if (a == "--set-reverb") {
      result.exitStatus = need(3) ? SetReverb(args[i + 1], args[i + 2], args[i + 3]) : kExitUsage;
      return result;
    }
    if (a == "--import-voice") {
      if (!need(1)) {
        result.exitStatus = kExitUsage;
      } else if (i + 2 < args.size() && (args[i + 2] != "--name" || i + 3 >= args.size())) {
        Error("--import-voice takes a folder and, after it, --name NAME; see lirabell-conv --help.");
        result.exitStatus = kExitUsage;
      } else {
        result.exitStatus = ImportVoiceCommand(StoredConfig(SettingsPath()).Folder(), args[i + 1],
                                               i + 3 < args.size() ? args[i + 3] : "", out);
      }
      return result;
    }
    if (a == "--plan") {
      // --natural may stand before or after the song.
      std::vector<std::string> rest;
      for (std::size_t k = i + 1; k < args.size(); ++k) {
        if (args[k] == "--natural") natural = true;
        else if (args[k].rfind(kMessagesOption, 0) == 0) continue;
        else rest.push_back(args[k]);
      }
      if (rest.empty()) {
        Error(a + " needs 1 argument(s); see lirabell-conv --help.");
        result.exitStatus = kExitUsage;
        return result;
      }
      result.exitStatus = Plan(rest[0], natural, out);
      return result;
    }
    Error("unknown option " + a + "; see lirabell-conv --help.");
    result.exitStatus = kExitUsage;
    return result;
  }
  // The first two arguments are the song and the output. More would be a
  // guess at what was meant (a shell pattern that matched several songs
  // would write the first over the second): refused. No second path, or an
  // empty one: the window.
  if (positional.size() > 2) {
    Error("give one song file and one WAV file to write (" + std::to_string(positional.size()) +
          " paths were given), or convert several songs into a folder with --out-dir DIR SONG...; "
          "see lirabell-conv --help.");
    result.exitStatus = kExitUsage;
    return result;
  }
  if (positional.size() < 2 || positional[1].empty()) {
    result.kind = CommandKind::Window;
    return result;
  }
  result.exitStatus = Convert(positional[0], positional[1], quiet, natural, jobs, out);
  return result;
}

}  // namespace lirabell
