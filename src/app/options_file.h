// Options of our own that the 276-byte settings record has no room for,
// kept beside it in "lirabell_conv_options.ini": UTF-8 text, one key=value
// a line. The file is read whole and rewritten whole: lines this program
// does not know are kept byte for byte, line ends and all.
//
//   natural=on|off          natural singing (sing/natural_plan.h); off by default
//   accompaniment=on|off    the song's band under the voice (band/accompaniment.h); off by default
//   soundfont=PATH          the SoundFont of the band (UTF-8); the system's when missing or empty
//
// How the natural singer sings (singer/pitch_curve.h), each written only
// once it differs from its default (SingerSettings) or the file
// already has it; 0 turns an amount off:
//   vibrato-depth=CENTS    the usual vibrato depth either way, 0-200
//   vibrato-rate=HZ        the usual vibrato rate, 0-12
//   vibrato-onset=MS       how far into a note the vibrato starts to grow in, 0-1000
//   glide=MS               a legato join's pitch transition over a step of a few semitones, 0-300
//   overshoot=PERCENT      how far past a new note the voice goes, in % of the step, 0-50
//   preparation=CENTS      the dip against a coming leap before leaving a note, 0-100
//   fluctuation=CENTS      the slow drift on held notes, 0-100
//   breath=PERCENT         a breath before a phrase after a rest (a voice with breath
//                          recordings), in % of its usual level, 0-200 (0: none)
//   follow-bends=on|off    sing the melody channel's pitch bends (on)
//   follow-expression=on|off  follow its velocity, volume and expression (on)
// A value out of its range is taken at the nearest end; one that is not a
// number (or on/off) leaves the default.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "sing/conversion_options.h"

namespace lirabell {

struct ExtraOptions {
  bool natural = false;
  SingerSettings singing;
  bool accompaniment = false;
  std::string soundfont;  // UTF-8; empty: the system's General MIDI SoundFont
};

// The singing settings as --show-settings gives them ("vibrato-depth 80, ...").
std::string ShownSingingSettings(const SingerSettings& settings);

// The range of the singing key `key` that takes a number ("glide": 0-300);
// nullopt for an on/off key and for a key that is not a singing key.
struct SingingRange {
  double low, high;
};
std::optional<SingingRange> SingingRangeOf(std::string_view key);

// Takes `value` for the singing key `key` ("vibrato-rate", ...) into
// `settings` as a line of the file would: out of range at the nearest end,
// no number (or on/off) leaves the setting as it is. Other keys do nothing.
void ReadSingingValue(const std::string& key, const std::string& value, SingerSettings& settings);

// The file in the settings folder (code page 932 path).
std::string OptionsFilePath();

// The options in the file at `path`; defaults for a missing file, a missing
// key or a value that is not understood. A file that is there but cannot be
// read (a FIFO, a folder, no permission, larger than 64 MiB) gives the
// defaults too, and says so.
ExtraOptions ReadOptionsFile(const std::string& path);

enum class OptionsWrite {
  kWritten,
  kUnreadable,    // the file is there but cannot be read: rewriting it would lose its other lines
  kSymbolicLink,  // the path is a symbolic link, which is not written through
  kFailed,        // the new file could not be written
};

// Writes the options into the file at `path` (its folder is made when
// missing): the first natural= line takes the new value, later ones go, and
// without one the line is added at the end. accompaniment= and soundfont=
// the same way, but only added when they say more than the default. A symbolic link in its place is
// refused rather than followed: run as root on a folder another account
// controls, a write through it would rewrite any file of the system, and
// replacing the link with a file would copy that file's lines into it.
OptionsWrite WriteOptionsFile(const std::string& path, const ExtraOptions& options);

}  // namespace lirabell
