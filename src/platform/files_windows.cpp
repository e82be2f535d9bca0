// Paths, folders and files on Windows: every call takes the path as UTF-16
// (the wide-character calls), converted from the program's code page 932.
#include <windows.h>
#include <shlobj.h>

#include <algorithm>
#include <atomic>
#include <string>

#include "platform/cp932.h"
#include "platform/files.h"
#include "platform/signals.h"
#include "platform/wide_text_windows.h"

namespace lirabell {
namespace {

// RAII for a file handle.
class Handle {
 public:
  explicit Handle(HANDLE h) : h_(h) {}
  ~Handle() {
    if (ok()) ::CloseHandle(h_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HANDLE get() const { return h_; }
  // Both values mean that there is no handle: CreateFileW reports failure with
  // INVALID_HANDLE_VALUE, while other system calls use null.
  bool ok() const { return h_ != INVALID_HANDLE_VALUE && h_ != nullptr; }
  // Closes now and reports whether the close succeeded.
  bool Close() {
    HANDLE h = h_;
    // Forgotten before the close, so the destructor can't close the same handle again, even when
    // this close fails. A second Close() then finds nothing to do and reports success.
    h_ = INVALID_HANDLE_VALUE;
    return h == INVALID_HANDLE_VALUE || ::CloseHandle(h) != 0;
  }

 private:
  HANDLE h_;
};

// An empty path and one that can't be converted both give nullopt. Callers may therefore use
// back() on the result without checking for emptiness.
std::optional<std::wstring> WidePath(const std::string& cp932Path) {
  auto wide = WideFromCp932(cp932Path);
  if (!wide || wide->empty()) return std::nullopt;
  return wide;
}

// A shell folder as a code-page-932 path without a trailing backslash; empty
// when the shell has none or it has no code-page-932 form.
std::string ShellFolder(int csidl) {
  std::wstring buffer(MAX_PATH + 1, L'\0');
  if (FAILED(::SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, buffer.data()))) return {};
  // The buffer was filled with zeros, so a terminator is always found. The loop below stops at
  // three characters, which keeps the backslash of a root such as "C:\".
  buffer.resize(buffer.find(L'\0'));
  while (buffer.size() > 3 && buffer.back() == L'\\') buffer.pop_back();
  auto cp932 = Cp932FromWide(buffer);
  return cp932 ? *cp932 : std::string();
}

// The choice rests on GetFileType: kRegularFiles takes disk files alone, kStreams also pipes and
// character devices. "NUL", for example, is a character device, so only kStreams accepts it.
enum class Accept { kRegularFiles, kStreams };

// An open handle for reading, or INVALID_HANDLE_VALUE; the caller wraps it.
HANDLE OpenForReading(const std::string& cp932Path, Accept accept = Accept::kRegularFiles) {
  auto wide = WidePath(cp932Path);
  if (!wide) return INVALID_HANDLE_VALUE;
  // Sharing everything lets the open succeed while another program has the file open for writing,
  // as long as that program shares reading. A folder fails here, because opening one needs
  // FILE_FLAG_BACKUP_SEMANTICS.
  HANDLE h = ::CreateFileW(wide->c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return h;
  const DWORD type = ::GetFileType(h);
  const bool usable = accept == Accept::kRegularFiles ? type == FILE_TYPE_DISK : type != FILE_TYPE_UNKNOWN;
  if (!usable) {
    ::CloseHandle(h);
    return INVALID_HANDLE_VALUE;
  }
  return h;
}

// Takes ownership of the handle and closes it on every path. Only an invalid handle gives nullopt;
// a read that fails midway returns the bytes that came before it. The limit cuts silently: a
// 10-byte file read with limit 4 gives its first 4 bytes.
std::optional<std::vector<std::uint8_t>> ReadOpened(HANDLE handle, std::size_t limit) {
  Handle h(handle);
  if (!h.ok()) return std::nullopt;
  std::size_t want = limit;
  LARGE_INTEGER size;
  // Only a disk file has a size to go by. For a pipe or device the buffer takes the whole limit at
  // once, so the limit is also the memory claimed.
  if (::GetFileType(h.get()) == FILE_TYPE_DISK && ::GetFileSizeEx(h.get(), &size) &&
      static_cast<std::uint64_t>(size.QuadPart) < static_cast<std::uint64_t>(limit))
    want = static_cast<std::size_t>(size.QuadPart);
  std::vector<std::uint8_t> bytes(want);
  std::size_t got = 0;
  while (got < bytes.size()) {
    // ReadFile counts in 32 bits, so a request is capped at 1 GiB and the cast can't lose bits. A
    // buffer of 2.5 GiB takes at least three rounds.
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - got, 1u << 30));
    DWORD n = 0;
    // Zero bytes mark the end of a file, while a pipe whose writer has closed it makes ReadFile
    // fail. Both simply end the loop.
    if (!::ReadFile(h.get(), bytes.data() + got, chunk, &n, nullptr) || n == 0) break;
    got += n;
  }
  // Drops the unused tail when a file shrank after its size was taken or a stream ended before the
  // limit.
  bytes.resize(got);
  return bytes;
}

OutputTarget Inspect(const std::wstring& wide) {
  const DWORD attributes = ::GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = ::GetLastError();
    // A missing parent folder also counts as kNew. StageFileWithPlaced then fails later, when it
    // can't create its temporary file there.
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? OutputTarget::kNew
                                                                         : OutputTarget::kUnreachable;
  }
  // Tested before the read-only bit, so a folder carrying that bit is still reported as kNotAFile.
  if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) return OutputTarget::kNotAFile;
  if (attributes & FILE_ATTRIBUTE_READONLY) return OutputTarget::kReadOnly;
  return OutputTarget::kRegularFile;
}

