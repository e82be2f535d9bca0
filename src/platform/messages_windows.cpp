// On Windows a message that no installed sink takes is shown in a modal
// message box with an OK button, captioned with the program's title, owned
// by the active window of the calling thread when there is one;
// coded messages and the list reader's row-number box are system-modal.
#include <windows.h>

#include "platform/cp932.h"
#include "platform/messages.h"
#include "platform/wide_text_windows.h"

namespace lirabell {
namespace {

// Code page 932 shown as the system shows it: bytes without a character
// become its default character instead of losing the whole text.
std::wstring WideForDisplay(const std::string& cp932) {
  if (auto wide = WideFromCp932(cp932)) return *wide;
  if (auto wide = WideFromUtf8(Cp932ToUtf8Lossy(cp932))) return *wide;
  return std::wstring();
}

class MessageBoxSink : public MessageSink {
 public:
  void Show(const std::string& text, MessageStyle style) override {
    Box(WideForDisplay(text), style);
  }
  void ShowUtf8(const std::string& utf8) override {
    auto wide = WideFromUtf8(utf8);
    Box(wide ? *wide : WideForDisplay(Utf8ToCp932Lossy(utf8)), MessageStyle::Plain);
  }
  void Beep(int frequency, int milliseconds) override {
    ::Beep(static_cast<DWORD>(frequency), static_cast<DWORD>(milliseconds));
  }

 private:
  static void Box(const std::wstring& text, MessageStyle style) {
    static const std::wstring caption = [] {
      auto wide = WideFromUtf8(msg::kProgramTitle);
      return wide ? *wide : std::wstring();
    }();
    const UINT flags = MB_OK | (style == MessageStyle::SystemModal ? MB_SYSTEMMODAL : 0);
    // Over the calling thread's active window, if it has one (a dialog of
    // the window), which then waits for the box; batch runs have none.
    ::MessageBoxW(::GetActiveWindow(), text.c_str(), caption.c_str(), flags);
  }
};

}  // namespace

MessageSink& SystemMessageSink() {
  static MessageBoxSink sink;
  return sink;
}

}  // namespace lirabell
