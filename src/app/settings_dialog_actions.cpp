#include "app/settings_dialog_actions.h"

#include <cmath>
#include <sstream>

#include "app/options_file.h"
#include "platform/cp932.h"
#include "platform/messages.h"
#include "voiceimport/voice_import.h"

namespace lirabell {

namespace {

bool SameSinging(const singer::SingerSettings& a, const singer::SingerSettings& b) {
  return a.vibratoCents == b.vibratoCents && a.vibratoHz == b.vibratoHz && a.vibratoOnsetMs == b.vibratoOnsetMs &&
         a.overshootPercent == b.overshootPercent && a.preparationCents == b.preparationCents &&
         a.fluctuationCents == b.fluctuationCents &&
         a.glideMs == b.glideMs && a.followBends == b.followBends && a.followExpression == b.followExpression;
}

// A whole number as the options file would take it.
void TakeWholeField(const char* key, int shown, int field, singer::SingerSettings& settings) {
  if (field != shown) ReadSingingValue(key, std::to_string(field), settings);
}

}  // namespace

void StoreNaturalSinging(ExtraOptions& options, bool natural) {
  StoreNaturalSettings(options, natural, options.singing);
}

SingingFields SingingFieldsOf(const singer::SingerSettings& settings) {
  return {static_cast<int>(std::lround(settings.vibratoCents)), settings.vibratoHz,
          static_cast<int>(std::lround(settings.glideMs)), settings.followBends, settings.followExpression};
}

singer::SingerSettings SingingFromFields(const singer::SingerSettings& old, const SingingFields& fields) {
  const SingingFields shown = SingingFieldsOf(old);
  singer::SingerSettings settings = old;
  TakeWholeField("vibrato-depth", shown.vibratoCents, fields.vibratoCents, settings);
  TakeWholeField("glide", shown.glideMs, fields.glideMs, settings);
  if (!(std::abs(fields.vibratoHz - old.vibratoHz) < 0.051) && std::isfinite(fields.vibratoHz)) {
    std::ostringstream rate;
    rate.imbue(std::locale::classic());
    rate << fields.vibratoHz;
    ReadSingingValue("vibrato-rate", rate.str(), settings);
  }
  settings.followBends = fields.followBends;
  settings.followExpression = fields.followExpression;
  return settings;
}

void StoreNaturalSettings(ExtraOptions& options, bool natural, const singer::SingerSettings& singing) {
  if (options.natural == natural && SameSinging(options.singing, singing)) return;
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
