/*
 * Turns a list of arguments into an Arguments value and back again. ParseArguments first searches
 * the whole list for --out-dir, which decides between two reading loops that accept different
 * options. Both loops offer an argument to ReadBandOption before their own tests, and both stop at
 * the first refusal. The helpers hand a refusal back as a filled std::optional<Arguments>, so
 * std::nullopt means that reading goes on. ToArguments writes the list in an order and form that
 * these loops accept, so an option changed on one side needs the same change on the other.
 */
#include "app/arguments.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>

#include "platform/files.h"

namespace lirabell {
namespace {

constexpr const char* kMessagesOption = "--messages=";
// ParseSingle matches the bare prefix above to give a wrong value its own message, while
// ParseCatalogue and ParseArguments compare with this whole string.
constexpr const char* kMessagesToStderr = "--messages=stderr";

// The number must fill the whole text: "12" gives 12, but "12x" stops before the end and gives
// nothing. std::from_chars takes no leading space or plus sign and reports a value too large for
// an int, so " 5", "+5" and "99999999999" give nothing too. A minus sign is accepted, which is why
// ReadJobs and ParseSetReverb test the lower bound themselves.
std::optional<int> WholeNumber(const std::string& text) {
  int value = 0;
  const char* begin = text.data();
  const char* end = begin + text.size();
  auto [ptr, ec] = std::from_chars(begin, end, value);
  if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

// Starts from a fresh Arguments, so whatever was read before the refusal is dropped. Callers pass
// the message without the program's name, which is put in front here.
Arguments Refused(const std::string& utf8) {
  Arguments refused;
  refused.action = Action::UsageError;
  refused.error = "lirabell-conv: " + utf8;
  return refused;
}

// `count` is how many arguments the option takes, not how many are missing: "--set-reverb 10" is
// told that it needs 3.
Arguments NeedsArguments(const std::string& option, std::size_t count) {
  return Refused(option + " needs " + std::to_string(count) + " argument(s); see lirabell-conv --help.");
}

// The value of --jobs, or the refusal.
std::optional<Arguments> ReadJobs(const std::string& value, int& jobs) {
  const auto n = WholeNumber(value);
  // The empty optional is tested first, since the comparisons dereference it. Zero is refused,
  // which leaves 0 in `jobs` free to mean that the option was not given.
  if (!n || *n < 1 || *n > kMaxJobs)
    return Refused("--jobs needs a whole number from 1 to " + std::to_string(kMaxJobs) + ", not \"" + value + "\".");
  jobs = *n;
  return std::nullopt;
}

// The options of the accompaniment and the output's format: how many
// arguments `a` took (0 when it is none of them), or the refusal.
std::optional<Arguments> ReadBandOption(const std::vector<std::string>& args, std::size_t& i, BandOptions& band,
                                        bool& taken) {
  // This reference stays on the option when `i` moves on to its value, so the tests and messages
  // below still name the option.
  const std::string& a = args[i];
  // Assumed true until the last branch finds that the argument is none of these options. Callers
  // look at the refusal before they look at this flag.
  taken = true;
  if (a == "--accompaniment") {
    band.accompaniment = true;
  } else if (a == "--keep-melody") {
    band.keepMelody = true;
  } else if (a == "--stems") {
    band.stems = true;
  } else if (a == "--soundfont" || a == "--voice-level" || a == "--format") {
    if (i + 1 >= args.size()) return NeedsArguments(a, 1);
    // Leaves `i` on the value, so the caller's own ++i goes on to the argument after it. The value
    // is taken as it stands, even when it begins with "--".
    const std::string& value = args[++i];
    if (a == "--soundfont") {
      if (value.empty()) return Refused("--soundfont needs a SoundFont file (.sf2); an empty name names none.");
      band.soundfont = value;
    } else if (a == "--format") {
      const auto format = AudioFormatNamed(value);
      if (!format) return Refused("--format needs wav, flac, ogg or mp3, not \"" + value + "\".");
      band.format = format;
    } else {
      double level = 0;
      const char* begin = value.data();
      const char* end = begin + value.size();
      auto [ptr, ec] = std::from_chars(begin, end, level);
      // The comparison is negated on purpose: std::from_chars reads "nan", and every ordering
      // comparison with NaN is false, so `level > max` would let it through while this form
      // refuses it.
      if (value.empty() || ec != std::errc() || ptr != end || !(std::fabs(level) <= kMaxVoiceLevel))
        return Refused("--voice-level needs a number of decibels from -" + std::to_string(int(kMaxVoiceLevel)) +
                       " to " + std::to_string(int(kMaxVoiceLevel)) + ", not \"" + value + "\".");
      band.voiceLevel = level;
    }
  } else {
    taken = false;
  }
  return std::nullopt;
}

// A run with --out-dir: every argument is read, and only the options of a
// conversion (and --overwrite) are taken.
Arguments ParseCatalogue(const std::vector<std::string>& args) {
  Arguments request;
  request.action = Action::CatalogueConvert;
  bool haveDir = false;
  // Songs and options may be mixed in any order, so a missing song can only be noticed after the
  // loop.
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    bool band = false;
    if (auto refused = ReadBandOption(args, i, request.band, band)) return *refused;
    if (band) continue;
    if (!IsOption(a)) {
      request.songs.push_back(a);
    } else if (a == "--out-dir" || a == "--jobs") {
      if (i + 1 >= args.size()) return NeedsArguments(a, 1);
      const std::string& value = args[++i];
      if (a == "--jobs") {
        if (auto refused = ReadJobs(value, request.jobs)) return *refused;
      } else {
        // A flag of its own records that the folder was given, so a second --out-dir is refused
        // instead of quietly replacing the first.
        if (haveDir) return Refused("--out-dir is given twice; give one output folder.");
        if (value.empty()) return Refused("--out-dir needs a folder; an empty one names none.");
        haveDir = true;
        request.outDir = WithoutTrailingSeparators(value);
      }
    } else if (a == "--plan") {
      request.action = Action::CataloguePlan;
    } else if (a == "--natural") {
      request.natural = true;
    } else if (a == "--quiet") {
      request.quiet = true;
    } else if (a == "--overwrite") {
      request.overwrite = true;
    } else if (a != kMessagesToStderr) {
      // Options that ParseSingle would run on their own, such as --help or --set-folder, end here
      // as well, and so does --messages= with any value but stderr.
      return Refused("unknown option " + a + " for a run with --out-dir; see lirabell-conv --help.");
    }
  }
  if (request.songs.empty())
    return Refused("--out-dir needs at least one song file after the options; see lirabell-conv --help.");
  return request;
}

// Options read earlier are not carried over: "--quiet --help" gives Help with `quiet` still false.
Arguments Only(Action action) {
  Arguments request;
  request.action = action;
  return request;
}

Arguments ParseSetReverb(const std::string& d, const std::string& l, const std::string& r) {
  struct Field {
    const char* name;
    const std::string& text;
    int max;
  };
  // The order of the rows is the order of the arguments and of `reverb`, because one index serves
  // both. With "100 50 8" the first two pass and the third is refused, since 8 is above 7, with a
  // message that names REPEATS.
  const std::array<Field, 3> fields = {{{"DELAY", d, 100}, {"LEVEL", l, 100}, {"REPEATS", r, 7}}};
  Arguments request = Only(Action::SetReverb);
  for (std::size_t i = 0; i < fields.size(); ++i) {
    auto v = WholeNumber(fields[i].text);
    if (!v || *v < 0 || *v > fields[i].max) {
      return Refused(std::string("--set-reverb ") + fields[i].name + " must be a whole number from 0 to " +
                     std::to_string(fields[i].max) + ", not \"" + fields[i].text + "\".");
    }
    request.reverb[i] = *v;
  }
  return request;
}

// A run without --out-dir, read from the left.
Arguments ParseSingle(const std::vector<std::string>& args) {
  std::vector<std::string> paths;
  Arguments request;
  // Kept apart from request.action until the loop ends, because --plan and --plan-picture may come
  // in either order and are refused together.
  bool plan = false;
  std::optional<std::string> picture;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // True when at least n arguments follow the current one. With three arguments and `i` at 1,
    // has(1) is true and has(2) is false. It has to be asked before args[i + n] is read.
    const auto has = [&](std::size_t n) { return i + n < args.size(); };
    bool band = false;
    if (auto refused = ReadBandOption(args, i, request.band, band)) return *refused;
    if (band) continue;
    if (!IsOption(a)) {
      paths.push_back(a);
    } else if (IsMessagesOption(a)) {
      if (a != kMessagesToStderr)
        return Refused(a + ": the only place for messages to go is stderr (--messages=stderr).");
    } else if (a == "--help") {
      return Only(Action::Help);
    } else if (a == "--version") {
      return Only(Action::Version);
    } else if (a == "--quiet") {
      request.quiet = true;
    } else if (a == "--natural") {
      request.natural = true;
    } else if (a == "--plan") {
      plan = true;
    } else if (a == "--plan-picture") {
      if (!has(1)) return NeedsArguments(a, 1);
      if (args[i + 1].empty()) return Refused("--plan-picture needs a file to draw into; an empty name names none.");
      // Moves `i` past the file name; otherwise the next round would count it as a path.
      picture = args[++i];
    } else if (a == "--jobs") {
      if (!has(1)) return NeedsArguments(a, 1);
      if (auto refused = ReadJobs(args[++i], request.jobs)) return *refused;
    } else if (a == "--show-settings") {
      return Only(Action::ShowSettings);
    } else if (a == "--set-natural") {
      if (!has(1)) return NeedsArguments(a, 1);
      const std::string& value = args[i + 1];
      if (value != "on" && value != "off") return Refused("--set-natural needs on or off, not \"" + value + "\".");
      Arguments set = Only(Action::SetNatural);
      set.value = value;
      return set;
    } else if (a == "--set-accompaniment") {
      if (!has(1)) return NeedsArguments(a, 1);
      const std::string& value = args[i + 1];
      if (value != "on" && value != "off")
        return Refused("--set-accompaniment needs on or off, not \"" + value + "\".");
      Arguments set = Only(Action::SetAccompaniment);
      set.value = value;
      return set;
    } else if (a == "--set-soundfont") {
      if (!has(1)) return NeedsArguments(a, 1);
      Arguments set = Only(Action::SetSoundFont);
      // An empty value is let through here, unlike for --soundfont, because it has a meaning of
      // its own in the settings.
      set.value = args[i + 1];
      return set;
    } else if (a == "--set-folder") {
      if (!has(1)) return NeedsArguments(a, 1);
      if (args[i + 1].empty()) return Refused("--set-folder needs a folder; an empty one names no voice library.");
      Arguments set = Only(Action::SetFolder);
      set.value = args[i + 1];
      return set;
    } else if (a == "--set-voice") {
      if (!has(1)) return NeedsArguments(a, 1);
      const auto n = WholeNumber(args[i + 1]);
      if (!n)
        return Refused("--set-voice needs a voice number (a row of the voice list, from 0), not \"" + args[i + 1] +
                       "\".");
      Arguments set = Only(Action::SetVoice);
      // Both forms are kept: "007" gives voice 7, while `value` stays "007" and is what
      // ToArguments writes.
      set.value = args[i + 1];
      set.voice = *n;
      return set;
    } else if (a == "--set-reverb") {
      if (!has(3)) return NeedsArguments(a, 3);
      return ParseSetReverb(args[i + 1], args[i + 2], args[i + 3]);
    } else if (a == "--import-voice") {
      if (!has(1)) return NeedsArguments(a, 1);
      // Whatever follows the folder must be --name with a value, so "--import-voice DIR other" is
      // refused. Anything after the name is not looked at.
      if (has(2) && (args[i + 2] != "--name" || !has(3)))
        return Refused("--import-voice takes a folder and, after it, --name NAME; see lirabell-conv --help.");
      Arguments import = Only(Action::ImportVoice);
      import.value = args[i + 1];
      // has(3) implies has(2), so the test above has already made sure that args[i + 2] is --name.
      if (has(3)) import.name = args[i + 3];
      return import;
    } else {
      return Refused("unknown option " + a + "; see lirabell-conv --help.");
    }
  }
  // Comes before the plain plan, so that giving both options is refused rather than one of them
  // winning.
  if (picture) {
    if (plan) return Refused("--plan prints the plan and --plan-picture draws it; give one of them.");
    if (paths.size() != 1)
      return Refused("--plan-picture draws the plan of one song file (" + std::to_string(paths.size()) +
                     " paths were given); see lirabell-conv --help.");
    request.action = Action::PlanPicture;
    request.song = paths[0];
    request.output = *picture;
    return request;
  }
  if (plan) {
    if (paths.empty()) return NeedsArguments("--plan", 1);
    // A second path would be a guess at what was meant, as below.
    if (paths.size() > 1)
      return Refused("give one song file to plan (" + std::to_string(paths.size()) +
                     " paths were given), or plan several songs into a folder with --plan --out-dir DIR SONG...; "
                     "see lirabell-conv --help.");
    request.action = Action::Plan;
    request.song = paths[0];
    return request;
  }
  // The first two paths are the song and the output. More would be a guess
  // at what was meant (a shell pattern that matched several songs would
  // write the first over the second): refused. No second path, or an empty
  // one: the window.
  if (paths.size() > 2) {
    return Refused("give one song file and one WAV file to write (" + std::to_string(paths.size()) +
                   " paths were given), or convert several songs into a folder with --out-dir DIR SONG...; "
                   "see lirabell-conv --help.");
  }
  // The count is tested first because paths[1] exists only from two paths on.
  if (paths.size() < 2 || paths[1].empty()) return Only(Action::Window);
  request.action = Action::Convert;
  request.song = paths[0];
  request.output = paths[1];
  return request;
}

}  // namespace

