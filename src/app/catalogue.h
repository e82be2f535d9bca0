// Converting a catalogue: many songs into one folder, several at a time.
//
//   lirabell-conv [--natural] [--quiet] [--jobs N] [--overwrite] --out-dir DIR SONG...
//   lirabell-conv --plan [--natural] [--quiet] [--jobs N] [--overwrite] --out-dir DIR SONG...
//
// Each song becomes DIR/<its file name with the extension replaced by .wav>
// (with --plan: .plan, holding what `--plan SONG` prints).
//
// Each song is converted in a child process of its own, forked from this one
// before it has converted anything (on Windows: a new run of the program with
// the single-song command line, `--messages=stderr --quiet --jobs N
// [--natural] SONG OUT`, or `--messages=stderr --plan [--natural] SONG`): the
// conversion keeps process-wide state (the message sink, the running status
// of the event reader, caches), which two songs in one process at the same
// time would share. At most --jobs children run at once (by default one per
// usable processor). A child is the single-song run itself (same code, same
// bytes); its messages come back through a pipe and are shown with the song's
// file name in front of every line. One failing song never stops the others.
//
// Before anything starts, the songs are looked at: a song given twice is
// converted once; a second song whose output would have the same name as
// another's is refused; an output file that exists already is refused unless
// --overwrite is given. Each file is written whole or not at all (a new file
// beside it takes its name when it is complete).
//
// On a terminal, standard error shows a progress line (songs done of all, the
// current ones, the time left), unless --quiet. At the end, unless --quiet,
// standard output gets a summary: songs written, songs failed, the audio
// length written and the wall time. Exit status: 0 when every song was
// written, 1 when any was not, 2 for a command line that cannot be used.
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace lirabell {

// What a forked child does with one song (paths UTF-8 as given): the single-song
// conversion with `threads` threads of its own (the usable processors shared
// out among the songs running at once, at least 1), or the plan printed to
// `out`. Each returns the exit status of the single-song run.
struct CatalogueSongRunner {
  std::function<int(const std::string& song, const std::string& output, bool natural, int threads)> convert;
  std::function<int(const std::string& song, bool natural, std::ostream& out)> plan;
};

// True when the arguments ask for a catalogue run (they hold --out-dir).
bool IsCatalogueCommand(const std::vector<std::string>& args);

// Reads the catalogue's command line (the program's arguments, without its
// name) and runs it. The summary goes to `out`; messages to the message sink.
// Returns the exit status.
int RunCatalogueCommand(const std::vector<std::string>& args, std::ostream& out, const CatalogueSongRunner& runner);

}  // namespace lirabell
