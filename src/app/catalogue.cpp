#include "app/catalogue.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <utility>

#include "app/cli.h"
#include "app/command_errors.h"
#include "app/conversion_request.h"
#include "app/run_outputs.h"
#include "app/startup.h"
#include "platform/child_process.h"
#include "platform/files.h"
#include "platform/limits.h"
#include "platform/messages.h"
#include "platform/terminal.h"

namespace lirabell {
namespace {

using Clock = std::chrono::steady_clock;

// The 44-byte header in front of a written WAV file's samples.
constexpr std::uint64_t kWavHeaderBytes = 44;

void Error(const std::string& utf8) { CommandLineError(utf8); }

bool Planning(const Arguments& request) { return request.action == Action::CataloguePlan; }

// The last part of a path, as the user gave it.
std::string FileName(const std::string& path) {
  const std::string trimmed = WithoutTrailingSeparators(path);
  const auto separator = std::find_if(trimmed.rbegin(), trimmed.rend(), IsPathSeparator);
  return std::string(separator.base(), trimmed.end());
}

// The song's file name with its extension (from its last dot, when that is
// not its first character) replaced by `extension`.
std::string OutputName(const std::string& song, const std::string& extension) {
  std::string name = FileName(song);
  const std::size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  return name + extension;
}

// A root folder ("/", "C:\") ends in its separator already.
std::string JoinDisplay(const std::string& dir, const std::string& name) {
  return IsPathSeparator(dir.back()) ? dir + name : dir + "/" + name;
}

// The folder must exist and take new files; shows why not.
bool OutputFolderUsable(const std::string& dir) {
  if (BackslashInName(dir)) {
    Error(BackslashRefusal("output folder", dir) + " Nothing was converted.");
    return false;
  }
  auto path = PathFromUtf8(dir);
  if (!path) {
    Error("output folder \"" + dir + "\" cannot be written in Shift-JIS (code page 932); "
          "rename it or choose another folder.");
    return false;
  }
  if (!PathExists(*path)) {
    Error("the output folder \"" + dir + "\" does not exist; make it first. Nothing was converted.");
    return false;
  }
  if (!IsFolder(*path)) {
    Error("\"" + dir + "\" is not a folder; give --out-dir a folder. Nothing was converted.");
    return false;
  }
  if (!CanCreateFilesIn(*path)) {
    Error("no file can be made in the output folder \"" + dir + "\" (no write permission, or a read-only "
          "file system). Nothing was converted.");
    return false;
  }
  return true;
}

// The file a UTF-8 path from the command line names, when it names one this
// program can open (a "\\" in a name opens nothing: its song is refused).
std::optional<std::pair<std::uint64_t, std::uint64_t>> IdentityOf(const std::string& utf8) {
  if (BackslashInName(utf8)) return std::nullopt;
  auto cp932 = PathFromUtf8(utf8);
  return cp932 ? FileIdentity(*cp932) : std::nullopt;
}

struct Song {
  std::string arg;     // as given (UTF-8)
  std::string prefix;  // "<file name>: ", in front of its messages
  std::string output;  // UTF-8, DIR/<name>.wav (or the --format's extension) or .plan
  std::unique_ptr<ChildProcess> child;
  bool refused = false;  // not started: its output name is taken
  bool written = false;
  bool heard = false;  // the child has shown a message
  double seconds = 0;  // audio written
};

// The accompaniment of the catalogue's runs: asked for on the command line
// or chosen in the options file (read quietly here: each song's run shows
// what it has to say of it), and so the stems each run writes.
BandOptions BandOfRuns(const Arguments& request) {
  BandOptions band = request.band;
  RecordingSink quiet;
  const ScopedMessageSink scoped(&quiet);
  band.accompaniment = AccompanimentOn(band, ReadStoredSettings().options);
  return band;
}

// Looks at the songs before any starts: a song given again is dropped; one
// any of whose files (FilesOfConversion: the output and its stems) is refused is
// shown and marked refused. Every file of every song is planned here, so
// that no two songs write one file, whatever order they run in.
std::vector<Song> ChooseSongs(const Arguments& request) {
  std::vector<Song> chosen;
  std::map<std::string, std::size_t> byArgument;  // argument -> index into `chosen`
  std::map<std::pair<std::uint64_t, std::uint64_t>, std::size_t> byFile;
  std::vector<std::pair<std::string, std::size_t>> planned;  // a file some song writes (UTF-8), that song
  const std::string extension =
      Planning(request) ? ".plan" : std::string(".") + AudioFormatName(request.band.format.value_or(AudioFormat::kWav));
  const BandOptions band = Planning(request) ? BandOptions{} : BandOfRuns(request);
  // Every song given, by its file: no output may be written over one of
  // them, whichever comes first and whatever --overwrite says.
  std::map<std::pair<std::uint64_t, std::uint64_t>, std::string> listed;  // file -> argument
  for (const std::string& arg : request.songs) {
    if (auto identity = IdentityOf(arg)) listed.emplace(*identity, arg);
  }
  for (const std::string& arg : request.songs) {
    Song song;
    song.arg = arg;
    song.prefix = arg + ": ";
    song.output = JoinDisplay(request.outDir, OutputName(arg, extension));
    auto identity = IdentityOf(arg);
    auto sameArgument = byArgument.find(arg);
    auto sameFile = identity ? byFile.find(*identity) : byFile.end();
    if (sameArgument != byArgument.end() || sameFile != byFile.end()) {
      const std::size_t first = sameArgument != byArgument.end() ? sameArgument->second : sameFile->second;
      const std::string& before = chosen[first].arg;
      ShowUtf8Message(song.prefix + (before == arg ? "given twice" : "the same file as \"" + before + "\"") +
                      "; it is converted once.");
      continue;
    }
    byArgument.emplace(arg, chosen.size());
    if (identity) byFile.emplace(*identity, chosen.size());
    const std::vector<std::string> files = FilesOfConversion(band, song.output);
    for (const std::string& file : files) {
      const std::string what = file == song.output ? "its output" : "its stem";
      const auto cp932 = PathFromUtf8(file);
      auto outIdentity = IdentityOf(file);
      if (auto listedSong = outIdentity ? listed.find(*outIdentity) : listed.end(); listedSong != listed.end()) {
        ShowUtf8Message(song.prefix + "not converted: " + what + " \"" + file + "\" is \"" + listedSong->second +
                        "\", a song of this catalogue; it is not written over.");
        song.refused = true;
        break;
      }
      const auto taken = std::find_if(planned.begin(), planned.end(), [&](const auto& other) {
        const auto otherCp932 = PathFromUtf8(other.first);
        return other.first == file || (cp932 && otherCp932 && SameWriteDestination(*cp932, *otherCp932));
      });
      if (taken != planned.end()) {
        ShowUtf8Message(song.prefix + "not converted: " + what + " \"" + file + "\" is that of \"" +
                        chosen[taken->second].arg +
                        "\" already; rename one of the songs or convert them into different folders.");
        song.refused = true;
        break;
      }
      if (cp932 && IsSongFile(*cp932)) {
        ShowUtf8Message(song.prefix + "not converted: " + what + " \"" + file +
                        "\" is a song file (a Standard MIDI file); it is not written over, even with --overwrite.");
        song.refused = true;
        break;
      }
      if (!request.overwrite && cp932 && (PathExists(*cp932) || IsSymbolicLink(*cp932))) {
        ShowUtf8Message(song.prefix + "not converted: \"" + file +
                        "\" exists already; remove it, or give --overwrite to replace it.");
        song.refused = true;
        break;
      }
    }
    if (!song.refused)
      for (const std::string& file : files) planned.emplace_back(file, chosen.size());
    chosen.push_back(std::move(song));
  }
  return chosen;
}

std::string Duration(double seconds) {
  const long long s = static_cast<long long>(seconds + 0.5);
  if (s < 60) return std::to_string(s) + " s";
  if (s < 3600) return std::to_string(s / 60) + " min " + std::to_string(s % 60) + " s";
  return std::to_string(s / 3600) + " h " + std::to_string(s / 60 % 60) + " min";
}

// The progress line on a terminal's standard error: redrawn in place, cut to
// the terminal's width, and taken away before any message is shown.
class ProgressLine {
 public:
  explicit ProgressLine(bool on) : on_(on) {}
  ~ProgressLine() { Clear(); }

