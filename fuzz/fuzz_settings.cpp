// The settings record read from arbitrary bytes, then the voice lists it
// names. The first 276 bytes are the record; what follows is written as the
// voice list and the sample list of a library in the scratch folder, whose
// path replaces the record's folder when the record's first byte is even.
#include <sys/stat.h>

#include "app/app_state.h"
#include "app/settings.h"
#include "fuzz_support.h"
#include "platform/files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lirabell;
  fuzz::SilenceMessages();
  std::size_t recordBytes = std::min<std::size_t>(size, kConfigRecordSize);
  std::string settings = fuzz::WriteInput("settings.ini", data, recordBytes);
  const std::uint8_t* rest = data + recordBytes;
  std::size_t restSize = size - recordBytes;
  std::string library = fuzz::ScratchFolder() + "/library";
  mkdir(library.c_str(), 0700);
  fuzz::WriteInput("library/voice.csv", rest, restSize / 2);
  mkdir((library + "/v").c_str(), 0700);
  fuzz::WriteInput("library/v/samples.txt", rest + restSize / 2, restSize - restSize / 2);

  AppState state;
  ConfigData defaults;
  state.config = defaults;
  ReadSettings(settings, state.config, kConfigRecordSize);
  if (size > 0 && data[0] % 2 == 0) state.config.SetFolder(library);
  LoadVoiceLists(state.config.Folder() + "\\voice.csv", state);
  if (state.voiceList && (state.config.voiceIndex < 0 || state.config.voiceIndex >= std::max(1, state.voiceList->rowCount)))
    std::abort();
  state.voiceList.reset();
  state.sampleList.reset();
  return 0;
}
