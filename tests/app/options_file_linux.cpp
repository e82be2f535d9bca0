// The options file on Linux only: a FIFO, a folder or a symbolic link in its
// place.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/options_file.h"
#include "app/startup.h"
#include "app_fixture.h"
#include "cli_run.h"
#include "platform/files.h"
#include "platform/messages.h"

namespace lirabell {
namespace {

using test::Cli;
using test::CliRun;

// Runs the same checks twice, with a FIFO and then with a folder at the options path. Start-up has
// to go on with natural singing off and say so once, and the later --set-natural has to end with
// kExitNotWritten, leaving the object where it was.
TEST(OptionsFile, OneThatCannotBeReadIsReportedAndNeverReplaced) {
  for (const bool fifo : {true, false}) {
    test::AppSandbox box;
    box.WriteSettings();
    const std::string file = box.OptionsFile();
    // Nothing holds the FIFO open for writing, so a plain blocking open for reading would wait for
    // ever; that the test comes to its end is itself part of the check.
    if (fifo) ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    else std::filesystem::create_directory(file);
    {
      RecordingSink sink;
      ScopedMessageSink scope(&sink);
      AppState state;
      RunStartup(state);
      EXPECT_FALSE(state.options.natural);
      const auto texts = sink.Utf8Texts();
      // Counted, not compared with the whole list, so that other start-up messages do not matter;
      // a missing or repeated warning fails.
      EXPECT_EQ(std::count_if(texts.begin(), texts.end(),
                              [&](const std::string& t) {
                                return t == "オプションファイル「" + file +
                                                "」が読めないため、自然な歌い方は切で動きます。"
                                                "このファイルは書き換えません。";
                              }),
                1)
          << testing::PrintToString(texts);
      state.Shutdown();
    }
    CliRun set = Cli({"--set-natural", "on"});
    EXPECT_EQ(set.status, kExitNotWritten);
    EXPECT_NE(set.err.find("lirabell-conv: the options file \"" + file +
                           "\" cannot be read, so it is not rewritten; the setting was not saved."),
              std::string::npos)
        << set.err;
    struct stat st{};
    ASSERT_EQ(::lstat(file.c_str(), &st), 0);
    EXPECT_TRUE(fifo ? S_ISFIFO(st.st_mode) : S_ISDIR(st.st_mode));
  }
}

// Both ends of the link are looked at after the refused command: the target keeps its bytes, and
// the options path is still a link, so it was neither followed nor replaced by a regular file.
TEST(OptionsFile, ASymbolicLinkInItsPlaceIsNotWrittenThrough) {
  // Run as root on a folder another account controls, a write through the
  // link would land on any file of the system.
  test::AppSandbox box;
  box.WriteSettings();
  const std::string target = box.dir().File("system-file");
  test::WriteText(target, "root:x:0:0\n");
  ASSERT_EQ(::symlink(target.c_str(), box.OptionsFile().c_str()), 0);
  CliRun set = Cli({"--set-natural", "on"});
  EXPECT_EQ(set.status, kExitNotWritten);
  EXPECT_EQ(set.err, "lirabell-conv: the options file \"" + box.OptionsFile() +
                         "\" is a symbolic link; it is not written through. Put a file of its own in its place.\n");
  EXPECT_EQ(test::ReadBytes(target), (std::vector<std::uint8_t>{'r', 'o', 'o', 't', ':', 'x', ':', '0', ':', '0', '\n'}));
  // is_symlink looks at the path itself, not at its target, so a new file renamed over the link
  // would be noticed here.
  EXPECT_TRUE(std::filesystem::is_symlink(box.OptionsFile()));
}

}  // namespace
}  // namespace lirabell
