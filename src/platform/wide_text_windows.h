// UTF-16 texts of the Windows calls, for the *_windows.cpp files of the
// program (cp932_windows.cpp holds the conversions).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lirabell {

// UTF-8 -> UTF-16; nullopt when the bytes are no UTF-8.
std::optional<std::wstring> WideFromUtf8(std::string_view utf8);
// UTF-16 -> UTF-8; nullopt for a lone surrogate.
std::optional<std::string> Utf8FromWide(std::wstring_view wide);
// Code page 932 -> UTF-16; nullopt when a byte sequence has no character.
std::optional<std::wstring> WideFromCp932(std::string_view cp932);
// UTF-16 -> code page 932, with no best-fit guesses; nullopt when a
// character has no code-page-932 form.
std::optional<std::string> Cp932FromWide(std::wstring_view wide);

}  // namespace lirabell
