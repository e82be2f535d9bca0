// The encodings other than code page 932 that voicebank texts come in:
// those of Chinese and Korean systems (text_encodings_linux.cpp: iconv,
// text_encodings_windows.cpp: the system's code pages 936, 950 and 949, so
// that both systems read a text alike).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lirabell {

enum class LegacyEncoding {
  Gbk,   // code page 936 (simplified Chinese)
  Big5,  // code page 950 (traditional Chinese)
  EucKr, // code page 949 (Korean, EUC-KR and its extension)
};

// The text in UTF-8; nullopt when a byte sequence has no character.
std::optional<std::string> LegacyToUtf8(std::string_view bytes, LegacyEncoding encoding);

}  // namespace lirabell
