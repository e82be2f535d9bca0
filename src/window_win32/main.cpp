// lirabell-conv on Windows: the batch conversion and the options of the
// command line, or the window (window_win32/) when no song is given.
//
// The command-line text after the program's name is read as the window
// program reads it: its first two double-quoted strings are the song and the
// WAV file, and a non-empty second one converts at once. A command line with
// options ("--..."), or one whose paths are not quoted, is taken argument by
// argument as on Linux. Exit statuses are those of Linux.
#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "app/arguments.h"
#include "app/cli.h"
#include "app/startup.h"
#include "window_win32/window_main.h"
#include "platform/cp932.h"
#include "platform/messages.h"
#include "platform/signals.h"
#include "platform/wide_text_windows.h"

namespace lirabell {
namespace {

// The arguments as the system splits them, in UTF-8, without the program.
std::vector<std::string> SystemArguments() {
  std::vector<std::string> args;
  int count = 0;
  LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (wide == nullptr) return args;
  for (int i = 1; i < count; ++i) {
    auto utf8 = Utf8FromWide(wide[i]);
    args.push_back(utf8 ? *utf8 : std::string());
  }
  ::LocalFree(wide);
  return args;
}

// The command-line text after the program's name, in code page 932 (each
// character without a code-page-932 form as "?").
std::string CommandTail() {
  std::wstring text = ::GetCommandLineW();
  std::size_t i = 0;
  if (!text.empty() && text[0] == L'"') {
    const std::size_t close = text.find(L'"', 1);
    i = close == std::wstring::npos ? text.size() : close + 1;
  } else {
    while (i < text.size() && text[i] != L' ' && text[i] != L'\t') ++i;
  }
  const std::wstring tail = text.substr(i);
  if (auto cp932 = Cp932FromWide(tail)) return *cp932;
  auto utf8 = Utf8FromWide(tail);
  return utf8 ? Utf8ToCp932Lossy(*utf8) : std::string();
}

}  // namespace
}  // namespace lirabell

int main() {
  using namespace lirabell;
  // Reports and messages leave byte for byte as on Linux (UTF-8, "\n").
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  InstallSignalHandlers();

  std::vector<std::string> args = SystemArguments();
  bool options = false;
  for (const std::string& a : args) options = options || (IsOption(a) && !IsMessagesOption(a));
  if (!options) {
    std::string input, output;
    ParseCommandLine(CommandTail(), input, output);
    if (!output.empty()) {
      std::vector<std::string> batch;
      for (const std::string& a : args)
        if (IsMessagesOption(a)) batch.push_back(a);
      batch.push_back(Cp932ToUtf8Lossy(input));
      batch.push_back(Cp932ToUtf8Lossy(output));
      args = std::move(batch);
    }
  }

  CommandResult result = RunCommandLine(args, std::cout);
  std::cout.flush();
  if (result.kind == CommandKind::Run) return result.exitStatus;
  if (result.kind == CommandKind::WindowProgram) {
    ShowUtf8Message("lirabell-conv: PNG pictures are drawn on Linux only; write an .svg file instead.");
    return kExitUsage;
  }
  return RunWindow();
}
