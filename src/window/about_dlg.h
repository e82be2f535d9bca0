// The version dialog (template 100): icon, two lines of text, OK.
#pragma once

#include <QDialog>

namespace lirabell {

class CAboutDlg : public QDialog {
  Q_OBJECT

 public:
  explicit CAboutDlg(QWidget* parent = nullptr);
};

}  // namespace lirabell