  void Show(std::size_t done, std::size_t total, const std::vector<std::string>& current, double elapsed) {
    if (!on_) return;
    std::string line = std::to_string(done) + "/" + std::to_string(total) + " songs done";
    if (done > 0 && done < total) {
      // The songs so far, their pace kept for the rest.
      const double left = elapsed / static_cast<double>(done) * static_cast<double>(total - done);
      line += left < 1 ? ", under a second left" : ", about " + Duration(left) + " left";
    }
    if (!current.empty()) {
      line += "; now ";
      for (std::size_t i = 0; i < current.size(); ++i) line += (i ? ", " : "") + current[i];
    }
    line = Cut(line, static_cast<std::size_t>(std::max(10, StandardErrorColumns() - 1)));
    const std::string text = "\r" + line + "\x1b[K";
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
    shown_ = true;
  }

  void Clear() {
    if (!shown_) return;
    std::fwrite("\r\x1b[K", 1, 4, stderr);
    std::fflush(stderr);
    shown_ = false;
  }

 private:
  // At most `columns` columns of UTF-8 text, a character beyond ASCII
  // counted as two (most of those in song names are wide).
  static std::string Cut(const std::string& text, std::size_t columns) {
    std::size_t used = 0;
    for (std::size_t i = 0; i < text.size();) {
      const auto c = static_cast<unsigned char>(text[i]);
      const std::size_t bytes = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
      const std::size_t width = c < 0x80 ? 1 : 2;
      if (used + width > columns) return text.substr(0, i);
      used += width;
      i += bytes;
    }
    return text;
  }

