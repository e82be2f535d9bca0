#include "window/window_main.h"

#include <QApplication>

#include <cstdlib>

#include "window/lirabell_conv_app.h"
#include "window/message_box_sink.h"
#include "window/pickers.h"
#include "window/program_icon.h"
#include "platform/messages.h"

namespace lirabell {

namespace {

// Qt ends the process when it finds no display to show a window on; say so
// plainly instead, with what can be done without one.
bool HaveDisplay() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    const char* value = std::getenv(name);
    if (value && *value) return true;
  }
  return false;
}

}  // namespace

int RunWindow(int argc, char** argv) {
  if (!HaveDisplay()) {
    ShowUtf8Message(
        "lirabell-conv: there is no display for the window; convert from the command line with\n"
        "  lirabell-conv SONG.mid OUT.wav\n(see lirabell-conv --help)");
    return 2;
  }
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("lirabell-conv"));
  QApplication::setWindowIcon(ProgramIcon());
  QtMessageBoxSink sink;
  ScopedMessageSink installed(&sink);
  QtFilePicker picker;
  CLirabellConvApp app;
  return app.Run(picker);
}

}  // namespace lirabell
