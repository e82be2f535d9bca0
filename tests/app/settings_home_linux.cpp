// The settings folder of the app tests on Linux: below the test's folder,
// through XDG_CONFIG_HOME.
#include <cstdlib>

#include "app_fixture.h"

namespace lirabell::test {

SettingsHome::SettingsHome(const TempDir& dir) : folder_(dir.File("config/LirabellConv")) {
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME")) savedVariable_ = xdg;
  ::setenv("XDG_CONFIG_HOME", dir.File("config").c_str(), 1);
}

SettingsHome::~SettingsHome() {
  if (savedVariable_) ::setenv("XDG_CONFIG_HOME", savedVariable_->c_str(), 1);
  else ::unsetenv("XDG_CONFIG_HOME");
}

}  // namespace lirabell::test