  bool on_;
  bool shown_ = false;
};

class CatalogueRun {
 public:
  CatalogueRun(const Arguments& request, const CatalogueSongRunner& runner, std::vector<Song> songs)
      : request_(request),
        runner_(runner),
        songs_(std::move(songs)),
        progress_(!request.quiet && StandardErrorIsTerminal()) {}

  void Run() {
    const std::size_t processors = static_cast<std::size_t>(UsableProcessorCount());
    const std::size_t jobs =
        std::min<std::size_t>(songs_.size(), request_.jobs > 0 ? static_cast<std::size_t>(request_.jobs) : processors);
    threadsPerSong_ = static_cast<int>(
        std::clamp<std::size_t>(processors / std::max<std::size_t>(1, jobs), 1, static_cast<std::size_t>(kMaxJobs)));
    std::size_t next = 0;
    std::vector<Song*> running;
    const Clock::time_point start = Clock::now();
    while (next < songs_.size() || !running.empty()) {
      while (running.size() < jobs && next < songs_.size()) {
        Song& song = songs_[next];
        if (song.refused) {
          ++next;
          Finish(song);
          continue;
        }
        // A child that cannot be started while others run (a limit on
        // processes, open files or memory) is tried again once one of them
        // has ended; with none running, the song fails.
        StartFailure why = StartFailure::kOther;
        if (StartChild(song, why)) {
          ++next;
          running.push_back(&song);
        } else if (!running.empty()) {
          break;
        } else {
          ++next;
          Show(song, "not converted: no process could be started for it: " + DescribeStartFailure(why) + ".");
          Finish(song);
        }
      }
      ShowProgress(running, start);
      std::vector<ChildProcess*> children;
      for (Song* song : running) children.push_back(song->child.get());
      ChildProcess::ReadOutput(children, 1000);
      for (auto it = running.begin(); it != running.end();) {
        Song& song = **it;
        ForwardMessages(song, false);
        if (song.child->Ended()) {
          Finish(song);
          it = running.erase(it);
        } else {
          ++it;
        }
      }
    }
    progress_.Clear();
  }

  const std::vector<Song>& songs() const { return songs_; }

 private:
  bool StartChild(Song& song, StartFailure& why) {
    // The single-song run (where a child is a run of the program: its
    // command line), its messages on standard error.
    Arguments single;
    single.messagesToStderr = true;
    single.natural = request_.natural;
    if (!Planning(request_)) single.band = request_.band;
    single.song = song.arg;
    if (Planning(request_)) {
      single.action = Action::Plan;
    } else {
      single.action = Action::Convert;
      single.output = song.output;
      single.quiet = true;
      single.jobs = threadsPerSong_;
    }
    const CatalogueSongRunner& runner = runner_;
    ChildTask task;
    task.body = [&runner, single] { return runner(single); };
    task.arguments = ToArguments(single);
    song.child = ChildProcess::Start(task, &why);
    return song.child != nullptr;
  }

