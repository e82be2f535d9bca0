// UTF-8 text as code points and back, for the steps that look at characters
// (morae, voicebank aliases) rather than bytes.
#pragma once

#include <string>

namespace lirabell {

// The code points of UTF-8 text. A byte that starts no sequence stands for
// itself; a sequence cut short by the end of the text takes what is there.
std::u32string DecodeUtf8(const std::string& utf8);

// UTF-8 of code points (up to U+10FFFF).
std::string EncodeUtf8(const std::u32string& text);

}  // namespace lirabell
