/*
 * Runs one command per call and turns its outcome into an exit status. RunCommandLine parses the
 * arguments, settles where messages go and hands the request to RunArguments, which picks one
 * helper by action. The setters load what is stored, change one part and write it back. Plan and
 * Convert check their paths first, then start an AppState, do the work and shut it down again. A
 * catalogue comes back into RunArguments once per song, so a song in a catalogue takes the same
 * path as a song given alone.
 */
#include "app/cli.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <iostream>

#include "app/app_state.h"
#include "app/arguments.h"
#include "app/catalogue.h"
#include "app/command_errors.h"
#include "app/conversion_request.h"
#include "app/options_file.h"
#include "app/png_painter.h"
#include "app/plan_picture_command.h"
#include "app/run_outputs.h"
#include "app/settings.h"
#include "app/startup.h"
#include "app/voice_import_command.h"
#include "platform/cp932.h"
#include "platform/files.h"
#include "platform/limits.h"
#include "platform/messages.h"
#include "sing/conversion.h"
#include "sing/natural_plan.h"

namespace lirabell {
namespace {

// For text shown to the user only: the conversion is a lossy one, so the result must not be used
// to find a file or voice again.
std::string Utf8(const std::string& cp932) { return Cp932ToUtf8Lossy(cp932); }

// An internal path as the user knows it: the system's form (UTF-8, "/"
// separators on Linux).
std::string Display(const std::string& cp932Path) {
  if (auto native = NativePath(cp932Path)) return *native;
  // The separators are replaced after the conversion to UTF-8, not before. In code page 932 the
  // byte 0x5C is also the second byte of some two-byte characters (表 is 0x95 0x5C), and replacing
  // it there would break the name.
  std::string s = Utf8(cp932Path);
  for (char& c : s)
    if (c == '\\') c = '/';
  return s;
}

void Error(const std::string& utf8) { CommandLineError(utf8); }

std::string SettingsPath() { return SettingsFilePath(GetSettingsFolder()); }

// What --show-settings says after the record's path when it is not a file
// that was read: nothing yet, or what stands there instead.
std::string SettingsFileState(const std::string& path) {
  // The readable file is ruled out first, so the kinds below only explain why it could not be
  // read. That is why a regular file found there means "cannot be read".
  if (FileExists(path)) return "";
  // Each case below either returns or sets this. A new FileKind needs a case of its own, since a
  // null pointer must not reach the string built at the end.
  const char* what = nullptr;
  switch (KindOfFile(path)) {
    case FileKind::kMissing:
      return " (not written yet; defaults shown)";
    case FileKind::kRegular:
      return " (cannot be read: it is never replaced; defaults shown)";
    case FileKind::kFolder:
      what = "a folder";
      break;
    case FileKind::kFifo:
      what = "a FIFO";
      break;
    case FileKind::kDevice:
      what = "a device";
      break;
    case FileKind::kSocket:
      what = "a socket";
      break;
    case FileKind::kOther:
      what = "no regular file";
      break;
  }
  return std::string(" (") + what + ", not a settings record: it is never replaced; defaults shown)";
}

// Shows the values a run would use, not only the stored ones. A missing record or voice list is
// reported as part of the listing and the exit status stays 0.
int ShowSettings(std::ostream& out) {
  const StoredSettings stored = ReadStoredSettings();
  const std::string& path = stored.path;
  const ConfigData& config = stored.config;
  // An empty path means there is no settings folder, so there is no file whose state could be
  // looked up.
  if (path.empty()) out << "settings file: none (no folder to keep it in; defaults shown)\n";
  else out << "settings file: " << Display(path) << SettingsFileState(path) << "\n";
  out << "voice library: " << Display(config.Folder()) << "\n";
  std::string voiceListPath = JoinPath(config.Folder(), "voice.csv");
  if (!FileExists(voiceListPath)) {
    out << "voices: none (no voice list at " << Display(voiceListPath) << ")\n";
  } else {
    auto list = CListFile::Load(voiceListPath, 2);
    int chosen = config.voiceIndex;
    // An index outside the list is shown as voice 0: with three rows, a stored 5 puts the star on
    // row 0. With an empty list the loop prints nothing, so the 0 marks no row.
    if (chosen < 0 || chosen >= list->rowCount) chosen = 0;
    out << "voices:\n";
    for (int r = 0; r < list->rowCount; ++r) {
      // The row number printed here is the N that --set-voice takes.
      out << (r == chosen ? " * " : "   ") << r << "  " << Utf8(list->Cell(r, 0)) << "  (" << Utf8(list->Cell(r, 1))
          << ")\n";
    }
  }
  out << "reverb: delay " << config.UsedReverbDelay() << " (1/100 s), level " << config.UsedReverbLevel()
      << " %, repeats " << config.UsedReverbRepeats() << "\n";
  // The line above gives the values in use. When one of them differs from the record, the stored
  // numbers are shown too, so that the user can see why the record and the listing disagree.
  if (config.UsedReverbDelay() != config.reverbDelay || config.UsedReverbLevel() != config.reverbLevel ||
      config.UsedReverbRepeats() != config.reverbRepeats) {
    out << "  (stored out of range: delay " << config.reverbDelay << ", level " << config.reverbLevel << ", repeats "
        << config.reverbRepeats << "; the values above are used)\n";
  }
  out << "natural singing: " << (stored.options.natural ? "on" : "off") << "\n";
  out << "natural singer: " << ShownSingingSettings(stored.options.singing) << " (" << Display(OptionsFilePath())
      << ")\n";
  // An empty stored name stands for the system's SoundFont, so that one is shown in its place.
  out << "accompaniment: " << (stored.options.accompaniment ? "on" : "off") << " (SoundFont: "
      << (stored.options.soundfont.empty() ? SystemSoundFont() : stored.options.soundfont) << ")\n";
  return kExitWritten;
}

// Loads the record, lets `change` edit it, and saves it; exit status 1 when
// the record could not be saved (the reason has been shown).
template <typename Change>
int EditSettings(Change change) {
  ConfigData config;
  // The control fills `config` from the record and keeps working on that object. It has to be
  // built before `change` runs, or loading would undo the edit.
  CConfigControl control(SettingsPath(), config, DefaultConfig());
  change(config);
  if (control.Save()) return kExitWritten;
  Error("the settings were not saved.");
  return kExitNotWritten;
}

int SetFolder(const std::string& arg) {
  // The path is stored, and later runs may start in another working directory, so a relative one
  // would then point elsewhere.
  const std::string absolute = AbsoluteUtf8Path(arg);
  // The check is made on the absolute path, so the length limit counts the whole path and not the
  // short form typed. A refused path returns before the settings are touched.
  auto path = PathArgument(absolute, "folder");
  if (!path) return kExitUsage;
  if (!FileExists(JoinPath(*path, "voice.csv")))
    Error("note: \"" + absolute + "\" holds no voice.csv; the folder is stored all the same.");
  return EditSettings([&](ConfigData& c) {
    c.SetFolder(*path);
  });
}

// `arg` as given, `n` its number.
int SetVoice(const std::string& arg, int n) {
  // The number is checked against the voice list of the folder stored now, so --set-folder has to
  // come before --set-voice when both change.
  const ConfigData current = ReadStoredSettings().config;
  std::string voiceListPath = JoinPath(current.Folder(), "voice.csv");
  if (!FileExists(voiceListPath)) {
    Error("there is no voice list \"" + Display(voiceListPath) +
          "\"; set the voice-library folder first (--set-folder DIR).");
    // A missing list is a failed run (status 1), while a number outside the list further down is
    // an unusable command line (status 2).
    return kExitNotWritten;
  }
  auto list = CListFile::Load(voiceListPath, 2);
  // Rows count from 0, so a list of three voices takes 0 to 2 and refuses 3. An empty list refuses
  // every number.
  if (n < 0 || n >= list->rowCount) {
    Error("voice " + arg + " is out of range: the voice list has " + std::to_string(list->rowCount) +
          " voice(s), numbered from 0.");
    return kExitUsage;
  }
  return EditSettings([&](ConfigData& c) {
    c.voiceIndex = n;
  });
}

// The three values come in the order of the command line: delay, level, repeats.
int SetReverb(const std::array<int, 3>& values) {
  return EditSettings([&](ConfigData& c) {
    c.reverbDelay = values[0];
    c.reverbLevel = values[1];
    c.reverbRepeats = values[2];
  });
}

// Lets `change` edit the options and writes the options file.
template <typename Change>
int EditOptions(Change change) {
  // The whole set of options is read before the change, because the whole set is written back.
  // Starting from a fresh ExtraOptions would reset the options that `change` does not touch.
  ExtraOptions options = ReadStoredSettings().options;
  change(options);
  const std::string path = OptionsFilePath();
  // Each failure has its own message but ends in the same status 1 below.
  switch (WriteOptionsFile(path, options)) {
    case OptionsWrite::kWritten:
      return kExitWritten;
    case OptionsWrite::kUnreadable:
      Error("the options file \"" + Display(path) +
            "\" cannot be read, so it is not rewritten; the setting was not saved.");
      break;
    case OptionsWrite::kSymbolicLink:
      Error("the options file \"" + Display(path) +
            "\" is a symbolic link; it is not written through. Put a file of its own in its place.");
      break;
    case OptionsWrite::kFailed:
      Error("the options file \"" + Display(path) + "\" cannot be written.");
      break;
  }
  return kExitNotWritten;
}

int SetNatural(bool natural) {
  return EditOptions([&](ExtraOptions& options) { options.natural = natural; });
}

int SetSoundFont(const std::string& arg) {
  std::string file;
  // An empty argument leaves `file` empty, and that is what gets stored: it means the system's
  // SoundFont. It must not be made absolute, or it would no longer be empty.
  if (!arg.empty()) {
    file = AbsoluteUtf8Path(arg);
    // The code page 932 form serves only to look for the file. What is stored is the UTF-8 name,
    // so a name without such a form brings the note and is stored as well.
    const auto cp932 = PathFromUtf8(file);
    if (!cp932 || !FileExists(*cp932))
      Error("note: \"" + file + "\" is no file yet; it is stored all the same.");
  }
  return EditOptions([&](ExtraOptions& options) { options.soundfont = file; });
}

// The summary of a natural run: which mode ran, the notes, and the morae
// sung with another row of the voice.
void PrintNaturalSummary(std::ostream& out, const std::string& outputArg, const ConversionReport& report) {
  const NaturalSummary summary = SummarizeNaturalPlan(report.plan);
  int sung = 0, skipped = 0;
  // Lines that are not sung are left out of both counts. The others are split by whether they were
  // rendered, so the two numbers add up to the sung lines.
  for (const PlannedLine& line : report.plan.lines)
    if (line.Sung()) (line.rendered ? sung : skipped)++;
  char duration[32];
  // Bytes of audio divided by bytes per second give seconds: data of one and a half times the byte
  // rate prints as 1.50.
  std::snprintf(duration, sizeof duration, "%.2f", static_cast<double>(report.dataBytes) / kOutputByteRate);
  out << "wrote " << outputArg << " (" << duration << " s)\n";
  out << "mode: natural singing\n";
  out << "notes: " << summary.notes << " (" << summary.melismaNotes << " holding a vowel, " << summary.silentNotes
      << " silent)\n";
  out << "samples sung: " << sung << ", skipped: " << skipped << "\n";
  if (summary.unplacedEvents > 0)
    out << "lyric events too far from every note: " << summary.unplacedEvents << " (not sung)\n";
  for (const std::string& note : summary.lyricNotes) out << note << "\n";
  for (const auto& [mora, substitution] : summary.substitutions) {
    out << "no sample for \"" << Utf8(mora) << "\": " << substitution.count << " time(s) sang ";
    // An empty `sungAs` means that no named row stood in for the mora and the voice's first sample
    // was taken.
    if (substitution.sungAs.empty()) out << "the first sample instead\n";
    else out << "\"" << Utf8(substitution.sungAs) << "\" instead\n";
  }
}

void PrintSummary(std::ostream& out, const std::string& outputArg, const ConversionReport& report) {
  // A natural plan has its own summary, with morae and their substitutes, so the counting below
  // sees only plans of the ordinary mode.
  if (report.plan.natural) {
    PrintNaturalSummary(out, outputArg, report);
    return;
  }
  int sung = 0, skipped = 0;
  std::map<std::string, int> missing;  // syllable -> notes that took the fallback sample
  for (const PlannedLine& line : report.plan.lines) {
    // Here every line counts as sung or skipped, without the Sung() test that the natural summary
    // makes.
    if (line.rendered) ++sung;
    else ++skipped;
    // Counted whether or not the line was rendered. The map keeps the syllables sorted, so the
    // same song lists them in the same order each time.
    if (line.because == SungBecause::kFirstRow) ++missing[line.syllable];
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

// Prints one tab-separated line per sung note. The path is checked before startup, so a refused
// argument needs no shutdown.
int Plan(const std::string& songArg, bool natural, std::ostream& out) {
  auto song = PathArgument(songArg, "song file");
  if (!song) return kExitUsage;
  AppState state;
  RunStartup(state);
  const SongPlan plan = PlanSong(*song, VoiceOf(state), PlanOptionsOf(state, natural));
  // Natural singing: the lyric text not sung, as "#" lines before the notes
  // from its tick on.
  const auto notSung = NotSungPlanLines(plan);
  // Index of the first not-sung line still to print. It only moves forward, so each of those lines
  // comes out once.
  std::size_t shown = 0;
  // The extra column is decided for the whole plan and not line by line, so every note line of one
  // listing has the same number of fields.
  const bool joinsShown = std::any_of(plan.lines.begin(), plan.lines.end(),
                                      [](const PlannedLine& n) { return n.joinTaken != JoinTaken::kNone; });
  for (const PlannedLine& n : plan.lines) {
    if (!n.Sung()) continue;
    // With not-sung text at ticks 0, 480 and 960 and the first sung note at 480, the first two
    // lines come before that note and the third waits for a later one.
    for (; shown < notSung.size() && notSung[shown].first <= n.tick; ++shown) out << notSung[shown].second << '\n';
    // Without a sample its two fields stay empty but keep their tabs, so the columns after them do
    // not shift.
    out << n.tick << '\t' << n.note << '\t' << n.duration << '\t' << n.startUs << '\t' << n.endUs << '\t'
        << Utf8(n.syllable) << '\t' << (n.haveSample ? Utf8(n.sampleFile) : "") << '\t'
        << (n.haveSample ? std::to_string(n.sampleNote) : "");
    // A VCV voice: what the line sings from ("a か", "- か" or "CV"; nothing
    // for a note holding the vowel before).
    if (joinsShown) out << '\t' << JoinLabel({n.joinTaken, n.join ? &*n.join : nullptr});
    out << '\n';
  }
  // Text that lies after the last sung note has no note to come before, so it is printed here.
  for (; shown < notSung.size(); ++shown) out << notSung[shown].second << '\n';
  state.Shutdown();
  // Buffered output may fail only when it is really written, for example on a full disk. Flushing
  // first lets the test below see that, so a cut-off plan does not end with status 0.
  out.flush();
  if (!out) {
    Error("the plan could not be written completely to standard output.");
    return kExitNotWritten;
  }
  // A song that could not be planned gives status 1 even though the output itself went well.
  return plan.planned ? kExitWritten : kExitNotWritten;
}

int Convert(const std::string& inArg, const std::string& outArg, bool quiet, const ConversionAsk& asked,
            std::ostream& out) {
  // Both paths are checked before anything else, so a bad output name is refused without starting
  // up or opening the song for conversion.
  auto in = PathArgument(inArg, "song file");
  if (!in) return kExitUsage;
  auto outPath = PathArgument(outArg, "output file");
  if (!outPath) return kExitUsage;
  // A second song where the output goes (a shell pattern that matched two
  // songs) is a command line that cannot be meant as it stands: refused
  // before anything, the settings included, is read or written. The song as
  // its own output is the conversion's to refuse.
  if (IsSongFile(*outPath) && !IsSameFile(*in, *outPath)) {
    Error("\"" + outArg + "\" is a song file (a Standard MIDI file), not a WAV file to write; it is not written over. "
          "Give one song file and one WAV file, or convert several songs into a folder with --out-dir DIR SONG...");
    return kExitUsage;
  }
  // First look at the stems, with the band options of the command line alone, so that a clash
  // visible there is refused before startup.
  if (OtherSongAmongStems(*in, *outPath, outArg, asked.band)) return kExitUsage;
  AppState state;
  RunStartup(state);
  const auto options = ConversionOptionsOf(state, asked, *outPath);
  if (!options) {
    // From RunStartup on, every way out of this function calls Shutdown first; a new early return
    // has to do the same.
    state.Shutdown();
    return kExitUsage;
  }
  // The options file may have asked for the accompaniment, and so the stems.
  if (OtherSongAmongStems(*in, *outPath, outArg, options->band)) {
    state.Shutdown();
    return kExitUsage;
  }
  ConversionReport report = ConvertSong(*in, *outPath, VoiceOf(state), EchoOf(state.config), *options);
  // `quiet` holds back only the summary. It changes neither the messages nor the exit status.
  if (report.written && !quiet) PrintSummary(out, outArg, report);
  state.Shutdown();
  return report.written ? kExitWritten : kExitNotWritten;
}

}  // namespace

std::string UsageText() {
  const std::string data = Display(DefaultVoiceLibraryFolder());
  // LIRABELL_VERSION has to be a string literal, since it is joined to its neighbours by literal
  // concatenation.
  return "lirabell-conv " LIRABELL_VERSION
         " - sings a Japanese karaoke song file (XF MIDI) with a syllable voice library\n"
         "\n"
         "usage:\n"
         "  lirabell-conv SONG.mid OUT.wav     convert at once and end (batch run)\n"
         "  lirabell-conv                      open the window\n"
         "  lirabell-conv --plan SONG.mid      print what each note would sing; nothing is written\n"
         "                                     (takes the options of a conversion)\n"
         "  lirabell-conv --plan-picture OUT.svg|OUT.png SONG.mid\n"
         "                                     draw the plan as a piano roll, one row per lyric line\n"
         "  lirabell-conv --show-settings      print the settings and the voices\n"
         "  lirabell-conv --set-folder DIR     use the voice library in DIR\n"
         "  lirabell-conv --set-voice N        sing with voice N of the voice list (from 0)\n"
         "  lirabell-conv --import-voice BANK_DIR [--name NAME]\n"
         "                                     add a voicebank (WAV files and oto.ini) to the voice library\n"
         "  lirabell-conv --set-reverb DELAY LEVEL REPEATS\n"
         "                                     echo: DELAY 0-100 (1/100 s), LEVEL 0-100 (%), REPEATS 0-7\n"
         "  lirabell-conv --quiet SONG.mid OUT.wav   convert without the summary\n"
         "  lirabell-conv --jobs N SONG.mid OUT.wav  use N threads, 1-256 (default: every core; same result)\n"
         "  lirabell-conv --natural SONG.mid OUT.wav (or --plan --natural SONG.mid)\n"
         "                                     sing the lyrics as written in real karaoke files\n"
         "  lirabell-conv --set-natural on|off sing naturally by default (or not)\n"
         "  lirabell-conv --accompaniment SONG.mid OUT.flac\n"
         "                                     sing over the song's own band (FluidSynth, a General MIDI\n"
         "                                     SoundFont: fluid-soundfont-gm, or --soundfont FILE.sf2);\n"
         "                                     --keep-melody keeps the sung channel in the band,\n"
         "                                     --voice-level DB sets the voice over the band (default 4),\n"
         "                                     --stems also writes OUT.voice.wav and OUT.band.wav\n"
         "  lirabell-conv --format wav|flac|ogg|mp3 SONG.mid OUT\n"
         "                                     the output's format (else from its extension; WAV)\n"
         "  lirabell-conv --set-accompaniment on|off   sing over the band by default (or not)\n"
         "  lirabell-conv --set-soundfont FILE the band's SoundFont (an empty name: the system's)\n"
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

namespace {

// Wraps an exit status for commands that ran here; `kind` keeps its default, Run.
CommandResult Ran(int exitStatus) {
  CommandResult result;
  result.exitStatus = exitStatus;
  return result;
}

// Declared ahead because the two functions need each other: RunCatalogue's runner calls
// RunArguments, which calls RunCatalogue for a catalogue.
CommandResult RunArguments(const Arguments& request, std::ostream& out);

// A song's own output goes to std::cout, while the catalogue's summary goes to `out`. The runner
// gets single-song requests (Convert or Plan), so the call back into RunArguments does not start
// another catalogue.
int RunCatalogue(const Arguments& request, std::ostream& out) {
  // Each song in a child process, exactly as a single-song run.
  const CatalogueSongRunner runner = [](const Arguments& song) { return RunArguments(song, std::cout).exitStatus; };
  return RunCatalogueCommand(request, out, runner);
}

int ImportVoice(const Arguments& request, std::ostream& out) {
  // The bank goes into the voice library folder stored now, the one --set-folder last chose, or
  // the default.
  return ImportVoiceCommand(ReadStoredSettings().config.Folder(), request.value, request.name, out);
}

// Packs only what the command line asked for. Convert joins it with the stored options after
// startup.
int RunSong(const Arguments& request, std::ostream& out) {
  ConversionAsk asked;
  asked.natural = request.natural;
  asked.jobs = request.jobs;
  asked.band = request.band;
  return Convert(request.song, request.output, request.quiet, asked, out);
}

// What the parsed command line asks for, with its exit status (or the window).
CommandResult RunArguments(const Arguments& request, std::ostream& out) {
  switch (request.action) {
    // Nothing is run or printed for the window; the caller reads the kind and opens it.
    case Action::Window: {
      CommandResult window;
      window.kind = CommandKind::Window;
      return window;
    }
    case Action::UsageError:
      // Shown as the parser worded it, without the program name that Error puts in front.
      ShowUtf8Message(request.error);
      return Ran(kExitUsage);
    case Action::Help:
      out << UsageText();
      return Ran(kExitWritten);
    case Action::Version:
      out << "lirabell-conv " LIRABELL_VERSION "\n";
      return Ran(kExitWritten);
    case Action::Convert:
      return Ran(RunSong(request, out));
    case Action::Plan:
      return Ran(Plan(request.song, request.natural, out));
    case Action::PlanPicture:
      // Decided before any drawing starts, so the window program can run the same command from the
      // beginning. Other picture kinds need no painter and go straight on.
      if (PictureKindOf(request.output) == PictureFile::kPng && !InstalledPngPainter()) {
        CommandResult elsewhere;
        elsewhere.kind = CommandKind::WindowProgram;
        return elsewhere;
      }
      return Ran(PlanPictureCommand(request, out));
    case Action::CatalogueConvert:
    case Action::CataloguePlan:
      return Ran(RunCatalogue(request, out));
    case Action::ShowSettings:
      return Ran(ShowSettings(out));
    case Action::SetFolder:
      return Ran(SetFolder(request.value));
    case Action::SetVoice:
      return Ran(SetVoice(request.value, request.voice));
    case Action::SetReverb:
      return Ran(SetReverb(request.reverb));
    case Action::SetNatural:
      // Only the exact word "on" switches it on; another value would count as off. The
      // accompaniment below follows the same rule.
      return Ran(SetNatural(request.value == "on"));
    case Action::SetAccompaniment:
      return Ran(EditOptions([&](ExtraOptions& options) { options.accompaniment = request.value == "on"; }));
    case Action::SetSoundFont:
      return Ran(SetSoundFont(request.value));
    case Action::ImportVoice:
      return Ran(ImportVoice(request, out));
  }
  // Every case above returns, so this is reached only by an action that has no case.
  return Ran(kExitUsage);
}

}  // namespace

CommandResult RunCommandLine(const std::vector<std::string>& args, std::ostream& out) {
  // Parsing hands back a bad command line as a request with its error text, which RunArguments
  // shows later. So the message sink can still be chosen in between.
  const Arguments request = ParseArguments(args);
  // Where the messages go is settled before anything can be shown.
  if (const char* where = std::getenv("LIRABELL_MESSAGES"); where && std::string(where) == "stderr")
    SendMessagesToStderr();
  // The environment variable and the option each switch to standard error on their own, and
  // neither can switch it back.
  if (request.messagesToStderr) SendMessagesToStderr();
  return RunArguments(request, out);
}

}  // namespace lirabell
