/*
 * Builds the version dialog in its constructor. Each widget takes its text and box from the layout
 * table, and DialogUnits turns the boxes into pixels for the dialog's font; the OK button ends the
 * dialog.
 */
#include "window/about_dlg.h"

#include <QLabel>
#include <QPushButton>

#include "app/dialog_layout.h"
#include "window/control_ids.h"
#include "window/dialog_units.h"
#include "window/program_icon.h"

namespace lirabell {

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QString::fromUtf8(layout::kAbout.caption));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  // The font is set before DialogUnits reads font(): the boxes below are scaled by its metrics, so
  // units taken earlier would fit another font.
  setFont(TemplateFont(layout::kAbout.fontPoints));
  const DialogUnits du(font());
  setFixedSize(du.Size(layout::kAbout));

  // The icon at its template position, in its own pixel size.
  auto* icon = new QLabel(this);
  const int iconSize = 32;
  icon->setPixmap(ProgramIconPixmap(iconSize));
  icon->setGeometry(du.X(layout::kAboutIcon.box.x), du.Y(layout::kAboutIcon.box.y), iconSize, iconSize);

  auto* version = new QLabel(QString::fromUtf8(layout::kVersion.text), this);
  version->setGeometry(du.Rect(layout::kVersion.box));
  auto* second = new QLabel(QString::fromUtf8(layout::kSubtitle.text), this);
  second->setGeometry(du.Rect(layout::kSubtitle.box));
  for (const layout::Control& line : {layout::kVoiceCredit, layout::kVoiceLicence}) {
    auto* label = new QLabel(QString::fromUtf8(line.text), this);
    label->setGeometry(du.Rect(line.box));
  }

  auto* ok = new QPushButton(QString::fromUtf8(layout::kAboutOk.text), this);
  ok->setObjectName(QString::fromLatin1(ids::kOk));
  ok->setGeometry(du.Rect(layout::kAboutOk.box));
  // Enter presses this button, which ends exec() through accept().
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

}  // namespace lirabell
