// The shell's file and folder pickers for the Windows dialogs, and the
// prompts of the main window and the settings dialog built on them. Chosen
// paths are taken into the program as code-page-932 paths of at most 259
// bytes; one that has no such form or is longer is refused with a message
// (app/external_path.h).
#pragma once

#include <windows.h>

#include <optional>
#include <string>

namespace lirabell {

// The open-file dialog with the default extension "mid", no initial file
// name and the given filter ("name|pattern|...", code page 932). Returns 1
// and writes the chosen path into `output`, or 0 when cancelled (or when the
// chosen path is refused).
int PromptOpenFile(HWND owner, std::string& output, const std::string& filter);

// The save-file dialog with "wav files|*.wav|" and the default extension
// "wav", asking before an existing file is overwritten. Returns 1 or 0 as
// PromptOpenFile.
int PromptSaveFile(HWND owner, std::string& output);

// The shell's folder browser titled `titleUtf8`, with `initialFolder` (code
// page 932, may be empty) selected when it opens. nullopt when cancelled;
// otherwise the chosen folder's file-system path in UTF-8, empty when the
// chosen item has none.
std::optional<std::string> ShowFolderBrowser(HWND owner, const std::string& titleUtf8,
                                             const std::string& initialFolder);

// The folder browser titled "リラベルフォルダー", starting at `initialFolder`.
// Returns 2 when cancelled, leaving `output` unchanged; otherwise 1. The
// chosen folder is written into `output` when it is accepted; a drive root
// ("C:\") is stored without its separator ("C:"). An item without a
// file-system path leaves `output` as it was.
int BrowseForFolder(HWND owner, const std::string& initialFolder, std::string& output);

// The folder browser's notification handler: when it has initialised,
// selects the folder given as `data` (a UTF-16 path), if any. Returns 0.
int CALLBACK BrowseCallback(HWND browser, UINT message, LPARAM lParam, LPARAM data);

}  // namespace lirabell
