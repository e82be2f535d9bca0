// Code page 932 through the system's conversion calls.
#include <windows.h>

#include "platform/cp932.h"
#include "platform/wide_text_windows.h"

namespace lirabell {
namespace {

constexpr UINT kCodePage932 = 932;

// Converts in two calls, the first only to learn the length. MB_ERR_INVALID_CHARS makes invalid
// bytes fail instead of being replaced or dropped.
std::optional<std::wstring> ToWide(UINT codePage, std::string_view bytes) {
  // The system call treats a length of 0 as an error, so without this an empty text would come
  // back as nullopt.
  if (bytes.empty()) return std::wstring();
  const int count = ::MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(), static_cast<int>(bytes.size()),
                                          nullptr, 0);
  if (count <= 0) return std::nullopt;
  std::wstring wide(static_cast<std::size_t>(count), L'\0');
  if (::MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(), static_cast<int>(bytes.size()), wide.data(),
                            count) != count)
    return std::nullopt;
  return wide;
}

}  // namespace

std::optional<std::wstring> WideFromUtf8(std::string_view utf8) { return ToWide(CP_UTF8, utf8); }

std::optional<std::wstring> WideFromCp932(std::string_view cp932) { return ToWide(kCodePage932, cp932); }

std::optional<std::string> Utf8FromWide(std::wstring_view wide) {
  if (wide.empty()) return std::string();
  const int size = static_cast<int>(wide.size());
  // WC_ERR_INVALID_CHARS makes a lone surrogate fail. The last argument must be null for UTF-8, so
  // the default-character check of Cp932FromWide cannot be used here.
  const int count = ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide.data(), size, nullptr, 0, nullptr, nullptr);
  if (count <= 0) return std::nullopt;
  std::string out(static_cast<std::size_t>(count), '\0');
  if (::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide.data(), size, out.data(), count, nullptr, nullptr) !=
      count)
    return std::nullopt;
  return out;
}

// WC_NO_BEST_FIT_CHARS keeps the system from choosing a merely similar character. One without an
// exact form then sets usedDefault, which counts as failure, so no "?" slips into the result
// unnoticed.
std::optional<std::string> Cp932FromWide(std::wstring_view wide) {
  if (wide.empty()) return std::string();
  const int size = static_cast<int>(wide.size());
  BOOL usedDefault = FALSE;
  const int count =
      ::WideCharToMultiByte(kCodePage932, WC_NO_BEST_FIT_CHARS, wide.data(), size, nullptr, 0, nullptr, &usedDefault);
  if (count <= 0 || usedDefault) return std::nullopt;
  std::string out(static_cast<std::size_t>(count), '\0');
  if (::WideCharToMultiByte(kCodePage932, WC_NO_BEST_FIT_CHARS, wide.data(), size, out.data(), count, nullptr,
                            &usedDefault) != count ||
      usedDefault)
    return std::nullopt;
  return out;
}

// Goes through UTF-16, as the system calls convert only to or from it; a failure in either half
// gives nullopt.
std::optional<std::string> Cp932ToUtf8(std::string_view cp932) {
  auto wide = WideFromCp932(cp932);
  return wide ? Utf8FromWide(*wide) : std::nullopt;
}

std::optional<std::string> Utf8ToCp932(std::string_view utf8) {
  auto wide = WideFromUtf8(utf8);
  return wide ? Cp932FromWide(*wide) : std::nullopt;
}

std::string Cp932ToUtf8Lossy(std::string_view cp932) {
  if (auto whole = Cp932ToUtf8(cp932)) return *whole;
  // Character by character; a byte that starts nothing convertible becomes
  // "?" and the next byte is tried.
  std::string out;
  for (std::size_t i = 0; i < cp932.size();) {
    // A lead byte at the very end has no partner and is tried alone.
    const std::size_t length = IsLeadByte(cp932[i]) && i + 1 < cp932.size() ? 2 : 1;
    if (auto converted = Cp932ToUtf8(cp932.substr(i, length))) {
      out += *converted;
      i += length;
    } else {
      out += '?';
      // Only one byte is skipped even when a pair failed, because the second may be a character
      // itself: 0x81 followed by "1" gives "?1".
      ++i;
    }
  }
  return out;
}

}  // namespace lirabell
