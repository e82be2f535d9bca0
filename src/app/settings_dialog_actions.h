// What the settings dialog does beyond editing the record, whichever
// windowing layer shows it: keeping the natural-singing switch and the
// singer's settings in the options file, and importing a voicebank into the
// voice library.
#pragma once

#include <string>

#include "app/options_file.h"
#include "voiceimport/import_report.h"

namespace lirabell {

// Sets the natural-singing switch of the run's options (`options`, read at
// start-up) and, when that changes it, writes it into the options file; says
// so in a message when it cannot be saved.
void StoreNaturalSinging(ExtraOptions& options, bool natural);

// The natural singer's settings as the dialog's controls hold them: the
// amounts are whole numbers on up-down controls, the rate a number of one
// decimal.
struct SingingFields {
  int vibratoCents = 0;
  double vibratoHz = 0;
  int vibratoOnsetMs = 0;
  int glideMs = 0;
  int overshootPercent = 0;
  int preparationCents = 0;
  int fluctuationCents = 0;
  bool followBends = false;
  bool followExpression = false;
  int breathPercent = 0;
};

// The largest value the whole-number field `field` takes: the top of its
// options-file key's range (a depth of 0-200 cents: 200).
int FieldMaximum(int SingingFields::*field);

// What the dialog shows for `settings` (whole numbers rounded).
SingingFields SingingFieldsOf(const SingerSettings& settings);

// The settings the dialog's `fields` give, starting from `old`: a field left
// as `old` was shown keeps its exact value (a depth of 30.4, shown as 30,
// stays 30.4), the rate too when it is within 0.05 of the old one (a box of one
// decimal shows 6.25 as 6.3); each
// value is brought into its range as the options file would.
SingerSettings SingingFromFields(const SingerSettings& old, const SingingFields& fields);

// Sets the natural-singing switch and the singer's settings of the run's
// options and, when that changes them, writes them into the options file;
// says so in a message when they cannot be saved.
void StoreNaturalSettings(ExtraOptions& options, bool natural, const SingerSettings& singing);

// The same for the accompaniment switch (the song's band under the voice).
void StoreAccompaniment(ExtraOptions& options, bool accompaniment);

// Imports the voicebank in `bankFolder` into the voice library in
// `libraryFolder` (both code page 932) and shows the import report in one
// message, line by line in code page 932 (a line with a character that has
// none keeps its ASCII part). The caller reloads its voice list when the
// report says the voice was imported.
voiceimport::ImportReport ImportVoiceAndReport(const std::string& bankFolder, const std::string& libraryFolder);

}  // namespace lirabell
