#include "window/message_box_sink.h"

#include <QApplication>
#include <QCursor>
#include <QMessageBox>

#include "platform/cp932.h"
#include "platform/message_catalog.h"

namespace lirabell {

void QtMessageBoxSink::Show(const std::string& text, MessageStyle style) {
  // The box sits over whatever modal dialog is open, else over the window.
  QWidget* parent = QApplication::activeModalWidget();
  if (!parent) parent = owner_.data();
  QMessageBox box(parent);
  box.setWindowTitle(QString::fromUtf8(msg::kProgramTitle));
  box.setTextFormat(Qt::PlainText);  // paths and file texts are shown as they are
  box.setText(QString::fromStdString(Cp932ToUtf8Lossy(text)));
  box.setStandardButtons(QMessageBox::Ok);
  box.setDefaultButton(QMessageBox::Ok);
  box.setIcon(style == MessageStyle::SystemModal ? QMessageBox::Warning : QMessageBox::NoIcon);
  box.setWindowModality(Qt::ApplicationModal);
  // The window may be showing the wait cursor of a conversion.
  QApplication::setOverrideCursor(QCursor(Qt::ArrowCursor));
  box.exec();
  QApplication::restoreOverrideCursor();
}

void QtMessageBoxSink::Beep(int, int) { QApplication::beep(); }

}  // namespace lirabell
