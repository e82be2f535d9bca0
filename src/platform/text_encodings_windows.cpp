// Chinese and Korean code pages through the system's conversion calls.
#include <windows.h>

#include "platform/text_encodings.h"
#include "platform/wide_text_windows.h"

namespace lirabell {

std::optional<std::string> LegacyToUtf8(std::string_view bytes, LegacyEncoding encoding) {
  // MultiByteToWideChar fails on a length of zero, so without this an empty text would come back
  // as nullopt.
  if (bytes.empty()) return std::string();
  const UINT codePage = encoding == LegacyEncoding::Gbk ? 936 : encoding == LegacyEncoding::Big5 ? 950 : 949;
  const int size = static_cast<int>(bytes.size());
  // This first call only measures. The flag makes invalid bytes fail instead of being replaced,
  // and the explicit length keeps a terminator out of the count.
  const int count = ::MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(), size, nullptr, 0);
  if (count <= 0) return std::nullopt;
  std::wstring wide(static_cast<std::size_t>(count), L'\0');
  if (::MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(), size, wide.data(), count) != count)
    return std::nullopt;
  return Utf8FromWide(wide);
}

}  // namespace lirabell