// Searching backwards from position 0 can only match at the very start, so this is a prefix test.
// A lone "--" counts as an option, while "-x" counts as a path.
bool IsOption(const std::string& arg) { return arg.rfind("--", 0) == 0; }

bool IsMessagesOption(const std::string& arg) { return arg.rfind(kMessagesOption, 0) == 0; }

Arguments ParseArguments(const std::vector<std::string>& args) {
  // The whole list is searched before reading starts, so "--help --out-dir DIR" goes to
  // ParseCatalogue and is refused there as an unknown option.
  const bool catalogue = std::find(args.begin(), args.end(), "--out-dir") != args.end();
  // Either parser may return a fresh Arguments, so the messages flag is set on the result; set any
  // earlier, it would be lost.
  Arguments request = catalogue ? ParseCatalogue(args) : ParseSingle(args);
  // Where the messages go is settled before anything is shown, also the
  // message that refuses the command line.
  request.messagesToStderr = std::find(args.begin(), args.end(), kMessagesToStderr) != args.end();
  return request;
}

std::vector<std::string> ToArguments(const Arguments& request) {
  std::vector<std::string> args;
  // Has to come first: after "--import-voice DIR" ParseSingle accepts nothing but --name, and
  // would refuse this option there.
  if (request.messagesToStderr) args.push_back(kMessagesToStderr);
  switch (request.action) {
    case Action::Window:
    case Action::UsageError:
      // The window is what an absence of paths asks for, so nothing more is added.
      return args;
    case Action::Help:
      args.push_back("--help");
      return args;
    case Action::Version:
      args.push_back("--version");
      return args;
    case Action::ShowSettings:
      args.push_back("--show-settings");
      return args;
    case Action::SetFolder:
      args.insert(args.end(), {"--set-folder", request.value});
      return args;
    case Action::SetVoice:
      args.insert(args.end(), {"--set-voice", request.value});
      return args;
    case Action::SetNatural:
      args.insert(args.end(), {"--set-natural", request.value});
      return args;
    case Action::SetAccompaniment:
      args.insert(args.end(), {"--set-accompaniment", request.value});
      return args;
    case Action::SetSoundFont:
      args.insert(args.end(), {"--set-soundfont", request.value});
      return args;
    case Action::SetReverb:
      args.push_back("--set-reverb");
      for (int v : request.reverb) args.push_back(std::to_string(v));
      return args;
    case Action::ImportVoice:
      args.insert(args.end(), {"--import-voice", request.value});
      // Without a name the option is left out, and reading the list back leaves `name` empty.
      if (!request.name.empty()) args.insert(args.end(), {"--name", request.name});
      return args;
    case Action::Convert:
    case Action::Plan:
    case Action::PlanPicture:
    case Action::CatalogueConvert:
    case Action::CataloguePlan:
      break;
  }
  // PlanPicture gets no --plan, since ParseSingle refuses the two together.
  if (request.action == Action::Plan || request.action == Action::CataloguePlan) args.push_back("--plan");
  if (request.action == Action::PlanPicture) args.insert(args.end(), {"--plan-picture", request.output});
  if (request.quiet) args.push_back("--quiet");
  // Zero means not given and must not be written, because ReadJobs refuses "0".
  if (request.jobs > 0) args.insert(args.end(), {"--jobs", std::to_string(request.jobs)});
  if (request.natural) args.push_back("--natural");
  const BandOptions& band = request.band;
  if (band.accompaniment) args.push_back("--accompaniment");
  if (!band.soundfont.empty()) args.insert(args.end(), {"--soundfont", band.soundfont});
  if (band.keepMelody) args.push_back("--keep-melody");
  if (band.voiceLevel != kDefaultVoiceLevel) {
    char level[32];
    // Seventeen significant digits are enough for a double to be read back as exactly the same
    // value: 0.1 is written as 0.10000000000000001. The longest such text has 24 characters, so it
    // fits the buffer.
    std::snprintf(level, sizeof level, "%.17g", band.voiceLevel);
    args.insert(args.end(), {"--voice-level", level});
  }
  if (band.stems) args.push_back("--stems");
  if (band.format) args.insert(args.end(), {"--format", AudioFormatName(*band.format)});
  if (request.action == Action::Convert) {
    // Paths are told apart by position alone, so the song must come before the output.
    args.insert(args.end(), {request.song, request.output});
  } else if (request.action == Action::Plan || request.action == Action::PlanPicture) {
    args.push_back(request.song);
  } else {
    // Written only for a catalogue, because ParseSingle does not know --overwrite.
    if (request.overwrite) args.push_back("--overwrite");
    args.insert(args.end(), {"--out-dir", request.outDir});
    args.insert(args.end(), request.songs.begin(), request.songs.end());
  }
  return args;
}

}  // namespace lirabell
