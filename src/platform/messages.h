// Message boxes of the program.
//
// Every report to the user goes through ShowMessage(). What happens to the
// text depends on the installed sink: without one, the system's own sink
// takes it (messages_linux.cpp: standard error, converted from code page 932
// to UTF-8; messages_windows.cpp: a modal message box), or standard error
// after SendMessagesToStderr(); the window shows a modal box, and tests record
// it so that they can assert the exact texts in order.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/message_catalog.h"

namespace lirabell {

enum class MessageStyle {
  Plain,        // ordinary modal box with an OK button
  SystemModal,  // coded messages and the list reader's row-number box
};

class MessageSink {
 public:
  virtual ~MessageSink() = default;
  // text: zero-free code-page-932 bytes; line breaks are byte 10.
  virtual void Show(const std::string& text, MessageStyle style) = 0;
  // A plain text that is UTF-8 already: the command line's errors, which may
  // quote arguments that have no code-page-932 form. By default it is shown
  // as code page 932, such characters as "?".
  virtual void ShowUtf8(const std::string& utf8);
  // The system beep (Hz, milliseconds). Silent unless a sink makes it heard.
  virtual void Beep(int /*frequency*/, int /*milliseconds*/) {}
};

// Writes each text as UTF-8 to standard error, followed by one "\n".
class StderrSink : public MessageSink {
 public:
  void Show(const std::string& text, MessageStyle style) override;
  void ShowUtf8(const std::string& utf8) override;
};

// Keeps everything; for tests.
class RecordingSink : public MessageSink {
 public:
  struct Entry {
    std::string text;  // code page 932
    MessageStyle style;
  };
  void Show(const std::string& text, MessageStyle style) override;
  void Beep(int frequency, int milliseconds) override;
  std::vector<std::string> Texts() const;  // code page 932, in order
  std::vector<std::string> Utf8Texts() const;
  std::vector<Entry> entries;
  int beeps = 0;
};

// Drops everything; for fuzzing and benchmarks.
class DiscardSink : public MessageSink {
 public:
  void Show(const std::string&, MessageStyle) override {}
};

// The system's own sink, used when none is installed: standard error on
// Linux, a modal message box with an OK button on Windows.
MessageSink& SystemMessageSink();

// From now on the texts that no installed sink takes go to standard error,
// each as one UTF-8 line, instead of the system's own sink (for scripts:
// --messages=stderr). On Linux that is the system's sink already.
void SendMessagesToStderr();

// Installs a sink; returns the one it replaces. nullptr restores the default
// (the system's own sink, or standard error after SendMessagesToStderr()).
MessageSink* SetMessageSink(MessageSink* sink);
MessageSink* CurrentMessageSink();

// Installs a sink for the calling thread only, in front of the program's;
// returns the one it replaces (nullptr: none). Workers record with it.
MessageSink* SetThreadMessageSink(MessageSink* sink);

class ScopedThreadMessageSink {
 public:
  explicit ScopedThreadMessageSink(MessageSink* sink) : previous_(SetThreadMessageSink(sink)) {}
  ~ScopedThreadMessageSink() { SetThreadMessageSink(previous_); }
  ScopedThreadMessageSink(const ScopedThreadMessageSink&) = delete;
  ScopedThreadMessageSink& operator=(const ScopedThreadMessageSink&) = delete;

 private:
  MessageSink* previous_;
};

// Installs a sink for the life of the object.
class ScopedMessageSink {
 public:
  explicit ScopedMessageSink(MessageSink* sink) : previous_(SetMessageSink(sink)) {}
  ~ScopedMessageSink() { SetMessageSink(previous_); }
  ScopedMessageSink(const ScopedMessageSink&) = delete;
  ScopedMessageSink& operator=(const ScopedMessageSink&) = delete;

 private:
  MessageSink* previous_;
};

// Shows a code-page-932 text with an OK button.
void ShowMessage(const std::string& text, MessageStyle style = MessageStyle::Plain);

// Shows a UTF-8 text with an OK button (see MessageSink::ShowUtf8).
void ShowUtf8Message(const std::string& utf8);

// Shows "TAG%08X text" system-modal, the catalogue's UTF-8 text in code page 932.
void ShowCodedMessage(const CodedMessage& message);

// Shows "TAG%08X %s" system-modal; `text` is code page 932.
void ShowCodedMessage(const char* tag, std::uint32_t code, const std::string& text);
std::string FormatCodedMessage(const char* tag, std::uint32_t code, const std::string& text);

void Beep(int frequency, int milliseconds);

// A catalogue template with each "{}" replaced, in order, by the next of
// `values`. The values go in as they are and are never searched themselves
// (a path may hold "{}"); a "{}" with no value left stays as it is.
std::string FillMessage(std::string_view utf8Template, std::initializer_list<std::string_view> values);
// The same in code page 932: the template's text converted with Sjis(), the
// values (code page 932 already) put in unchanged.
std::string FillSjisMessage(std::string_view utf8Template, std::initializer_list<std::string_view> cp932Values);

}  // namespace lirabell
