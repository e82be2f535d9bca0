// Child processes: their output, errors and exit status come back, several
// are waited for at once, and one still running is ended with its object.
// Where a child is a new run of the program (Windows), it is this test
// program again, running one of the DISABLED_ tests below alone.
#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/child_process.h"

namespace lirabell {
namespace {

// More than a pipe holds, so that the child must wait for the reader. (No
// line ends: a test program's standard output is a text stream on Windows.)
const std::string& LongOutput() {
  static const std::string text = [] {
    std::string t;
    for (int i = 0; t.size() < 300 * 1024; ++i) t += "line " + std::to_string(i) + "; ";
    return t;
  }();
  return text;
}

int Speak() {
  std::cout << "<out>" << LongOutput() << "</out>" << std::flush;
  std::cerr << "<err>歌声</err>" << std::flush;
  return 3;
}

int Sleep() {
  std::this_thread::sleep_for(std::chrono::hours(1));
  return 0;
}

// The same work in both forms: `body`, and this program running `test`.
ChildTask Task(int (*body)(), const std::string& test) {
  return {body, {"--gtest_also_run_disabled_tests", "--gtest_filter=ChildSide." + test}};
}

// What a child is asked to do where it is a new run of this program.
TEST(ChildSide, DISABLED_Speak) { std::exit(Speak()); }
TEST(ChildSide, DISABLED_Sleep) { std::exit(Sleep()); }

TEST(ChildProcess, OutputErrorsAndStatusOfSeveralChildrenComeBack) {
  std::vector<std::unique_ptr<ChildProcess>> children;
  for (int i = 0; i < 3; ++i) {
    children.push_back(ChildProcess::Start(Task(Speak, "DISABLED_Speak")));
    ASSERT_NE(children.back(), nullptr);
  }
  std::vector<ChildProcess*> running;
  for (auto& child : children) running.push_back(child.get());
  while (!running.empty()) {
    ChildProcess::ReadOutput(running, 1000);
    std::erase_if(running, [](ChildProcess* child) { return child->Ended(); });
  }
  for (auto& child : children) {
    EXPECT_EQ(child->Wait(), 3);
    // (A test program run as a child adds its own lines around.)
    const std::string& out = child->Output();
    EXPECT_NE(out.find("<out>" + LongOutput() + "</out>"), std::string::npos) << out.size() << " bytes";
    EXPECT_NE(child->Errors().find("<err>歌声</err>"), std::string::npos) << child->Errors();
    EXPECT_EQ(child->Errors().find("<out>"), std::string::npos);
  }
}

TEST(ChildProcess, AChildStillRunningIsEndedWithItsObject) {
  auto child = ChildProcess::Start(Task(Sleep, "DISABLED_Sleep"));
  ASSERT_NE(child, nullptr);
  ChildProcess::ReadOutput({child.get()}, 0);
  EXPECT_FALSE(child->Ended());
  child.reset();  // returns: the child was ended and waited for
}

TEST(ChildProcess, WindowsArgumentsAreQuotedOnlyWhereNeeded) {
  struct Case {
    const char* argument;
    const char* quoted;
  } cases[] = {
      {"song.mid", "song.mid"},
      {"", "\"\""},
      {"さくら さくら.mid", "\"さくら さくら.mid\""},
      {"歌声.wav", "歌声.wav"},
      {"a\tb", "\"a\tb\""},
      {"C:\\songs\\", "C:\\songs\\"},                          // no quotes: the backslashes stay
      {"C:\\my songs\\", "\"C:\\my songs\\\\\""},              // before the closing quote: doubled
      {"C:\\my songs\\\\", "\"C:\\my songs\\\\\\\\\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"a\\\"b", "\"a\\\\\\\"b\""},                            // a\"b: 2 x 1 + 1 backslashes
      {"\\\\server\\share\\x y", "\"\\\\server\\share\\x y\""},  // other backslashes as they are
      {"\"", "\"\\\"\""},
  };
  for (const auto& c : cases) EXPECT_EQ(QuoteWindowsArgument(c.argument), c.quoted) << c.argument;
}

}  // namespace
}  // namespace lirabell
