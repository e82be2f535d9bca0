// Paths, folders and files (files_linux.cpp, files_windows.cpp).
//
// Every path inside the program is code-page-932 bytes whose parts are joined
// with "\". NativePath() turns such a path into the UTF-8 path the system
// takes, just before a file or folder is opened, created or searched (on
// Windows the file calls then take it as UTF-16); nothing else in the program
// calls the file system directly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace lirabell {

// Code page 932 -> UTF-8, then on Linux every "\" -> "/" (Windows keeps
// them). The conversion comes first: a 0x5C byte can be the second byte of a
// double-byte character. nullopt when the path has no UTF-8 form (such a path
// opens nothing).
std::optional<std::string> NativePath(const std::string& cp932Path);

// A UTF-8 path from outside (command line, file dialogs) as an internal path;
// nullopt when it has no code-page-932 form.
std::optional<std::string> PathFromUtf8(const std::string& utf8Path);

// True when a UTF-8 path from outside holds a "\" that is no separator of
// this system (Linux): inside the program "\" joins folders, so such a name
// would be looked up somewhere else. Those paths are refused, not used.
bool BackslashInName(const std::string& utf8Path);

// dir + "\" + name. On Windows no separator is added after a folder of
// exactly 3 bytes (a drive root such as "C:\"); on Linux the rule never
// applies, so the separator is always added.
std::string JoinPath(const std::string& dir, const std::string& name);

// Whether `c` separates the parts of a path the user gives (UTF-8): "/" on
// Linux; "/" and "\" on Windows.
bool IsPathSeparator(char c);

// A path the user gave (UTF-8) without separators at its end, except that a
// root ("/"; on Windows also "\" and a drive root such as "C:\") stays whole.
std::string WithoutTrailingSeparators(std::string utf8Path);

// The user's application-data folder, code page 932, no trailing separator.
// Linux: $XDG_CONFIG_HOME, or $HOME/.config when it is unset or empty (the
// home folder from the password database when HOME is unset too). Windows:
// the shell's application-data folder. Empty when there is no such folder.
std::string GetAppDataFolder();

// Windows: the shell's Program Files folder. Linux: the program's data
// folder fixed at build time, which stands in for it.
std::string GetProgramFilesFolder();

// The default voice-library folder: Program Files + "\steinberg\VSTplugins\LIRABELL".
std::string DefaultVoiceLibraryFolder();

// A UTF-8 path from outside made absolute: a relative one is taken from the
// working directory (an empty one, or one when the working directory cannot
// be had, comes back as it is).
std::string AbsoluteUtf8Path(const std::string& utf8Path);

// Where the settings file lives, for the usage text: the application-data
// folder as the user would write it, then `below` (joined with "/").
std::string DescribeAppDataPath(const std::string& below);

// The process's working directory in code page 932; false when it cannot be
// had (or has no code-page-932 form).
bool GetWorkingDirectory(std::string& out);

// True when a file or folder of that name exists.
bool PathExists(const std::string& cp932Path);

// True when the path names a folder.
bool IsFolder(const std::string& cp932Path);

// True when the file can be opened for reading (it is closed again).
bool CanOpenForReading(const std::string& cp932Path);

// Reads at most `limit` bytes of a regular file. nullopt when the file
// cannot be opened or is not a regular file: the files the program opens on
// its own (lists, settings, samples) are opened without waiting, so a FIFO or
// a device in their place never blocks the program.
std::optional<std::vector<std::uint8_t>> ReadFileBytes(const std::string& cp932Path, std::size_t limit);

// Reads at most `limit` bytes of a file the user named, which may also be a
// pipe or a device (a song given as <(cat song.mid)); only a folder counts as
// a file that cannot be opened.
std::optional<std::vector<std::uint8_t>> ReadFileOrStreamBytes(const std::string& cp932Path, std::size_t limit);

// The size of a regular file in bytes, or nullopt when it cannot be opened
// or is no regular file.
std::optional<std::uint64_t> FileSize(const std::string& cp932Path);

// What an output path is before anything is written to it.
enum class OutputTarget {
  kNew,          // nothing there yet (a dangling link counts: its target is made)
  kRegularFile,  // an existing regular file that may be replaced
  kReadOnly,     // an existing regular file without write permission
  kNotAFile,     // a folder, device, FIFO or socket
  kUnreachable,  // the path cannot be converted or looked at
};
// Looks at the output path, following symbolic links.
OutputTarget InspectOutputTarget(const std::string& cp932Path);

// What stands at a path, symbolic links followed.
enum class FileKind {
  kMissing,  // nothing (also a dangling link), or the path cannot be looked at
  kRegular,
  kFolder,
  kFifo,
  kDevice,
  kSocket,
  kOther,
};
FileKind KindOfFile(const std::string& cp932Path);

// True when the path itself is a symbolic link (on Windows: any reparse
// point, such as a symbolic link or a junction).
bool IsSymbolicLink(const std::string& cp932Path);

