// Settings on Linux only: a working directory deeper than a Windows path can
// be (the system allows such folders only here).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/app_state.h"
#include "app/driver.h"
#include "app/startup.h"
#include "app_fixture.h"
#include "platform/messages.h"

namespace lirabell {
namespace {

TEST(Settings, WorkingDirectoryTooLongForAPathIsRecordedAsDot) {
  test::AppSandbox box;
  std::string deep = box.Work();
  while (deep.size() < 300) {
    deep += "/" + std::string(40, 'd');
    mkdir(deep.c_str(), 0700);
  }
  ASSERT_EQ(chdir(deep.c_str()), 0);
  RecordingSink sink;
  ScopedMessageSink scope(&sink);
  AppState state;
  RunStartup(state);
  EXPECT_EQ(state.startDirectory, ".");
}

}  // namespace
}  // namespace lirabell
