#include "window_win32/pickers.h"

#include <commdlg.h>
#include <shlobj.h>

#include <vector>

#include "app/external_path.h"
#include "window_win32/dialog_text.h"
#include "platform/files.h"

namespace lirabell {
namespace {

// Room for the longest path the system can give (in UTF-16 units); what
// does not fit 259 bytes of code page 932 is refused afterwards with a
// message instead of being cut.
constexpr DWORD kPickerBufferChars = 32768;

// "name|pattern|" (code page 932) as the dialog's list of zero-terminated
// pairs, ended by an empty string. The separators are replaced after the
// conversion: a "|" byte can be the second byte of a double-byte character.
std::wstring DialogFilter(const std::string& cp932Filter) {
  std::wstring filter = WideForDisplay(cp932Filter);
  for (wchar_t& c : filter)
    if (c == L'|') c = L'\0';
  filter.push_back(L'\0');
  return filter;
}

std::optional<std::string> ShowFileDialog(HWND owner, const std::string& filter, const wchar_t* defaultExtension,
                                          bool save) {
  const std::wstring filterText = DialogFilter(filter);
  std::vector<wchar_t> file(kPickerBufferChars, L'\0');
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof(dialog);
  dialog.hwndOwner = owner;
  dialog.lpstrFilter = filterText.c_str();
  dialog.lpstrFile = file.data();
  dialog.nMaxFile = kPickerBufferChars;
  dialog.lpstrDefExt = defaultExtension;
  dialog.Flags = save ? OFN_OVERWRITEPROMPT : 0;
  const BOOL chosen = save ? ::GetSaveFileNameW(&dialog) : ::GetOpenFileNameW(&dialog);
  if (!chosen) return std::nullopt;
  return Utf8FromDialog(file.data());
}

int TakeChosenFile(const std::optional<std::string>& chosen, std::string& output) {
  if (!chosen) return 0;
  auto path = AcceptExternalPath(*chosen);
  if (!path) return 0;
  output = *path;
  return 1;
}

}  // namespace

int PromptOpenFile(HWND owner, std::string& output, const std::string& filter) {
  return TakeChosenFile(ShowFileDialog(owner, filter, L"mid", false), output);
}

int PromptSaveFile(HWND owner, std::string& output) {
  return TakeChosenFile(ShowFileDialog(owner, "wav files|*.wav|", L"wav", true), output);
}

int CALLBACK BrowseCallback(HWND browser, UINT message, LPARAM, LPARAM data) {
  if (message == BFFM_INITIALIZED && data != 0) ::SendMessageW(browser, BFFM_SETSELECTIONW, TRUE, data);
  return 0;
}

std::optional<std::string> ShowFolderBrowser(HWND owner, const std::string& titleUtf8,
                                             const std::string& initialFolder) {
  const std::wstring title = WideText(titleUtf8);
  std::wstring initial;
  if (auto native = NativePath(initialFolder)) initial = WideText(*native);
  std::vector<wchar_t> name(MAX_PATH, L'\0');
  BROWSEINFOW browse{};
  browse.hwndOwner = owner;
  browse.pidlRoot = nullptr;
  browse.pszDisplayName = name.data();
  browse.lpszTitle = title.c_str();
  browse.ulFlags = 0;
  browse.lpfn = &BrowseCallback;
  browse.lParam = initial.empty() ? 0 : reinterpret_cast<LPARAM>(initial.c_str());
  PIDLIST_ABSOLUTE item = ::SHBrowseForFolderW(&browse);
  if (item == nullptr) return std::nullopt;
  std::vector<wchar_t> path(kPickerBufferChars, L'\0');
  const BOOL isFolder = ::SHGetPathFromIDListEx(item, path.data(), kPickerBufferChars, GPFIDL_DEFAULT);
  ::CoTaskMemFree(item);
  if (!isFolder) return std::string();
  return Utf8FromDialog(path.data());
}

int BrowseForFolder(HWND owner, const std::string& initialFolder, std::string& output) {
  auto chosen = ShowFolderBrowser(owner, "リラベルフォルダー", initialFolder);
  if (!chosen) return 2;
  if (!chosen->empty()) {
    if (auto path = AcceptBrowsedFolder(*chosen)) output = *path;
  }
  return 1;
}

}  // namespace lirabell