// True when both paths name the same existing file (same device and inode,
// links followed).
bool IsSameFile(const std::string& cp932PathA, const std::string& cp932PathB);

// True when a write to either path would land on the same file: both name
// one existing file (IsSameFile), or their links, followed as a write
// follows them (a dangling one to where its target would be made), end at
// the same name.
bool SameWriteDestination(const std::string& cp932PathA, const std::string& cp932PathB);

// The device and inode of an existing file (links followed), which two paths
// share when they name the same file; nullopt when it cannot be looked at.
std::optional<std::pair<std::uint64_t, std::uint64_t>> FileIdentity(const std::string& cp932Path);

// True when a file can be made in the folder: one is made and removed again,
// so a read-only file system and missing rights count as well as the mode.
bool CanCreateFilesIn(const std::string& cp932Folder);

// Writes the bytes as the file's new content. The bytes go to a temporary
// file beside it, which then replaces the file, so an existing file is only
// ever replaced by a complete new one. A symbolic link is followed: the link
// stays and its target gets the new content. The new file keeps the old
// one's permission bits. A target that is not a regular file, or is
// read-only, is not replaced. On any failure nothing is left behind and false
// is returned. While the temporary file exists, an interrupting signal
// removes it (see signals.h).
bool WriteFileReplacing(const std::string& cp932Path, const std::uint8_t* bytes, std::size_t count);
// The same for a file made of a head and a body, written one after the other
// (so that a large body needs no second copy in memory).
bool WriteFileReplacing(const std::string& cp932Path, const std::uint8_t* head, std::size_t headCount,
                        const std::uint8_t* body, std::size_t bodyCount);
// The same for a file whose bytes are made while it is written: `produce`
// hands them, piece after piece, to the writer it is given (which returns
// false when a piece could not be written) and returns false to give up.
using PieceWriter = std::function<bool(const std::uint8_t* bytes, std::size_t count)>;
bool WriteFileReplacingWith(const std::string& cp932Path, const std::function<bool(const PieceWriter&)>& produce);
// The same for pieces that are made in any order, by several threads at
// once: the writer puts `count` bytes at byte `offset` of the file, and may
// be called from any thread until `produce` returns (which must not be
// before every call has returned). The file is as long as the furthest
// piece; the pieces are meant to leave no gap.
using PlacedPieceWriter = std::function<bool(std::uint64_t offset, const std::uint8_t* bytes, std::size_t count)>;
bool WriteFileReplacingWithPlaced(const std::string& cp932Path,
                                  const std::function<bool(const PlacedPieceWriter&)>& produce);

// A file written in full under a temporary name beside its target (links
// followed, as WriteFileReplacing does; the target's permission bits kept)
// that does not have its name yet. Place() gives it the name in one step; a
// staged file let go unplaced is removed, and so is one whose process an
// interrupting signal ends (signals.h), so the target is as it was.
class StagedFile {
 public:
  struct Parts;  // the temporary file and its target, as the system names them
  explicit StagedFile(std::unique_ptr<Parts> parts);
  ~StagedFile();
  StagedFile(StagedFile&&) noexcept;
  StagedFile& operator=(StagedFile&&) noexcept;

  // Moves the file into its place; false when it could not (the temporary
  // file is removed then, and the target is as it was).
  bool Place();

 private:
  std::unique_ptr<Parts> parts_;
};

// Writes a file under a temporary name as WriteFileReplacingWithPlaced
// writes it, and leaves it there; nullopt, with nothing left behind, when a
// target that is no regular file, or read-only, or any write, fails.
std::optional<StagedFile> StageFileWithPlaced(const std::string& cp932Path,
                                              const std::function<bool(const PlacedPieceWriter&)>& produce);
std::optional<StagedFile> StageFile(const std::string& cp932Path, const std::uint8_t* bytes, std::size_t count);

// The files of one run written together: each is staged as it is made, and
// none takes its name before every one is complete, so a failure half-way
// (a full disk, a folder in a file's place) or an interrupting signal leaves
// every old file as it was.
class FilesWrittenTogether {
 public:
  // Writes one file under its temporary name; false, with nothing left of
  // it, when it could not.
  bool Add(const std::string& cp932Path, const std::uint8_t* bytes, std::size_t count);

  // Gives every file its name, in the order they were added, with the
  // interrupting signals held back meanwhile (one that came while the files
  // were being made takes its course first, and no file is moved). False
  // when one could not be moved: the files after it are removed unplaced,
  // so the last one added (a run's main file) is placed only when all the
  // others were.
  bool Commit();

 private:
  std::vector<StagedFile> staged_;
};

// Creates one folder; false when it exists already or cannot be made.
bool CreateOneFolder(const std::string& cp932Path);

// Creates the folder and every missing parent; failures are ignored level by
// level, as on Windows.
void CreateFolderTree(const std::string& cp932Path);

}  // namespace lirabell
