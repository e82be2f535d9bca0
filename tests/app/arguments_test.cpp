// The command line's grammar: what each command line asks for, the exact
// message of each one that cannot be used, and the arguments built back from
// a request.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/arguments.h"

namespace lirabell {
namespace {

using Args = std::vector<std::string>;

// Sets the action and leaves every other field at its default, so an expected request spells out
// only what differs. The row for {"--quiet", "--natural", "song.mid"} uses it bare: a lone path
// asks for the window, and neither the path nor the two options are expected in the request.
Arguments Make(Action action) {
  Arguments a;
  a.action = action;
  return a;
}

// Both paths are expected exactly as typed. A single leading dash does not make an option:
// "-x.mid" followed by "b.wav" is still a song and its output.
Arguments Convert(const std::string& song, const std::string& output) {
  Arguments a = Make(Action::Convert);
  a.song = song;
  a.output = output;
  return a;
}

Arguments Plan(const std::string& song) {
  Arguments a = Make(Action::Plan);
  a.song = song;
  return a;
}

// outDir is the folder as it should stand after parsing, not as typed: "out/" on the command line
// is expected as "out", while "/" stays "/" because nothing would be left of it without the slash.
// The songs keep their command-line order.
Arguments Catalogue(Action action, const std::string& outDir, const std::vector<std::string>& songs) {
  Arguments a = Make(action);
  a.outDir = outDir;
  a.songs = songs;
  return a;
}

// Takes the request by value, edits that copy and returns it, so calls can nest inside a table
// row. The edit must take its parameter by reference; one that took it by value would still
// compile but change nothing, and the row would then expect the unedited request.
template <typename Edit>
Arguments With(Arguments a, Edit edit) {
  edit(a);
  return a;
}

// Failure text for a parsed request: the action's number, the command line ToArguments builds from
// it, and the error. Arguments are joined by plain spaces without quotes, so a path such as "a
// b.mid" reads like two arguments here.
std::string Describe(const Arguments& a) {
  std::string text = "action " + std::to_string(static_cast<int>(a.action)) + " [";
  for (const auto& arg : ToArguments(a)) text += " " + arg;
  return text + " ] error: " + a.error;
}

// One command line and the request it stands for. The parsing test reads args and compares with
// expected; the round-trip test starts from expected and uses args only to label a failure.
struct Good {
  Args args;
  Arguments expected;
};

// Feeds two tests, so a row added here must hold in both directions: its args parse to expected,
// and expected survives ToArguments followed by ParseArguments. Command lines that are refused
// belong in the table of messages further down instead.
std::vector<Good> GoodCommandLines() {
  // Edits for rows that differ from the plain request by one flag; a row needing several fields
  // brings its own lambda.
  const auto quiet = [](Arguments& a) { a.quiet = true; };
  const auto natural = [](Arguments& a) { a.natural = true; };
  const auto messages = [](Arguments& a) { a.messagesToStderr = true; };
  return {
      {{}, Make(Action::Window)},
      {{"song.mid"}, Make(Action::Window)},
      {{"song.mid", ""}, Make(Action::Window)},
      {{"--quiet", "--natural", "song.mid"}, Make(Action::Window)},
      {{"--messages=stderr"}, With(Make(Action::Window), messages)},
      {{"a.mid", "b.wav"}, Convert("a.mid", "b.wav")},
      {{"-x.mid", "b.wav"}, Convert("-x.mid", "b.wav")},
      {{"a.mid", "--natural", "b.wav", "--quiet", "--jobs", "256"},
       With(Convert("a.mid", "b.wav"), [](Arguments& a) { a.natural = a.quiet = true, a.jobs = 256; })},
      {{"--messages=stderr", "--jobs", "1", "a.mid", "b.wav"},
       With(Convert("a.mid", "b.wav"), [](Arguments& a) { a.messagesToStderr = true, a.jobs = 1; })},
      // --plan takes the options of a conversion, before or after the song.
      {{"--plan", "a.mid"}, Plan("a.mid")},
      {{"--plan", "--quiet", "a.mid"}, With(Plan("a.mid"), quiet)},
      {{"--plan", "--jobs", "2", "a.mid"}, With(Plan("a.mid"), [](Arguments& a) { a.jobs = 2; })},
      {{"--plan", "a.mid", "--natural"}, With(Plan("a.mid"), natural)},
      {{"a.mid", "--plan", "--messages=stderr"}, With(Plan("a.mid"), messages)},
      // --plan-picture takes its file, then the song, with the options of a conversion.
      {{"--plan-picture", "p.svg", "a.mid"}, With(Make(Action::PlanPicture), [](Arguments& a) {
         // The picture's file goes into output, the field a conversion uses for its audio file,
         // although it comes before the song on the command line.
         a.output = "p.svg", a.song = "a.mid";
       })},
      {{"a.mid", "--natural", "--plan-picture", "p.svg", "--jobs", "2"},
       With(Make(Action::PlanPicture), [](Arguments& a) { a.output = "p.svg", a.song = "a.mid", a.natural = true, a.jobs = 2; })},
      {{"--out-dir", "out/", "--jobs", "3", "--plan", "x.mid", "y.mid"},
       With(Catalogue(Action::CataloguePlan, "out", {"x.mid", "y.mid"}), [](Arguments& a) { a.jobs = 3; })},
      {{"x.mid", "--overwrite", "--out-dir", "d", "--quiet", "--natural", "--messages=stderr"},
       With(Catalogue(Action::CatalogueConvert, "d", {"x.mid"}),
            [](Arguments& a) { a.overwrite = a.quiet = a.natural = a.messagesToStderr = true; })},
      {{"--out-dir", "/", "s"}, Catalogue(Action::CatalogueConvert, "/", {"s"})},
      // The band's options go anywhere a conversion's do; --plan takes them too.
      {{"--accompaniment", "a.mid", "--soundfont", "gm.sf2", "b.flac", "--keep-melody", "--voice-level", "-2.5",
        "--stems", "--format", "OGG"},
       With(Convert("a.mid", "b.flac"), [](Arguments& a) {
         // The command line mixes the band's options with the two paths, so this row also checks
         // that "a.mid" and "b.flac" are still picked out as song and output.
         a.band.accompaniment = a.band.keepMelody = a.band.stems = true;
         // "-2.5" starts with a dash yet is taken as the option's value, and "OGG" in capitals
         // names the same format as lower case. The format comes from the option, not from the
         // output's .flac ending. The level is exact in binary, so comparing it with == is sound.
         a.band.soundfont = "gm.sf2", a.band.voiceLevel = -2.5, a.band.format = AudioFormat::kOgg;
       })},
      {{"--plan", "--accompaniment", "a.mid"}, With(Plan("a.mid"), [](Arguments& a) { a.band.accompaniment = true; })},
      {{"--out-dir", "d", "--accompaniment", "--format", "mp3", "s"},
       With(Catalogue(Action::CatalogueConvert, "d", {"s"}), [](Arguments& a) {
         a.band.accompaniment = true, a.band.format = AudioFormat::kMp3;
       })},
      {{"--set-accompaniment", "on"}, With(Make(Action::SetAccompaniment), [](Arguments& a) { a.value = "on"; })},
      {{"--set-soundfont", ""}, Make(Action::SetSoundFont)},
      // The options that do a thing of their own end the reading.
      {{"--help"}, Make(Action::Help)},
      {{"--quiet", "--help", "--bogus"}, Make(Action::Help)},
      {{"--version", "--messages=stderr"}, With(Make(Action::Version), messages)},
      {{"--show-settings", "extra"}, Make(Action::ShowSettings)},
      {{"--plan", "--set-folder", "/v"}, With(Make(Action::SetFolder), [](Arguments& a) { a.value = "/v"; })},
      {{"--set-voice", "007"}, With(Make(Action::SetVoice), [](Arguments& a) { a.value = "007", a.voice = 7; })},
      {{"--set-voice", "-1"}, With(Make(Action::SetVoice), [](Arguments& a) { a.value = "-1", a.voice = -1; })},
      {{"--set-reverb", "25", "50", "3"},
       With(Make(Action::SetReverb), [](Arguments& a) { a.reverb = {25, 50, 3}; })},
      {{"--set-natural", "off"}, With(Make(Action::SetNatural), [](Arguments& a) { a.value = "off"; })},
      {{"--import-voice", "bank"}, With(Make(Action::ImportVoice), [](Arguments& a) { a.value = "bank"; })},
      {{"--import-voice", "bank", "--name", "N", "more"},
       With(Make(Action::ImportVoice), [](Arguments& a) { a.value = "bank", a.name = "N"; })},
  };
}

TEST(ParseArguments, GoodCommandLines) {
  // The loop keeps the returned vector alive until it ends, so c may refer into it.
  for (const Good& c : GoodCommandLines()) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const Arguments parsed = ParseArguments(c.args);
    EXPECT_EQ(parsed, c.expected) << Describe(parsed);
  }
}

// The texts are compared whole, including counts such as "(0 paths were given)", so rewording a
// message means changing its row. The number rows sit on the edges: --jobs refuses 0 and 257,
// while 256 passes in the table of good command lines, and "2x" is refused rather than read as 2.
// Some rows fix which rule applies: --help, which normally ends the reading, is an unknown option
// in a run with --out-dir.
TEST(ParseArguments, CommandLinesThatCannotBeUsedKeepTheirMessages) {
  const std::string help = "; see lirabell-conv --help.";
  const std::string jobs = "--jobs needs a whole number from 1 to 256, not ";
  const struct {
    Args args;
    std::string message;  // after "lirabell-conv: "
  } cases[] = {
      {{"--bogus"}, "unknown option --bogus" + help},
      {{"--overwrite", "a.mid", "b.wav"}, "unknown option --overwrite" + help},
      {{"a.mid", "b.wav", "--"}, "unknown option --" + help},
      {{"--messages=box", "--version"}, "--messages=box: the only place for messages to go is stderr (--messages=stderr)."},
      {{"--messages=", "a", "b"}, "--messages=: the only place for messages to go is stderr (--messages=stderr)."},
      {{"a", "b", "--jobs"}, "--jobs needs 1 argument(s)" + help},
      {{"--jobs", "0", "a", "b"}, jobs + "\"0\"."},
      {{"--jobs", "1000", "a", "b"}, jobs + "\"1000\"."},
      {{"--plan", "--jobs", "2x", "a"}, jobs + "\"2x\"."},
      {{"--out-dir", "d", "--jobs", "257", "s"}, jobs + "\"257\"."},
      {{"--plan"}, "--plan needs 1 argument(s)" + help},
      {{"--plan", "--quiet", "--natural"}, "--plan needs 1 argument(s)" + help},
      {{"--plan", "a.mid", "b.mid"},
       "give one song file to plan (2 paths were given), or plan several songs into a folder with --plan --out-dir "
       "DIR SONG..." + help},
      {{"a", "b", "c"},
       "give one song file and one WAV file to write (3 paths were given), or convert several songs into a folder "
       "with --out-dir DIR SONG..." + help},
      {{"--plan-picture"}, "--plan-picture needs 1 argument(s)" + help},
      {{"--plan-picture", "", "a.mid"}, "--plan-picture needs a file to draw into; an empty name names none."},
      {{"--plan-picture", "p.svg"}, "--plan-picture draws the plan of one song file (0 paths were given)" + help},
      {{"--plan-picture", "p.svg", "a", "b"}, "--plan-picture draws the plan of one song file (2 paths were given)" + help},
      {{"--plan", "--plan-picture", "p.svg", "a"}, "--plan prints the plan and --plan-picture draws it; give one of them."},
      {{"--set-folder"}, "--set-folder needs 1 argument(s)" + help},
      {{"--set-folder", ""}, "--set-folder needs a folder; an empty one names no voice library."},
      {{"--set-voice", "1x"}, "--set-voice needs a voice number (a row of the voice list, from 0), not \"1x\"."},
      {{"--set-reverb", "1", "2"}, "--set-reverb needs 3 argument(s)" + help},
      {{"--set-reverb", "0", "-1", "0"}, "--set-reverb LEVEL must be a whole number from 0 to 100, not \"-1\"."},
      {{"--set-reverb", "0", "0", "8"}, "--set-reverb REPEATS must be a whole number from 0 to 7, not \"8\"."},
      {{"--set-natural", "yes"}, "--set-natural needs on or off, not \"yes\"."},
      {{"--set-accompaniment", "1"}, "--set-accompaniment needs on or off, not \"1\"."},
      {{"--format", "aiff", "a", "b"}, "--format needs wav, flac, ogg or mp3, not \"aiff\"."},
      {{"a", "b", "--format"}, "--format needs 1 argument(s)" + help},
      {{"--soundfont", "", "a", "b"}, "--soundfont needs a SoundFont file (.sf2); an empty name names none."},
      {{"--voice-level", "41", "a", "b"}, "--voice-level needs a number of decibels from -40 to 40, not \"41\"."},
      {{"--voice-level", "nan", "a", "b"}, "--voice-level needs a number of decibels from -40 to 40, not \"nan\"."},
      {{"--out-dir", "d", "--voice-level", "x", "s"},
       "--voice-level needs a number of decibels from -40 to 40, not \"x\"."},
      {{"--import-voice", "bank", "x"}, "--import-voice takes a folder and, after it, --name NAME" + help},
      {{"--import-voice", "bank", "--name"}, "--import-voice takes a folder and, after it, --name NAME" + help},
      {{"--out-dir", "d"}, "--out-dir needs at least one song file after the options" + help},
      {{"s", "--out-dir"}, "--out-dir needs 1 argument(s)" + help},
      {{"--out-dir", "", "s"}, "--out-dir needs a folder; an empty one names none."},
      {{"--out-dir", "d", "--out-dir", "e", "s"}, "--out-dir is given twice; give one output folder."},
      {{"--out-dir", "d", "--help", "s"}, "unknown option --help for a run with --out-dir" + help},
      {{"--out-dir", "d", "--messages=box", "s"}, "unknown option --messages=box for a run with --out-dir" + help},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const Arguments parsed = ParseArguments(c.args);
    // Only the action and the message are checked; other fields may already hold options read
    // before the refusal.
    EXPECT_EQ(parsed.action, Action::UsageError);
    EXPECT_EQ(parsed.error, "lirabell-conv: " + c.message);
  }
  // The messages option counts wherever it stands, also before a refusal.
  EXPECT_TRUE(ParseArguments({"--messages=stderr", "--bogus"}).messagesToStderr);
  // Here the option stands after --help, which ends the reading for everything else: in the good
  // rows "--bogus" after --help is not even refused.
  EXPECT_TRUE(ParseArguments({"--help", "--messages=stderr"}).messagesToStderr);
}

// Compares requests, not command lines, because ToArguments may order or spell things differently
// from the row. The row typed with "out/" starts from a request holding "out", so the slash is
// gone before the trip begins.
TEST(ToArguments, AreReadBackAsTheSameRequest) {
  for (const Good& c : GoodCommandLines()) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const Args args = ToArguments(c.expected);
    // Prints the rebuilt command line, which shows whether the building or the reading went wrong.
    EXPECT_EQ(ParseArguments(args), c.expected) << testing::PrintToString(args);
  }
}

// Unlike the round trip, this pins the exact arguments and their order: options first, then the
// song, then the output.
TEST(ToArguments, ACatalogueSongIsTheSingleSongCommandLine) {
  // What a catalogue's child runs on Windows, as a new run of the program.
  Arguments song = With(Convert("a b.mid", "out/a b.wav"), [](Arguments& a) {
    a.messagesToStderr = a.quiet = a.natural = true;
    a.jobs = 2;
  });
  // Paths with spaces stay single, unquoted elements, and the job count is an element of its own
  // after "--jobs". The parentheses around Args{...} keep the macro from splitting the list at its
  // commas.
  EXPECT_EQ(ToArguments(song), (Args{"--messages=stderr", "--quiet", "--jobs", "2", "--natural", "a b.mid",
                                     "out/a b.wav"}));
  Arguments plan = With(Plan("a.mid"), [](Arguments& a) { a.messagesToStderr = true; });
  // Fields left at their defaults add nothing: no "--jobs" or "--quiet" appears, only the messages
  // option, --plan and the song.
  EXPECT_EQ(ToArguments(plan), (Args{"--messages=stderr", "--plan", "a.mid"}));
}

}  // namespace
}  // namespace lirabell
