/*
 * Turns the settings dialog's control values into singer settings and back, writes changed options
 * to their file, and runs a voicebank import whose report ends up in a message. One table ties
 * each whole-number field to its options-file key and its setting, and the maximum, the rounding
 * and the reading back all loop over it. Edited numbers go through ReadSingingValue as text under
 * that key. The store functions compare first and write only on a difference.
 */
#include "app/settings_dialog_actions.h"

#include <cmath>
#include <sstream>

#include "app/options_file.h"
#include "platform/cp932.h"
#include "platform/messages.h"
#include "voiceimport/voice_import.h"

namespace lirabell {

namespace {

// Compares exactly, doubles included. The result decides whether the options file is rewritten, so
// a setting left out here could change without being saved.
bool SameSinging(const SingerSettings& a, const SingerSettings& b) {
  return a.vibratoCents == b.vibratoCents && a.vibratoHz == b.vibratoHz && a.vibratoOnsetMs == b.vibratoOnsetMs &&
         a.overshootPercent == b.overshootPercent && a.preparationCents == b.preparationCents &&
         a.fluctuationCents == b.fluctuationCents && a.breathPercent == b.breathPercent &&
         a.glideMs == b.glideMs && a.followBends == b.followBends && a.followExpression == b.followExpression;
}

// The whole-number fields: each one's options-file key and setting.
struct WholeField {
  const char* key;
  int SingingFields::*field;
  double SingerSettings::*setting;
};
// A whole-number field missing from this table gets a maximum of 0, is shown as 0 and is never
// read back. The rate and the two switches are copied separately.
constexpr WholeField kWholeFields[] = {
    {"vibrato-depth", &SingingFields::vibratoCents, &SingerSettings::vibratoCents},
    {"vibrato-onset", &SingingFields::vibratoOnsetMs, &SingerSettings::vibratoOnsetMs},
    {"glide", &SingingFields::glideMs, &SingerSettings::glideMs},
    {"overshoot", &SingingFields::overshootPercent, &SingerSettings::overshootPercent},
    {"preparation", &SingingFields::preparationCents, &SingerSettings::preparationCents},
    {"fluctuation", &SingingFields::fluctuationCents, &SingerSettings::fluctuationCents},
    {"breath", &SingingFields::breathPercent, &SingerSettings::breathPercent},
};

}  // namespace

void StoreNaturalSinging(ExtraOptions& options, bool natural) {
  StoreNaturalSettings(options, natural, options.singing);
}

int FieldMaximum(int SingingFields::*field) {
  for (const WholeField& whole : kWholeFields)
    if (whole.field == field) return static_cast<int>(SingingRangeOf(whole.key)->high);
  return 0;
}

SingingFields SingingFieldsOf(const SingerSettings& settings) {
  SingingFields fields;
  for (const WholeField& whole : kWholeFields)
    fields.*whole.field = static_cast<int>(std::lround(settings.*whole.setting));
  fields.vibratoHz = settings.vibratoHz;
  fields.followBends = settings.followBends;
  fields.followExpression = settings.followExpression;
  return fields;
}

// Compares with what `old` would show, not with `old` itself: 30.4 shows as 30, so a field still
// at 30 is skipped, while 31 is read in as "31".
SingerSettings SingingFromFields(const SingerSettings& old, const SingingFields& fields) {
  const SingingFields shown = SingingFieldsOf(old);
  SingerSettings settings = old;
  // A whole number as the options file would take it.
  for (const WholeField& whole : kWholeFields)
    if (fields.*whole.field != shown.*whole.field)
      ReadSingingValue(whole.key, std::to_string(fields.*whole.field), settings);
  // 6.25 shown as 6.3 is 0.05 away, and 0.051 leaves room for binary rounding. A NaN fails the
  // comparison and would pass the negated test, so isfinite keeps it out.
  if (!(std::abs(fields.vibratoHz - old.vibratoHz) < 0.051) && std::isfinite(fields.vibratoHz)) {
    std::ostringstream rate;
    // Keeps the decimal separator a point whatever the global locale is.
    rate.imbue(std::locale::classic());
    rate << fields.vibratoHz;
    ReadSingingValue("vibrato-rate", rate.str(), settings);
  }
  settings.followBends = fields.followBends;
  settings.followExpression = fields.followExpression;
  return settings;
}

void StoreNaturalSettings(ExtraOptions& options, bool natural, const SingerSettings& singing) {
  if (options.natural == natural && SameSinging(options.singing, singing)) return;
  // Memory changes before the file, so this run uses the new values even when the write fails.
  options.natural = natural;
  options.singing = singing;
  if (WriteOptionsFile(OptionsFilePath(), options) != OptionsWrite::kWritten)
    ShowMessage(Sjis("自然な歌い方の設定を保存できませんでした。"));
}

void StoreAccompaniment(ExtraOptions& options, bool accompaniment) {
  if (options.accompaniment == accompaniment) return;
  options.accompaniment = accompaniment;
  if (WriteOptionsFile(OptionsFilePath(), options) != OptionsWrite::kWritten)
    ShowMessage(Sjis("伴奏の設定を保存できませんでした。"));
}

voiceimport::ImportReport ImportVoiceAndReport(const std::string& bankFolder, const std::string& libraryFolder) {
  voiceimport::ImportRequest request;
  request.bankFolder = bankFolder;
  request.libraryFolder = libraryFolder;
  voiceimport::ImportReport report = voiceimport::ImportVoicebank(request);
  std::ostringstream text;
  voiceimport::PrintReport(report, text);
  std::string shown;
  std::istringstream lines(text.str());
  for (std::string line; std::getline(lines, line);) {
    // Converting line by line limits a failure to its own line. Each byte of a multi-byte UTF-8
    // character is 0x80 or above, so the filter drops such characters whole.
    auto cp932 = Utf8ToCp932(line);
    if (!cp932) {
      cp932.emplace();
      for (char c : line)
        if (static_cast<unsigned char>(c) < 0x80) cp932->push_back(c);
    }
    shown += *cp932 + "\n";
  }
  if (!shown.empty()) shown.pop_back();
  ShowMessage(shown);
  return report;
}

}  // namespace lirabell
