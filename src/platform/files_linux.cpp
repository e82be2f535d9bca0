// Paths, folders and files on Linux: UTF-8 paths with "/" separators.
#include "platform/files.h"

#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "platform/cp932.h"
#include "platform/signals.h"

namespace lirabell {
namespace {

// How long a FIFO given to read is waited for a writer, when none has it open.
constexpr int kFifoWriterWaitMs = 1000;

// RAII for a file descriptor.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  bool ok() const { return fd_ >= 0; }
  // Closes now and reports whether the close succeeded.
  bool Close() {
    int fd = fd_;
    fd_ = -1;
    return fd < 0 || ::close(fd) == 0;
  }

 private:
  int fd_;
};

// Which files an open accepts.
enum class Accept {
  kRegularFiles,  // opened without waiting; anything but a regular file is refused
  kStreams,       // also pipes and devices (may wait for a writer); not folders
};

// Both kinds are opened without waiting: the open of a FIFO nobody writes to
// would wait for a writer forever (ReadOpened waits a while, then gives up).
int OpenForReading(const std::string& cp932Path, Accept accept = Accept::kRegularFiles) {
  auto native = NativePath(cp932Path);
  if (!native || native->empty()) return -1;
  const int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK;
  int fd = ::open(native->c_str(), flags);
  if (fd < 0) return -1;
  struct stat st;
  const bool usable = ::fstat(fd, &st) == 0 &&
                      (accept == Accept::kRegularFiles ? S_ISREG(st.st_mode) : !S_ISDIR(st.st_mode));
  if (!usable) {
    ::close(fd);
    return -1;
  }
  return fd;
}

std::optional<std::vector<std::uint8_t>> ReadOpened(int descriptor, std::size_t limit) {
  Fd fd(descriptor);
  if (!fd.ok()) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  // Size the buffer by the file where possible, never beyond the limit.
  struct stat st {};
  std::size_t want = limit;
  if (::fstat(fd.get(), &st) != 0) st.st_mode = 0;
  if (S_ISREG(st.st_mode) &&
      static_cast<std::uint64_t>(st.st_size) < static_cast<std::uint64_t>(limit))
    want = static_cast<std::size_t>(st.st_size);
  bytes.resize(want);
  // The descriptor does not wait. A pipe or device with nothing to read yet
  // is waited for; a FIFO that no writer has opened reads as its end, and is
  // given kFifoWriterWaitMs for one to come before it counts as empty.
  bool writerSeen = !S_ISFIFO(st.st_mode);
  std::size_t got = 0;
  while (got < bytes.size()) {
    ssize_t n = ::read(fd.get(), bytes.data() + got, bytes.size() - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno != EAGAIN) break;
      writerSeen = true;
      pollfd ready{fd.get(), POLLIN, 0};
      if (::poll(&ready, 1, -1) < 0 && errno != EINTR) break;
      continue;
    }
    if (n == 0) {
      if (writerSeen) break;
      pollfd ready{fd.get(), POLLIN, 0};
      const int r = ::poll(&ready, 1, kFifoWriterWaitMs);
      if (r <= 0 || (ready.revents & POLLIN) == 0) break;  // no writer came, or it left without a word
      writerSeen = true;
      continue;
    }
    writerSeen = true;
    got += static_cast<std::size_t>(n);
  }
  bytes.resize(got);
  return bytes;
}

// The path a write to `native` lands on: symbolic links followed (also a
// dangling one, whose target is then made). Gives up after 40 links, as the
// system does.
std::string ResolveLinks(std::string native) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (::lstat(native.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return native;
    std::vector<char> target(static_cast<std::size_t>(PATH_MAX) + 1);
    const ssize_t n = ::readlink(native.c_str(), target.data(), target.size() - 1);
    if (n <= 0) return native;
    std::string link(target.data(), static_cast<std::size_t>(n));
    if (link[0] != '/') {
      const std::size_t slash = native.rfind('/');
      link = (slash == std::string::npos ? std::string() : native.substr(0, slash + 1)) + link;
    }
    native = link;
  }
  return native;
}

OutputTarget Inspect(const std::string& native) {
  struct stat st;
  if (::stat(native.c_str(), &st) != 0) return errno == ENOENT ? OutputTarget::kNew : OutputTarget::kUnreachable;
  if (!S_ISREG(st.st_mode)) return OutputTarget::kNotAFile;
  // Root may write anything; a file without any write bit still counts as
  // read-only then.
  if (::access(native.c_str(), W_OK) != 0 || (st.st_mode & 0222) == 0) return OutputTarget::kReadOnly;
  return OutputTarget::kRegularFile;
}

