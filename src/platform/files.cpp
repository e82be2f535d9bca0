// What the file layer does the same way on every system.
#include "platform/files.h"

#include "platform/cp932.h"
#include "platform/deferred_interrupts.h"

namespace lirabell {

std::optional<std::string> PathFromUtf8(const std::string& utf8Path) { return Utf8ToCp932(utf8Path); }

bool BackslashInName(const std::string& utf8Path) {
  return !IsPathSeparator('\\') && utf8Path.find('\\') != std::string::npos;
}

std::string DefaultVoiceLibraryFolder() {
  return GetProgramFilesFolder() + "\\steinberg\\VSTplugins\\LIRABELL";
}

bool WriteFileReplacing(const std::string& cp932Path, const std::uint8_t* bytes, std::size_t count) {
  return WriteFileReplacing(cp932Path, bytes, count, nullptr, 0);
}

bool WriteFileReplacing(const std::string& cp932Path, const std::uint8_t* head, std::size_t headCount,
                        const std::uint8_t* body, std::size_t bodyCount) {
  return WriteFileReplacingWith(cp932Path, [&](const PieceWriter& write) {
    return write(head, headCount) && write(body, bodyCount);
  });
}

// Turns the placed writer into a sequential one by keeping the running end: pieces of 10 and 5
// bytes go to offsets 0 and 10. The end is not locked, so `produce` must hand over its pieces one
// at a time.
bool WriteFileReplacingWith(const std::string& cp932Path, const std::function<bool(const PieceWriter&)>& produce) {
  return WriteFileReplacingWithPlaced(cp932Path, [&](const PlacedPieceWriter& writeAt) {
    std::uint64_t end = 0;
    return produce([&](const std::uint8_t* bytes, std::size_t count) {
      if (!writeAt(end, bytes, count)) return false;
      end += count;
      return true;
    });
  });
}

bool WriteFileReplacingWithPlaced(const std::string& cp932Path,
                                  const std::function<bool(const PlacedPieceWriter&)>& produce) {
  std::optional<StagedFile> staged = StageFileWithPlaced(cp932Path, produce);
  // When staging failed there is nothing to place, and the target is untouched.
  return staged && staged->Place();
}

std::optional<StagedFile> StageFile(const std::string& cp932Path, const std::uint8_t* bytes, std::size_t count) {
  return StageFileWithPlaced(cp932Path,
                             [&](const PlacedPieceWriter& writeAt) { return writeAt(0, bytes, count); });
}

bool FilesWrittenTogether::Add(const std::string& cp932Path, const std::uint8_t* bytes, std::size_t count) {
  std::optional<StagedFile> staged = StageFile(cp932Path, bytes, count);
  if (!staged) return false;
  staged_.push_back(std::move(*staged));
  return true;
}

bool FilesWrittenTogether::Commit() {
  // Declared before the local list so that it is destroyed after it: unplaced files are removed
  // while the signals are still held back. This is also why the list is moved out of the member.
  const DeferredInterrupts held;
  std::vector<StagedFile> staged = std::move(staged_);
  // A moved-from vector has no promised content; clearing it lets the object take new files.
  staged_.clear();
  if (held.Pending()) return false;  // the files go before the signal takes its course
  for (StagedFile& file : staged)
    if (!file.Place()) return false;
  return true;
}

}  // namespace lirabell
