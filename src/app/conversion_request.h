// The one place where a conversion's options are made, for every front-end
// (the command line, the catalogue's runs, both windows): the settings as
// start-up read them (the record, the options file), and on top what the
// front-end asks for itself.
//
// The SoundFont has one rule: the name asked for, else the options file's
// (both UTF-8), becomes a code page 932 path as a path argument does
// (PathArgument). A name that cannot be one (no Shift-JIS form, a "\" in a
// name, longer than 259 bytes) is refused with that message, and nothing is
// converted, whether the band is switched on or not: a chosen SoundFont that
// the program could never open is said at once, the same way everywhere.
#pragma once

#include <optional>
#include <string>

#include "app/app_state.h"
#include "sing/conversion_options.h"

namespace lirabell {

// What a front-end asks for beyond the settings; what it leaves at its
// default is the settings' choice.
struct ConversionAsk {
  bool natural = false;  // natural singing (also when the options file chooses it)
  int jobs = 0;          // threads; 0: every core (ConvertOptions' default)
  // The accompaniment (also when the options file chooses it), the stems,
  // the format (else the output's extension, else WAV) and the SoundFont
  // (UTF-8 as given; empty: the options file's, else the system's).
  BandOptions band;
  bool bandOffered = true;  // false: a front-end without a band (the Windows window); nothing of it is taken
};

// The accompaniment's switch of a run: on when the front-end asks for it or
// the options file chooses it.
bool AccompanimentOn(const BandOptions& asked, const ExtraOptions& stored);

// The options of a plan: natural singing, the singer's settings and the
// dictionaries beside the program. A plan plays no band: nothing of it is
// looked at.
ConvertOptions PlanOptionsOf(const AppState& state, bool natural);

// The options of a conversion to `outputPath` (code page 932): the plan's,
// the threads, and the band with its format settled (the one asked for,
// else the output's extension, else WAV) and its SoundFont under the rule
// above. nullopt after the message for a SoundFont that cannot be used.
std::optional<ConvertOptions> ConversionOptionsOf(const AppState& state, const ConversionAsk& asked,
                                                  const std::string& outputPath);

}  // namespace lirabell
