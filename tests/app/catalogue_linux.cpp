// The catalogue on Linux only: output folders no file can be made in (a
// read-only file system, a folder without write permission).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/cli.h"
#include "catalogue_fixture.h"

namespace lirabell {
namespace {

using test::Catalogue;
using test::Cli;
using test::CliRun;

TEST_F(Catalogue, AFolderThatTakesNoFileStopsTheRunBeforeAnySong) {
  const std::string song = Song("song.mid", 2);
  CliRun proc = Cli({"--out-dir", "/proc", song});
  EXPECT_EQ(proc.status, kExitNotWritten);
  EXPECT_NE(proc.err.find("no file can be made in the output folder \"/proc\""), std::string::npos) << proc.err;
  EXPECT_EQ(proc.out, "");
  if (::geteuid() != 0) {  // root writes anywhere
    ASSERT_EQ(::chmod(out_.c_str(), 0500), 0);
    CliRun r = Cli({"--out-dir", out_, song});
    EXPECT_EQ(r.status, kExitNotWritten);
    EXPECT_NE(r.err.find("no file can be made"), std::string::npos) << r.err;
    ::chmod(out_.c_str(), 0700);
  }
}

}  // namespace
}  // namespace lirabell
