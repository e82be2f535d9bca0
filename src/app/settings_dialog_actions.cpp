#include "app/settings_dialog_actions.h"

#include <sstream>

#include "app/options_file.h"
#include "platform/cp932.h"
#include "platform/messages.h"
#include "voiceimport/voice_import.h"

namespace lirabell {

void StoreNaturalSinging(ExtraOptions& options, bool natural) {
  if (options.natural == natural) return;
  options.natural = natural;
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
