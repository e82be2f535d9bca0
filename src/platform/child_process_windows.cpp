// Child processes on Windows: new runs of this program's own file (never one
// found on the PATH), with a command line quoted by QuoteWindowsArgument.
//
// - Each child's standard output and standard error are the write ends of two
//   anonymous pipes, handed down to it alone; its standard input is none.
// - Anonymous pipes cannot be waited on together, so each read end has a
//   thread of its own that reads until the pipe breaks (the child has ended)
//   and hands what it read over under one lock; ReadOutput waits on that.
// - The children belong to a job object that ends them when its last handle
//   closes, that is when this process ends, however it ends. A console
//   interrupt (Ctrl+C) reaches them by itself: they share the console.
// - A child still running when its object goes is ended with exit code
//   128 + SIGTERM, as on Linux.
#include <windows.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "platform/child_process.h"
#include "platform/wide_text_windows.h"

namespace lirabell {
namespace {

// A handle closed when the object goes.
class UniqueHandle {
 public:
  UniqueHandle() = default;
  explicit UniqueHandle(HANDLE h) : h_(h == INVALID_HANDLE_VALUE ? nullptr : h) {}
  ~UniqueHandle() { Reset(); }
  UniqueHandle(UniqueHandle&& other) noexcept : h_(std::exchange(other.h_, nullptr)) {}
  UniqueHandle& operator=(UniqueHandle&& other) noexcept {
    if (this != &other) {
      Reset();
      h_ = std::exchange(other.h_, nullptr);
    }
    return *this;
  }
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;

  HANDLE get() const { return h_; }
  explicit operator bool() const { return h_ != nullptr; }
  void Reset() {
    if (h_) ::CloseHandle(h_);
    h_ = nullptr;
  }

 private:
  HANDLE h_ = nullptr;
};

// The lock under which the reader threads hand over what they read, and the
// signal that they did.
std::mutex& OutputLock() {
  static std::mutex lock;
  return lock;
}
std::condition_variable& OutputArrived() {
  static std::condition_variable arrived;
  return arrived;
}

// The job that ends the children with this process; null when the system
// gave none (the children then outlive an ended parent).
HANDLE ChildrenJob() {
  static const UniqueHandle job = [] {
    UniqueHandle made(::CreateJobObjectW(nullptr, nullptr));
    if (!made) return made;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!::SetInformationJobObject(made.get(), JobObjectExtendedLimitInformation, &limits, sizeof limits))
      made.Reset();
    return made;
  }();
  return job.get();
}

// This program's file, in full (no length limit of its own).
std::optional<std::wstring> ProgramFile() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return std::nullopt;
    if (n < path.size()) {
      path.resize(n);
      return path;
    }
    if (path.size() >= 32768) return std::nullopt;
    path.resize(path.size() * 2);
  }
}

// An exit code as the status of the interface: 0-255 as it is; the codes of
// interrupts and exceptions as 128 + the signal the C runtime would name.
int StatusOf(DWORD code) {
  if (code <= 255) return static_cast<int>(code);
  switch (code) {
    case STATUS_CONTROL_C_EXIT:
      return 128 + SIGINT;
    case STATUS_ACCESS_VIOLATION:
    case STATUS_STACK_OVERFLOW:
    case STATUS_IN_PAGE_ERROR:
    case STATUS_ARRAY_BOUNDS_EXCEEDED:
      return 128 + SIGSEGV;
    case STATUS_ILLEGAL_INSTRUCTION:
    case STATUS_PRIVILEGED_INSTRUCTION:
      return 128 + SIGILL;
    case STATUS_FLOAT_DIVIDE_BY_ZERO:
    case STATUS_FLOAT_INVALID_OPERATION:
    case STATUS_FLOAT_OVERFLOW:
    case STATUS_INTEGER_DIVIDE_BY_ZERO:
      return 128 + SIGFPE;
    default:
      return 128 + SIGTERM;
  }
}

// An anonymous pipe whose write end the child inherits; the read end stays
// here.
bool MakePipe(UniqueHandle& readEnd, UniqueHandle& writeEnd) {
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE r = nullptr;
  HANDLE w = nullptr;
  if (!::CreatePipe(&r, &w, &inheritable, 0)) return false;
  readEnd = UniqueHandle(r);
  writeEnd = UniqueHandle(w);
  return ::SetHandleInformation(r, HANDLE_FLAG_INHERIT, 0) != 0;
}

}  // namespace

struct ChildProcess::System {
  // One of the child's two pipes, read by a thread of its own.
  struct Stream {
    UniqueHandle pipe;
    std::thread reader;
    std::string arrived;  // read, not yet handed to the child object (under OutputLock)
    bool broken = false;  // the pipe has ended (under OutputLock)
    bool noted = false;   // ReadOutput has seen it end

    void StartReading() {
      reader = std::thread([this] {
        std::string buffer(64 * 1024, '\0');
        for (;;) {
          DWORD n = 0;
          const bool ok = ::ReadFile(pipe.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &n, nullptr);
          std::lock_guard<std::mutex> hold(OutputLock());
          if (!ok) {
            broken = true;  // the child has closed its end (ERROR_BROKEN_PIPE)
          } else {
            arrived.append(buffer.data(), n);
          }
          OutputArrived().notify_all();
          if (!ok) return;
        }
      });
    }

    // Moves what arrived into `to`; true when there was something to take.
    bool Take(std::string& to) {
      bool news = !arrived.empty();
      to += arrived;
      arrived.clear();
      if (broken && !noted) {
        noted = true;
        news = true;
      }
      return news;
    }
    bool HasNews() const { return !arrived.empty() || (broken && !noted); }
  };

