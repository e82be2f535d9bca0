// The app tests' main on Windows. A catalogue's children there are new runs
// of the program's own file, which in these tests is this test program: so a
// run of it started by a catalogue under test (it finds
// LIRABELL_TEST_PROGRAM_CHILD set) is the command line, as lirabell-conv.exe
// would be with the same arguments. Messages go to standard error, never
// into a box.
#include <gtest/gtest.h>
#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "app/cli.h"
#include "platform/signals.h"
#include "platform/wide_text_windows.h"

namespace {

constexpr const char* kChildVariable = "LIRABELL_TEST_PROGRAM_CHILD";

std::vector<std::string> Arguments() {
  std::vector<std::string> args;
  int count = 0;
  LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (wide == nullptr) return args;
  for (int i = 1; i < count; ++i) args.push_back(lirabell::Utf8FromWide(wide[i]).value_or(std::string()));
  ::LocalFree(wide);
  return args;
}

}  // namespace

int main(int argc, char** argv) {
  _putenv_s("LIRABELL_MESSAGES", "stderr");
  if (std::getenv(kChildVariable) != nullptr) {
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    lirabell::InstallSignalHandlers();
    const lirabell::CommandResult result = lirabell::RunCommandLine(Arguments(), std::cout);
    std::cout.flush();
    return result.kind == lirabell::CommandKind::Run ? result.exitStatus : lirabell::kExitUsage;
  }
  _putenv_s(kChildVariable, "1");  // for the children this run starts
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
