/*
 * Converts between the UTF-16 text of Windows controls and strings in UTF-8 or code page 932, and
 * reads and sets control text.
 */
#include "window_win32/dialog_text.h"

#include "platform/cp932.h"
#include "platform/wide_text_windows.h"

namespace lirabell {

// Text that is not valid UTF-8 gives an empty string.
std::wstring WideText(const std::string& utf8) {
  auto wide = WideFromUtf8(utf8);
  return wide ? *wide : std::wstring();
}

std::wstring WideForDisplay(const std::string& cp932) {
  // The strict conversion comes first; the lossy way through UTF-8 is taken only when it fails, so
  // a name with bad bytes can still be shown.
  if (auto wide = WideFromCp932(cp932)) return *wide;
  return WideText(Cp932ToUtf8Lossy(cp932));
}

std::string Utf8FromDialog(const std::wstring& wide) {
  // WideCharToMultiByte reports a length of zero as an error, so empty text is answered here.
  if (wide.empty()) return std::string();
  // Without WC_ERR_INVALID_CHARS a lone surrogate becomes U+FFFD.
  const int count = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                          nullptr, nullptr);
  if (count <= 0) return std::string();
  std::string utf8(static_cast<std::size_t>(count), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), count, nullptr,
                        nullptr);
  return utf8;
}

std::wstring WindowText(HWND window) {
  const int length = ::GetWindowTextLengthW(window);
  if (length <= 0) return std::wstring();
  // One extra place holds the null that GetWindowTextW writes. The reported length may be larger
  // than the text, so the string is then cut to what was copied.
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  const int copied = ::GetWindowTextW(window, text.data(), length + 1);
  text.resize(copied > 0 ? static_cast<std::size_t>(copied) : 0);
  return text;
}

std::wstring DialogItemText(HWND dialog, int id) { return WindowText(::GetDlgItem(dialog, id)); }

void SetDialogItemCp932(HWND dialog, int id, const std::string& cp932) {
  ::SetDlgItemTextW(dialog, id, WideForDisplay(cp932).c_str());
}

}  // namespace lirabell
