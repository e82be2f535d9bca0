// The list reader in a working directory that has been removed: Linux lets
// a process stay in one (Windows never removes a folder that is in use).
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "list/list_file.h"
#include "platform/messages.h"
#include "support/test_support.h"

namespace lirabell {
namespace {

using test::ScopedChdir;
using test::TempDir;

const std::string kCannotOpen = "GNLL1E000001 リストファイルが開けません。ドラッグ＆ドロップの操作はコピーではなく、"
                                "ショートカットに対して行ってください。";
const std::string kNoDirectory = "GNLL1E000005 ディレクトリが取得できませんでした。";

TEST(ListFileTest, MissingWorkingDirectoryIsReportedAndTheLoadGoesOn) {
  auto dir = std::make_unique<TempDir>();
  const std::string gone = dir->File("gone");
  std::filesystem::create_directory(gone);
  RecordingSink sink;
  ScopedMessageSink scope(&sink);
  ScopedChdir cd(dir->path());
  std::filesystem::current_path(gone);
  std::filesystem::remove(gone);
  auto list = CListFile::Load("voice.csv", 2);
  EXPECT_EQ(list->path, ".\\voice.csv");
  EXPECT_EQ(list->rowCount, 0);
  EXPECT_EQ(sink.Utf8Texts(), (std::vector<std::string>{kNoDirectory, kCannotOpen}));
  EXPECT_EQ(sink.entries[0].style, MessageStyle::SystemModal);
}

}  // namespace
}  // namespace lirabell
