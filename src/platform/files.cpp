#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "platform/cp932.h"

namespace lirabell {
namespace {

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

int OpenForReading(const std::string& cp932Path) {
  auto native = NativePath(cp932Path);
  if (!native || native->empty()) return -1;
  int fd = ::open(native->c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st;
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

bool WriteAll(int fd, const std::uint8_t* bytes, std::size_t count) {
  while (count > 0) {
    ssize_t n = ::write(fd, bytes, count);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes += n;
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

std::optional<std::string> PathFromUtf8(const std::string& utf8Path) { return Utf8ToCp932(utf8Path); }

std::string JoinPath(const std::string& dir, const std::string& name) { return dir + "\\" + name; }

std::string GetAppDataFolder() {
  std::string base;
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg && *xdg) {
    base = xdg;
  } else {
    const char* home = std::getenv("HOME");
    base = std::string(home ? home : "") + "/.config";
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

std::string DefaultVoiceLibraryFolder() {
  return GetProgramFilesFolder() + "\\steinberg\\VSTplugins\\LIRABELL";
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
  Fd fd(OpenForReading(cp932Path));
  if (!fd.ok()) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  // Size the buffer by the file where possible, never beyond the limit.
  struct stat st;
  std::size_t want = limit;
  if (::fstat(fd.get(), &st) == 0 && S_ISREG(st.st_mode) &&
      static_cast<std::uint64_t>(st.st_size) < static_cast<std::uint64_t>(limit))
    want = static_cast<std::size_t>(st.st_size);
  bytes.resize(want);
  std::size_t got = 0;
  while (got < bytes.size()) {
    ssize_t n = ::read(fd.get(), bytes.data() + got, bytes.size() - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  bytes.resize(got);
  return bytes;
}

std::optional<std::uint64_t> FileSize(const std::string& cp932Path) {
  Fd fd(OpenForReading(cp932Path));
  if (!fd.ok()) return std::nullopt;
  struct stat st;
  if (::fstat(fd.get(), &st) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(st.st_size);
}

bool WriteFileReplacing(const std::string& cp932Path, const std::uint8_t* bytes, std::size_t count) {
  return WriteFileReplacing(cp932Path, bytes, count, nullptr, 0);
}

bool WriteFileReplacing(const std::string& cp932Path, const std::uint8_t* head, std::size_t headCount,
                        const std::uint8_t* body, std::size_t bodyCount) {
  auto native = NativePath(cp932Path);
  if (!native || native->empty() || native->back() == '/') return false;
  struct stat st;
  if (::stat(native->c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return false;
  std::string temp = *native + ".tmp-XXXXXX";
  Fd fd(::mkstemp(temp.data()));
  if (!fd.ok()) return false;
  // mkstemp makes the file private; give it the mode a new file would get.
  mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd.get(), 0666 & ~mask);
  bool ok = WriteAll(fd.get(), head, headCount) && WriteAll(fd.get(), body, bodyCount);
  ok = fd.Close() && ok;
  // The complete file takes the name in one step: a reader sees the old
  // file or the new one, never a part.
  if (ok) ok = ::rename(temp.c_str(), native->c_str()) == 0;
  if (!ok) ::unlink(temp.c_str());
  return ok;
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

}  // namespace lirabell
