#include "app/app_state.h"

namespace lirabell {

void AppState::Shutdown() {
  configControl.reset();  // writes the settings file
  if (voiceList) voiceList->Free();
  voiceList.reset();
  if (sampleList) sampleList->Free();
  sampleList.reset();
}

}  // namespace lirabell