bool WriteAllAt(int fd, std::uint64_t offset, const std::uint8_t* bytes, std::size_t count) {
  while (count > 0) {
    if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) return false;
    ssize_t n = ::pwrite(fd, bytes, count, static_cast<off_t>(offset));
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return false;  // no progress: give up rather than spin
    bytes += n;
    offset += static_cast<std::uint64_t>(n);
    count -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

std::optional<std::string> NativePath(const std::string& cp932Path) {
  auto utf8 = Cp932ToUtf8(cp932Path);
  if (!utf8) return std::nullopt;
  for (char& c : *utf8)
    if (c == '\\') c = '/';
  return utf8;
}

std::string JoinPath(const std::string& dir, const std::string& name) { return dir + "\\" + name; }

bool IsPathSeparator(char c) { return c == '/'; }

std::string WithoutTrailingSeparators(std::string utf8Path) {
  while (utf8Path.size() > 1 && utf8Path.back() == '/') utf8Path.pop_back();
  return utf8Path;
}

std::string GetAppDataFolder() {
  std::string base;
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg && *xdg) {
    base = xdg;
  } else {
    // $HOME, else the account's home from the password database; without
    // either there is no folder (never "/.config" at the root).
    std::string home;
    if (const char* env = std::getenv("HOME"); env && *env) {
      home = env;
    } else if (const struct passwd* account = ::getpwuid(::getuid()); account && account->pw_dir) {
      home = account->pw_dir;
    }
    if (home.empty() || home == "/") return {};
    base = home + "/.config";
  }
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  auto cp932 = Utf8ToCp932(base);
  return cp932 ? *cp932 : std::string();
}

std::string GetProgramFilesFolder() {
  std::string dir = LIRABELL_DATA_DIR;
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  auto cp932 = Utf8ToCp932(dir);
  return cp932 ? *cp932 : std::string();
}

std::string AbsoluteUtf8Path(const std::string& utf8Path) {
  std::string cwd;
  if (utf8Path.empty() || utf8Path[0] == '/' || !GetWorkingDirectory(cwd)) return utf8Path;
  auto native = NativePath(cwd);
  return native ? *native + "/" + utf8Path : utf8Path;
}

std::string DescribeAppDataPath(const std::string& below) {
  return "$XDG_CONFIG_HOME/" + below + " (or ~/.config/...)";
}

bool GetWorkingDirectory(std::string& out) {
  std::vector<char> buf(PATH_MAX + 1);
  if (!::getcwd(buf.data(), buf.size())) return false;
  auto cp932 = Utf8ToCp932(buf.data());
  if (!cp932) return false;
  out = *cp932;
  return true;
}

bool PathExists(const std::string& cp932Path) {
  auto native = NativePath(cp932Path);
  struct stat st;
  return native && !native->empty() && ::stat(native->c_str(), &st) == 0;
}

