// Texts between the program (code page 932, UTF-8 in the sources) and the
// wide-character controls of the Windows dialogs.
#pragma once

#include <windows.h>

#include <string>

namespace lirabell {

// A UTF-8 text of the sources as UTF-16.
std::wstring WideText(const std::string& utf8);

// A code-page-932 text as the system shows it: bytes without a character
// become its default character instead of losing the whole text.
std::wstring WideForDisplay(const std::string& cp932);

// UTF-16 from a dialog as UTF-8, a lone surrogate as U+FFFD (a path that
// holds one is then refused as having no code-page-932 form).
std::string Utf8FromDialog(const std::wstring& wide);

// The text of a window or control.
std::wstring WindowText(HWND window);

// The text of a dialog's control.
std::wstring DialogItemText(HWND dialog, int id);

// Shows a code-page-932 text in a dialog's control.
void SetDialogItemCp932(HWND dialog, int id, const std::string& cp932);

}  // namespace lirabell
