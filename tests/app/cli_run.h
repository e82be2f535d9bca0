// Runs the command line in this process, as the program's main would, and
// keeps what it printed on standard output and standard error.
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "app/cli.h"

namespace lirabell::test {

struct CliRun {
  int status;  // exit status; -1 when the window would open
  std::string out;
  std::string err;
};

inline CliRun Cli(std::vector<std::string> args) {
  std::ostringstream out;
  testing::internal::CaptureStderr();
  CommandResult r = RunCommandLine(args, out);
  CliRun run{r.exitStatus, out.str(), testing::internal::GetCapturedStderr()};
  if (r.kind == CommandKind::Window) run.status = -1;
  return run;
}

}  // namespace lirabell::test