bool IsFolder(const std::string& cp932Path) {
  auto native = NativePath(cp932Path);
  struct stat st;
  return native && !native->empty() && ::stat(native->c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool CanOpenForReading(const std::string& cp932Path) {
  Fd fd(OpenForReading(cp932Path));
  return fd.ok();
}

std::optional<std::vector<std::uint8_t>> ReadFileBytes(const std::string& cp932Path, std::size_t limit) {
  return ReadOpened(OpenForReading(cp932Path), limit);
}

std::optional<std::vector<std::uint8_t>> ReadFileOrStreamBytes(const std::string& cp932Path, std::size_t limit) {
  return ReadOpened(OpenForReading(cp932Path, Accept::kStreams), limit);
}

std::optional<std::uint64_t> FileSize(const std::string& cp932Path) {
  Fd fd(OpenForReading(cp932Path));
  if (!fd.ok()) return std::nullopt;
  struct stat st;
  if (::fstat(fd.get(), &st) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(st.st_size);
}

OutputTarget InspectOutputTarget(const std::string& cp932Path) {
  auto native = NativePath(cp932Path);
  if (!native || native->empty()) return OutputTarget::kUnreachable;
  return Inspect(ResolveLinks(*native));
}

FileKind KindOfFile(const std::string& cp932Path) {
  auto native = NativePath(cp932Path);
  struct stat st;
  if (!native || native->empty() || ::stat(native->c_str(), &st) != 0) return FileKind::kMissing;
  if (S_ISREG(st.st_mode)) return FileKind::kRegular;
  if (S_ISDIR(st.st_mode)) return FileKind::kFolder;
  if (S_ISFIFO(st.st_mode)) return FileKind::kFifo;
  if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return FileKind::kDevice;
  if (S_ISSOCK(st.st_mode)) return FileKind::kSocket;
  return FileKind::kOther;
}

bool IsSymbolicLink(const std::string& cp932Path) {
  auto native = NativePath(cp932Path);
  struct stat st;
  return native && !native->empty() && ::lstat(native->c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool IsSameFile(const std::string& cp932PathA, const std::string& cp932PathB) {
  auto a = NativePath(cp932PathA);
  auto b = NativePath(cp932PathB);
  struct stat sa, sb;
  return a && b && !a->empty() && !b->empty() && ::stat(a->c_str(), &sa) == 0 && ::stat(b->c_str(), &sb) == 0 &&
         sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool SameWriteDestination(const std::string& cp932PathA, const std::string& cp932PathB) {
  if (IsSameFile(cp932PathA, cp932PathB)) return true;
  auto a = NativePath(cp932PathA);
  auto b = NativePath(cp932PathB);
  return a && b && !a->empty() && ResolveLinks(*a) == ResolveLinks(*b);
}

struct StagedFile::Parts {
  std::string temporary;  // native paths
  std::string target;
  ScopedTemporaryFile named;  // an interrupting signal removes the temporary file
  explicit Parts(std::string temp, std::string to)
      : temporary(std::move(temp)), target(std::move(to)), named(temporary) {}
};

StagedFile::StagedFile(std::unique_ptr<Parts> parts) : parts_(std::move(parts)) {}
StagedFile::StagedFile(StagedFile&&) noexcept = default;
StagedFile& StagedFile::operator=(StagedFile&& other) noexcept {
  if (this != &other) {
    if (parts_) ::unlink(parts_->temporary.c_str());
    parts_ = std::move(other.parts_);
  }
  return *this;
}
StagedFile::~StagedFile() {
  if (parts_) ::unlink(parts_->temporary.c_str());
}

bool StagedFile::Place() {
  if (!parts_) return false;
  // The complete file takes the name in one step: a reader sees the old
  // file or the new one, never a part.
  const bool ok = ::rename(parts_->temporary.c_str(), parts_->target.c_str()) == 0;
  if (!ok) ::unlink(parts_->temporary.c_str());
  parts_.reset();
  return ok;
}

std::optional<StagedFile> StageFileWithPlaced(const std::string& cp932Path,
                                              const std::function<bool(const PlacedPieceWriter&)>& produce) {
  auto native = NativePath(cp932Path);
  if (!native || native->empty() || native->back() == '/') return std::nullopt;
  const std::string target = ResolveLinks(*native);
  const OutputTarget kind = Inspect(target);
  if (kind != OutputTarget::kNew && kind != OutputTarget::kRegularFile) return std::nullopt;

  // The new file keeps the old one's permission bits; a new file gets the
  // mode a created file would get.
  mode_t mode = 0;
  struct stat st;
  if (kind == OutputTarget::kRegularFile && ::stat(target.c_str(), &st) == 0) {
    mode = st.st_mode & 07777;
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }

  // The temporary file sits beside the target under a name of fixed length,
  // so any name the target may have leaves room for it.
  const std::size_t slash = target.rfind('/');
  std::string temp = (slash == std::string::npos ? std::string() : target.substr(0, slash + 1)) + ".lirabell-XXXXXX";
  Fd fd(::mkstemp(temp.data()));
  if (!fd.ok()) return std::nullopt;
  // From here the staged file owns the temporary file: it goes with it.
  StagedFile staged(std::make_unique<StagedFile::Parts>(temp, target));
  ::fchmod(fd.get(), mode);
  const bool ok = produce([&fd](std::uint64_t offset, const std::uint8_t* bytes, std::size_t count) {
    return WriteAllAt(fd.get(), offset, bytes, count);
  });
  if (!fd.Close() || !ok) return std::nullopt;
  return staged;
}

bool CreateOneFolder(const std::string& cp932Path) {
  auto native = NativePath(cp932Path);
  return native && !native->empty() && ::mkdir(native->c_str(), 0777) == 0;
}

void CreateFolderTree(const std::string& cp932Path) {
  auto native = NativePath(cp932Path);
  if (!native || native->empty()) return;
  std::string path = *native;
  if (path.back() != '/') path += '/';
  // Create every level after the root, ignoring the failures (a level that
  // exists already is one).
  for (std::size_t pos = path.find('/', 1); pos != std::string::npos; pos = path.find('/', pos + 1)) {
    std::string level = path.substr(0, pos);
    if (!level.empty()) ::mkdir(level.c_str(), 0777);
  }
}

std::optional<std::pair<std::uint64_t, std::uint64_t>> FileIdentity(const std::string& cp932Path) {
  auto native = NativePath(cp932Path);
  struct stat st;
  if (!native || native->empty() || ::stat(native->c_str(), &st) != 0) return std::nullopt;
  return std::make_pair(static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino));
}

bool CanCreateFilesIn(const std::string& cp932Folder) {
  auto native = NativePath(cp932Folder);
  if (!native || native->empty()) return false;
  std::string probe = *native + "/.lirabell-XXXXXX";
  Fd fd(::mkstemp(probe.data()));
  if (!fd.ok()) return false;
  ::unlink(probe.c_str());
  return true;
}

}  // namespace lirabell
