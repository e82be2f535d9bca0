// Start-up: what every run that converts, and each window, reads once before
// it does anything.
#pragma once

#include "app/app_state.h"

namespace lirabell {

// Settings folder, start directory, settings record, voice lists.
void RunStartup(AppState& state);

}  // namespace lirabell