  // The child's complete lines (all of them once it has ended), each with
  // the song's name in front.
  void ForwardMessages(Song& song, bool all) {
    std::string& text = song.child->Errors();
    std::size_t begin = 0;
    for (std::size_t end; (end = text.find('\n', begin)) != std::string::npos; begin = end + 1) {
      Show(song, text.substr(begin, end - begin));
    }
    text.erase(0, begin);
    if (all && !text.empty()) {
      Show(song, text);
      text.clear();
    }
  }

  void Show(Song& song, const std::string& line) {
    progress_.Clear();
    ShowUtf8Message(song.prefix + line);
    song.heard = true;
  }

  void Finish(Song& song) {
    ++done_;
    if (!song.child) return;
    ForwardMessages(song, true);
    const int status = song.child->Wait();
    if (status == 0 && Planning(request_)) {
      const std::string& plan = song.child->Output();
      auto path = PathFromUtf8(song.output);
      if (path && WriteFileReplacing(*path, reinterpret_cast<const std::uint8_t*>(plan.data()), plan.size())) {
        song.written = true;
      } else {
        Show(song, "the plan could not be written to \"" + song.output + "\".");
      }
    } else if (status == 0) {
      song.written = true;
      auto path = PathFromUtf8(song.output);
      auto size = path ? FileSize(*path) : std::nullopt;
      if (request_.band.format.value_or(AudioFormat::kWav) != AudioFormat::kWav) {
        // A compressed file: its length as the decoder reads it.
        if (auto seconds = path ? AudioFileSecondsOf(*path) : std::nullopt) song.seconds = *seconds;
      } else if (size && *size >= kWavHeaderBytes) {
        song.seconds = static_cast<double>(*size - kWavHeaderBytes) / static_cast<double>(kOutputByteRate);
      }
    } else if (status >= 128) {
      Show(song, "the conversion stopped (signal " + std::to_string(status - 128) + "); nothing was written.");
    } else if (!song.heard) {
      Show(song, "not written (exit status " + std::to_string(status) + ").");
    }
    song.child.reset();
  }

  void ShowProgress(const std::vector<Song*>& running, Clock::time_point start) {
    std::vector<std::string> current;
    for (const Song* song : running) current.push_back(FileName(song->arg));
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    progress_.Show(done_, songs_.size(), current, elapsed);
  }

  const Arguments& request_;
  const CatalogueSongRunner& runner_;
  std::vector<Song> songs_;
  ProgressLine progress_;
  std::size_t done_ = 0;
  int threadsPerSong_ = 1;
};

void PrintSummary(std::ostream& out, const Arguments& request, const std::vector<Song>& songs, double wallSeconds) {
  std::vector<std::string> failed;
  std::size_t written = 0;
  double audio = 0;
  for (const Song& song : songs) {
    if (song.written) {
      ++written;
      audio += song.seconds;
    } else {
      failed.push_back(song.arg);
    }
  }
  const std::size_t total = songs.size();
  char number[64];
  out << (Planning(request) ? "planned: " : "written: ") << written << " of " << total << " song(s), into "
      << request.outDir << "\n";
  out << "failed: " << failed.size();
  for (std::size_t i = 0; i < failed.size(); ++i) out << (i ? ", " : " (") << failed[i];
  out << (failed.empty() ? "\n" : ")\n");
  if (!Planning(request)) {
    std::snprintf(number, sizeof number, "%.2f", audio);
    out << "audio: " << number << " s\n";
  }
  std::snprintf(number, sizeof number, "%.2f", wallSeconds);
  out << "wall time: " << number << " s\n";
  out.flush();
}

}  // namespace

int RunCatalogueCommand(const Arguments& request, std::ostream& out, const CatalogueSongRunner& runner) {
  const Clock::time_point start = Clock::now();
  if (!OutputFolderUsable(request.outDir)) return kExitNotWritten;
  CatalogueRun run(request, runner, ChooseSongs(request));
  run.Run();
  const double wall = std::chrono::duration<double>(Clock::now() - start).count();
  if (!request.quiet) PrintSummary(out, request, run.songs(), wall);
  const bool allWritten = std::all_of(run.songs().begin(), run.songs().end(), [](const Song& s) { return s.written; });
  return allWritten ? kExitWritten : kExitNotWritten;
}

}  // namespace lirabell
