#include "platform/messages.h"

#include <cstdio>
#include <iostream>
#include <unordered_map>

#include "platform/cp932.h"

namespace lirabell {
namespace {

StderrSink& StandardErrorSink() {
  static StderrSink sink;
  return sink;
}

bool g_toStderr = false;  // SendMessagesToStderr() was called

MessageSink& DefaultSink() { return g_toStderr ? StandardErrorSink() : SystemMessageSink(); }

MessageSink* g_sink = nullptr;  // nullptr: the default sink
// A sink of this thread alone, in front of the program's (a worker that
// records what its part of the work shows).
thread_local MessageSink* t_sink = nullptr;

}  // namespace

void SendMessagesToStderr() { g_toStderr = true; }

void MessageSink::ShowUtf8(const std::string& utf8) { Show(Utf8ToCp932Lossy(utf8), MessageStyle::Plain); }

void StderrSink::Show(const std::string& text, MessageStyle) { ShowUtf8(Cp932ToUtf8Lossy(text)); }

void StderrSink::ShowUtf8(const std::string& utf8) {
  std::string line = utf8 + '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

void RecordingSink::Show(const std::string& text, MessageStyle style) {
  entries.push_back({text, style});
}

void RecordingSink::Beep(int, int) { ++beeps; }

std::vector<std::string> RecordingSink::Texts() const {
  std::vector<std::string> out;
  for (const auto& e : entries) out.push_back(e.text);
  return out;
}

std::vector<std::string> RecordingSink::Utf8Texts() const {
  std::vector<std::string> out;
  for (const auto& e : entries) out.push_back(Cp932ToUtf8Lossy(e.text));
  return out;
}

MessageSink* SetMessageSink(MessageSink* sink) {
  MessageSink* previous = g_sink;
  g_sink = sink;
  return previous;
}

MessageSink* CurrentMessageSink() {
  if (t_sink) return t_sink;
  return g_sink ? g_sink : &DefaultSink();
}

MessageSink* SetThreadMessageSink(MessageSink* sink) {
  MessageSink* previous = t_sink;
  t_sink = sink;
  return previous;
}

void ShowMessage(const std::string& text, MessageStyle style) {
  // A zero byte ends the text, as it would in the fixed buffers it came from.
  std::string shown = text.substr(0, text.find('\0'));
  CurrentMessageSink()->Show(shown, style);
}

void ShowUtf8Message(const std::string& utf8) {
  CurrentMessageSink()->ShowUtf8(utf8.substr(0, utf8.find('\0')));
}

std::string FormatCodedMessage(const char* tag, std::uint32_t code, const std::string& text) {
  char head[32];
  std::snprintf(head, sizeof head, "%s%08X ", tag, static_cast<unsigned>(code));
  return head + text;
}

void ShowCodedMessage(const char* tag, std::uint32_t code, const std::string& text) {
  ShowMessage(FormatCodedMessage(tag, code, text), MessageStyle::SystemModal);
}

void ShowCodedMessage(const CodedMessage& message) {
  // Each catalogue text is converted once (per thread): hostile songs can
  // raise the same message many times.
  thread_local std::unordered_map<const char*, std::string> converted;
  auto found = converted.find(message.text);
  if (found == converted.end()) found = converted.emplace(message.text, Sjis(message.text)).first;
  ShowCodedMessage(message.tag, message.code, found->second);
}

void Beep(int frequency, int milliseconds) {
  CurrentMessageSink()->Beep(frequency, milliseconds);
}

namespace {

// The template cut at each "{}", every piece as `piece` gives it, with the
// values between the pieces.
template <class Piece>
std::string Fill(std::string_view text, std::initializer_list<std::string_view> values, Piece piece) {
  constexpr std::string_view kPlaceholder = "{}";
  std::string out;
  for (const std::string_view value : values) {
    const std::size_t at = text.find(kPlaceholder);
    if (at == std::string_view::npos) break;
    if (at > 0) out += piece(text.substr(0, at));
    out += value;
    text.remove_prefix(at + kPlaceholder.size());
  }
  if (!text.empty()) out += piece(text);
  return out;
}

}  // namespace

std::string FillMessage(std::string_view utf8Template, std::initializer_list<std::string_view> values) {
  return Fill(utf8Template, values, [](std::string_view piece) { return std::string(piece); });
}

std::string FillSjisMessage(std::string_view utf8Template, std::initializer_list<std::string_view> cp932Values) {
  return Fill(utf8Template, cp932Values, [](std::string_view piece) { return Sjis(piece); });
}

}  // namespace lirabell