// The handle is not opened for overlapped I/O: WriteFile with an OVERLAPPED
// structure then writes at its offset and returns when done. Several threads
// may call it at once; the system takes their writes one after another.
bool WriteAllAt(HANDLE h, std::uint64_t offset, const std::uint8_t* bytes, std::size_t count) {
  while (count > 0) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(count, 1u << 30));
    OVERLAPPED at{};
    // The 64-bit offset travels as two halves: 0x100000005 becomes Offset 5 and OffsetHigh 1.
    at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD n = 0;
    // A write that succeeds without progress counts as failure, since the loop would otherwise
    // never end.
    if (!::WriteFile(h, bytes, chunk, &n, &at) || n == 0) return false;
    bytes += n;
    offset += n;
    count -= n;
  }
  return true;
}

bool FileIdentity(const std::string& cp932Path, BY_HANDLE_FILE_INFORMATION& info) {
  auto wide = WidePath(cp932Path);
  if (!wide) return false;
  // Asking for no access rights is enough to query the file's information, and works even when
  // another program has it open without sharing. FILE_FLAG_BACKUP_SEMANTICS lets folders be opened
  // too.
  Handle h(::CreateFileW(wide->c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  return h.ok() && ::GetFileInformationByHandle(h.get(), &info);
}

}  // namespace

std::optional<std::string> NativePath(const std::string& cp932Path) { return Cp932ToUtf8(cp932Path); }

std::string JoinPath(const std::string& dir, const std::string& name) {
  // A drive root ("C:\") ends in its separator already.
  if (dir.size() == 3) return dir + name;
  return dir + "\\" + name;
}

bool IsPathSeparator(char c) { return c == '/' || c == '\\'; }

std::string WithoutTrailingSeparators(std::string utf8Path) {
  // Captures by reference, so each test sees the path as shortened so far. "C:\a\\" becomes
  // "C:\a", while "C:\" stays whole because "C:" would mean the current folder of that drive.
  const auto isDriveRoot = [&utf8Path] { return utf8Path.size() == 3 && utf8Path[1] == ':'; };
  while (utf8Path.size() > 1 && IsPathSeparator(utf8Path.back()) && !isDriveRoot()) utf8Path.pop_back();
  return utf8Path;
}

std::string GetAppDataFolder() { return ShellFolder(CSIDL_APPDATA); }

std::string GetProgramFilesFolder() { return ShellFolder(CSIDL_PROGRAM_FILES); }

std::string AbsoluteUtf8Path(const std::string& utf8Path) {
  const bool absolute = !utf8Path.empty() && (utf8Path[0] == '\\' || utf8Path[0] == '/' ||
                                              (utf8Path.size() >= 2 && utf8Path[1] == ':'));
  std::string cwd;
  if (utf8Path.empty() || absolute || !GetWorkingDirectory(cwd)) return utf8Path;
  auto native = NativePath(cwd);
  if (!native) return utf8Path;
  // The working folder is absolute, so a length of three means a drive root that brings its own
  // separator: "C:\" gives "C:\a.txt", and "C:\b" gives "C:\b\a.txt".
  return native->size() == 3 ? *native + utf8Path : *native + "\\" + utf8Path;
}

// Text for people to read: the variable is left unexpanded, and "a/b" becomes "%APPDATA%\a\b".
std::string DescribeAppDataPath(const std::string& below) {
  std::string path = "%APPDATA%\\" + below;
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

bool GetWorkingDirectory(std::string& out) {
  // With no buffer the call returns the size including the terminator; the second call returns the
  // length without it. For "C:\work" that is 8, then 7.
  const DWORD needed = ::GetCurrentDirectoryW(0, nullptr);
  if (needed == 0) return false;
  std::wstring buffer(needed, L'\0');
  const DWORD got = ::GetCurrentDirectoryW(needed, buffer.data());
  // A result that is not smaller than the buffer means the folder changed to a longer one between
  // the two calls. The out parameter is left untouched on this and every other failure.
  if (got == 0 || got >= needed) return false;
  buffer.resize(got);
  auto cp932 = Cp932FromWide(buffer);
  if (!cp932) return false;
  out = *cp932;
  return true;
}

bool PathExists(const std::string& cp932Path) {
  auto wide = WidePath(cp932Path);
  return wide && ::GetFileAttributesW(wide->c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool IsFolder(const std::string& cp932Path) {
  auto wide = WidePath(cp932Path);
  if (!wide) return false;
  const DWORD attributes = ::GetFileAttributesW(wide->c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Tries a real open, so access rights and other programs' sharing modes count, not just existence.
bool CanOpenForReading(const std::string& cp932Path) {
  Handle h(OpenForReading(cp932Path));
  return h.ok();
}

std::optional<std::vector<std::uint8_t>> ReadFileBytes(const std::string& cp932Path, std::size_t limit) {
  return ReadOpened(OpenForReading(cp932Path), limit);
}

std::optional<std::vector<std::uint8_t>> ReadFileOrStreamBytes(const std::string& cp932Path, std::size_t limit) {
  return ReadOpened(OpenForReading(cp932Path, Accept::kStreams), limit);
}

std::optional<std::uint64_t> FileSize(const std::string& cp932Path) {
  Handle h(OpenForReading(cp932Path));
  LARGE_INTEGER size;
  if (!h.ok() || !::GetFileSizeEx(h.get(), &size)) return std::nullopt;
  return static_cast<std::uint64_t>(size.QuadPart);
}

OutputTarget InspectOutputTarget(const std::string& cp932Path) {
  auto wide = WidePath(cp932Path);
  if (!wide) return OutputTarget::kUnreachable;
  return Inspect(*wide);
}

// Goes by attributes without opening anything. A path that can't be converted or queried counts as
// missing.
FileKind KindOfFile(const std::string& cp932Path) {
  auto wide = WidePath(cp932Path);
  if (!wide) return FileKind::kMissing;
  const DWORD attributes = ::GetFileAttributesW(wide->c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return FileKind::kMissing;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return FileKind::kFolder;
  if (attributes & FILE_ATTRIBUTE_DEVICE) return FileKind::kDevice;
  return FileKind::kRegular;
}

bool IsSymbolicLink(const std::string& cp932Path) {
  auto wide = WidePath(cp932Path);
  if (!wide) return false;
  const DWORD attributes = ::GetFileAttributesW(wide->c_str());
  // Junctions are reparse points as well, so they also answer true.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

bool IsSameFile(const std::string& cp932PathA, const std::string& cp932PathB) {
  BY_HANDLE_FILE_INFORMATION a, b;
  // The fields are read only after both queries have filled them. A file index is unique only
  // within its volume, hence the serial number in the comparison.
  return FileIdentity(cp932PathA, a) && FileIdentity(cp932PathB, b) &&
         a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
         a.nFileIndexLow == b.nFileIndexLow;
}

bool SameWriteDestination(const std::string& cp932PathA, const std::string& cp932PathB) {
  // Identity recognises one existing file under two names, such as hard links. The comparison
  // below serves files that don't exist yet: "out.bin" and "OUT.BIN" match, but a relative and an
  // absolute spelling of one path don't.
  if (IsSameFile(cp932PathA, cp932PathB)) return true;
  auto a = WidePath(cp932PathA);
  auto b = WidePath(cp932PathB);
  // File names on Windows are compared without regard to case.
  return a && b && ::CompareStringOrdinal(a->c_str(), -1, b->c_str(), -1, TRUE) == CSTR_EQUAL;
}

// Held through a unique_ptr, so moving a StagedFile hands over the pointer and the
// ScopedTemporaryFile inside stays at its address.
struct StagedFile::Parts {
  std::wstring temporary;
  std::wstring target;
  ScopedTemporaryFile named;  // a console interrupt removes the temporary file
  Parts(std::wstring temp, std::wstring to, const std::string& tempUtf8)
      : temporary(std::move(temp)), target(std::move(to)), named(tempUtf8) {}
};

StagedFile::StagedFile(std::unique_ptr<Parts> parts) : parts_(std::move(parts)) {}
// The move leaves the source with null parts_, so only one object ever deletes the temporary file.
StagedFile::StagedFile(StagedFile&&) noexcept = default;
StagedFile& StagedFile::operator=(StagedFile&& other) noexcept {
  if (this != &other) {
    // The file staged here so far is given up, so its temporary file goes before the other's parts
    // are taken over.
    if (parts_) ::DeleteFileW(parts_->temporary.c_str());
    parts_ = std::move(other.parts_);
  }
  return *this;
}
// A staged file that was never placed is discarded and its target stays as it was.
StagedFile::~StagedFile() {
  if (parts_) ::DeleteFileW(parts_->temporary.c_str());
}

// Works at most once: success and failure both clear parts_, so a second call returns false. The
// temporary file lies in the target's folder, so a plain rename within one volume is enough.
bool StagedFile::Place() {
  if (!parts_) return false;
  // The complete file takes the name in one step.
  const bool ok = ::MoveFileExW(parts_->temporary.c_str(), parts_->target.c_str(),
                                MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
  if (!ok) ::DeleteFileW(parts_->temporary.c_str());
  parts_.reset();
  return ok;
}

// The target is only inspected here; all bytes go to a temporary file, and the caller must call
// Place() to give it the target's name. The writer handed to produce refers to the local handle,
// so it must not be kept after produce returns.
std::optional<StagedFile> StageFileWithPlaced(const std::string& cp932Path,
                                              const std::function<bool(const PlacedPieceWriter&)>& produce) {
  auto target = WidePath(cp932Path);
  // A path ending in a separator names a folder, and no file name would be left to take.
  if (!target || target->back() == L'\\' || target->back() == L'/') return std::nullopt;
  const OutputTarget kind = Inspect(*target);
  if (kind != OutputTarget::kNew && kind != OutputTarget::kRegularFile) return std::nullopt;

  // The temporary file sits beside the target, named by the process and a
  // counter, so two writes never share one.
  static std::atomic<unsigned> counter{0};
  const std::size_t separator = target->find_last_of(L"\\/");
  std::wstring temp = separator == std::wstring::npos ? std::wstring() : target->substr(0, separator + 1);
  // For "C:\out\a.bin", process 1234 and the first write this gives "C:\out\.lirabell-1234-0.tmp".
  temp += L".lirabell-" + std::to_wstring(::GetCurrentProcessId()) + L"-" + std::to_wstring(counter++) + L".tmp";
  // CREATE_NEW fails if the name is taken, so a file already there is never overwritten. Share
  // mode 0 keeps others from opening the file until the handle is closed.
  Handle h(::CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!h.ok()) return std::nullopt;
  const auto tempUtf8 = Utf8FromWide(temp);
  // Declared outside the try block so the handler can tell whether the temporary file has an owner
  // yet.
  std::optional<StagedFile> staged;
  try {
    staged.emplace(std::make_unique<StagedFile::Parts>(temp, *target, tempUtf8 ? *tempUtf8 : std::string()));
    const bool ok = produce([&h](std::uint64_t offset, const std::uint8_t* bytes, std::size_t count) {
      return WriteAllAt(h.get(), offset, bytes, count);
    });
    // Close() stands first so that it runs even when produce failed. With the handle still open,
    // share mode 0 would make the deletion in reset() fail.
    if (!h.Close() || !ok) staged.reset();
  } catch (...) {
    // Whatever stopped the bytes leaves no part of them behind: the handle
    // is closed before the staged file deletes the temporary file.
    h.Close();
    // Without a staged file, as when building its parts threw, nobody else would delete the
    // temporary file. Otherwise its destructor does so as the exception leaves.
    if (!staged) ::DeleteFileW(temp.c_str());
    throw;
  }
  return staged;
}

// Makes the last level only: false when the parent is missing or the name already exists.
bool CreateOneFolder(const std::string& cp932Path) {
  auto wide = WidePath(cp932Path);
  return wide && ::CreateDirectoryW(wide->c_str(), nullptr) != 0;
}

void CreateFolderTree(const std::string& cp932Path) {
  auto wide = WidePath(cp932Path);
  if (!wide) return;
  std::wstring path = *wide;
  // The closing separator makes the loop reach the last level too: "C:\a\b" tries "C:", "C:\a" and
  // "C:\a\b". Nothing is reported, so a caller that needs the folder has to check for it.
  if (path.back() != L'\\') path += L'\\';
  // Every level after the first character, failures ignored (a level that
  // exists already, or a drive such as "C:", is one).
  for (std::size_t pos = path.find_first_of(L"\\/", 1); pos != std::wstring::npos;
       pos = path.find_first_of(L"\\/", pos + 1)) {
    const std::wstring level = path.substr(0, pos);
    if (!level.empty()) ::CreateDirectoryW(level.c_str(), nullptr);
  }
}

std::optional<std::pair<std::uint64_t, std::uint64_t>> FileIdentity(const std::string& cp932Path) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!FileIdentity(cp932Path, info)) return std::nullopt;
  // The index halves join into one number: high 1 and low 2 give 0x100000002. Two paths name the
  // same file when both members of the pair match.
  return std::make_pair(static_cast<std::uint64_t>(info.dwVolumeSerialNumber),
                        (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow);
}

bool CanCreateFilesIn(const std::string& cp932Folder) {
  auto wide = WidePath(cp932Folder);
  if (!wide) return false;
  const std::wstring probe = *wide + L"\\.lirabell-probe-" + std::to_wstring(::GetCurrentProcessId()) + L".tmp";
  // Creating a file is the test itself. FILE_FLAG_DELETE_ON_CLOSE makes the system remove the
  // probe when the handle closes, so no separate delete is needed.
  HANDLE h = ::CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  ::CloseHandle(h);
  return true;
}

}  // namespace lirabell
