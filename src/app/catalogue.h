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
// the single-song command line, ToArguments of the single-song request:
// `--messages=stderr --quiet --jobs N [--natural] SONG OUT`, or
// `--messages=stderr --plan [--natural] SONG`): the
// conversion keeps process-wide state (the message sink, the running status
// of the event reader, caches), which two songs in one process at the same
// time would share. At most --jobs children run at once (by default one per
// usable processor). A child is the single-song run itself (same code, same
// bytes); its messages come back through a pipe and are shown with the song's
// file name in front of every line. One failing song never stops the others.
//
// Before anything starts, the songs are looked at, and every file each
// would write (its output and, with the band, its stems: FilesOfConversion): a song
// given twice is converted once; a song one of whose files would be another
// song's file (by name, or through a link) is refused; so is one whose file
// is a song (given, or any file that starts as a song file does), even with
// --overwrite; a file that exists already is refused unless --overwrite is
// given. Each file is written whole or not at all (a new file beside it
// takes its name when it is complete; a song's files all together).
//
// On a terminal, standard error shows a progress line (songs done of all, the
// current ones, the time left), unless --quiet. At the end, unless --quiet,
// standard output gets a summary: songs written, songs failed, the audio
// length written and the wall time. Exit status: 0 when every song was
// written, 1 when any was not, 2 for a command line that cannot be used.
#pragma once

#include <functional>
#include <ostream>

#include "app/arguments.h"

namespace lirabell {

// What a child does with one song: the single-song run of `song` (action
// Convert, with the threads of its own: the usable processors shared out
// among the songs running at once, at least 1; or Plan, printed on standard
// output), as the program itself would run those arguments. Returns its exit
// status.
using CatalogueSongRunner = std::function<int(const Arguments& song)>;

// Runs the catalogue `request` (action CatalogueConvert or CataloguePlan, as
// ParseArguments gives it). The summary goes to `out`; messages to the
// message sink. Returns the exit status.
int RunCatalogueCommand(const Arguments& request, std::ostream& out, const CatalogueSongRunner& runner);

}  // namespace lirabell