  UniqueHandle process;
  Stream out;
  Stream err;
  bool waited = false;
  int status = 0;

  ~System() {
    // The readers end when the child's ends of the pipes close, which they
    // have by now (the child was waited for).
    if (out.reader.joinable()) out.reader.join();
    if (err.reader.joinable()) err.reader.join();
  }
};

ChildProcess::ChildProcess(std::unique_ptr<System> system) : system_(std::move(system)) {}

std::unique_ptr<ChildProcess> ChildProcess::Start(const ChildTask& task, StartFailure* why) {
  // No cause is told apart here: a failure is reported as kOther.
  if (why) *why = StartFailure::kOther;
  const auto program = ProgramFile();
  if (!program) return nullptr;
  // The program's own name needs quotes only (it cannot hold one).
  std::wstring commandLine = L"\"" + *program + L"\"";
  for (const std::string& argument : task.arguments) {
    auto wide = WideFromUtf8(QuoteWindowsArgument(argument));
    if (!wide) return nullptr;
    commandLine += L" " + *wide;
  }

  auto system = std::make_unique<System>();
  UniqueHandle outWrite;
  UniqueHandle errWrite;
  if (!MakePipe(system->out.pipe, outWrite) || !MakePipe(system->err.pipe, errWrite)) return nullptr;

  // Only these two handles are inherited, also when another thread makes
  // inheritable handles meanwhile.
  std::array<HANDLE, 2> inherited{outWrite.get(), errWrite.get()};
  SIZE_T attributeBytes = 0;
  ::InitializeProcThreadAttributeList(nullptr, 1, 0, &attributeBytes);
  std::vector<unsigned char> attributeMemory(attributeBytes);
  auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributeMemory.data());
  if (!::InitializeProcThreadAttributeList(attributes, 1, 0, &attributeBytes)) return nullptr;
  struct AttributeListGuard {
    LPPROC_THREAD_ATTRIBUTE_LIST list;
    ~AttributeListGuard() { ::DeleteProcThreadAttributeList(list); }
  } attributeGuard{attributes};
  if (!::UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited.data(),
                                   sizeof(HANDLE) * inherited.size(), nullptr, nullptr))
    return nullptr;

  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = nullptr;
  startup.StartupInfo.hStdOutput = outWrite.get();
  startup.StartupInfo.hStdError = errWrite.get();
  startup.lpAttributeList = attributes;

  PROCESS_INFORMATION made{};
  std::vector<wchar_t> writableCommandLine(commandLine.begin(), commandLine.end());
  writableCommandLine.push_back(L'\0');
  if (!::CreateProcessW(program->c_str(), writableCommandLine.data(), nullptr, nullptr, TRUE,
                        CREATE_SUSPENDED | EXTENDED_STARTUPINFO_PRESENT, nullptr, nullptr, &startup.StartupInfo,
                        &made))
    return nullptr;
  system->process = UniqueHandle(made.hProcess);
  const UniqueHandle thread(made.hThread);
  // In the job before it runs a single instruction, so that no child of its
  // own could escape it.
  if (HANDLE job = ChildrenJob()) ::AssignProcessToJobObject(job, made.hProcess);
  ::ResumeThread(made.hThread);
  // Only the child holds the write ends now: its end breaks the pipes.
  outWrite.Reset();
  errWrite.Reset();
  try {
    system->out.StartReading();
    system->err.StartReading();
  } catch (const std::system_error&) {
    // No thread to read it: the child goes, which ends a reader that started.
    ::TerminateProcess(system->process.get(), 128 + SIGTERM);
    ::WaitForSingleObject(system->process.get(), INFINITE);
    return nullptr;
  }
  return std::unique_ptr<ChildProcess>(new ChildProcess(std::move(system)));
}

ChildProcess::~ChildProcess() {
  if (!system_->waited) {
    ::TerminateProcess(system_->process.get(), 128 + SIGTERM);
    Wait();
  }
}

bool ChildProcess::Ended() const {
  std::lock_guard<std::mutex> hold(OutputLock());
  return system_->out.noted && system_->err.noted;
}

void ChildProcess::ReadOutput(const std::vector<ChildProcess*>& children, int timeoutMs) {
  std::unique_lock<std::mutex> hold(OutputLock());
  const bool anyOpen = std::any_of(children.begin(), children.end(), [](const ChildProcess* child) {
    return !child->system_->out.noted || !child->system_->err.noted;
  });
  if (!anyOpen) return;
  const auto anyNews = [&children] {
    return std::any_of(children.begin(), children.end(), [](const ChildProcess* child) {
      return child->system_->out.HasNews() || child->system_->err.HasNews();
    });
  };
  OutputArrived().wait_for(hold, std::chrono::milliseconds(std::max(0, timeoutMs)), anyNews);
  for (ChildProcess* child : children) {
    child->system_->out.Take(child->output_);
    child->system_->err.Take(child->errors_);
  }
}

int ChildProcess::Wait() {
  System& s = *system_;
  if (s.waited) return s.status;
  DWORD code = 0;
  if (::WaitForSingleObject(s.process.get(), INFINITE) == WAIT_OBJECT_0 && ::GetExitCodeProcess(s.process.get(), &code))
    s.status = StatusOf(code);
  else
    s.status = 128;
  s.waited = true;
  return s.status;
}

int UsableProcessorCount() {
  DWORD_PTR processMask = 0;
  DWORD_PTR systemMask = 0;
  if (::GetProcessAffinityMask(::GetCurrentProcess(), &processMask, &systemMask) && processMask != 0) {
    int n = 0;
    for (DWORD_PTR bits = processMask; bits != 0; bits &= bits - 1) ++n;
    return n;
  }
  return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

}  // namespace lirabell
