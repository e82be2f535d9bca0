/*
 * Runs the Qt window and returns its exit code. The QApplication comes first because widgets need
 * it; the message sink and the picker are declared before the app object and so outlive it.
 */
#include "app/window/window_main.h"

#include <QApplication>

#include "app/window/lirabell_conv_app.h"
#include "app/window/message_box_sink.h"
#include "app/window/pickers.h"
#include "app/window/program_icon.h"
#include "platform/messages.h"

namespace lirabell {

int RunWindow(int argc, char** argv) {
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
