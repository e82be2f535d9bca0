/*
 * Builds a small fixed-size version dialog in its constructor: an icon, two lines of text and an
 * OK button that closes it as accepted. Positions are given in dialog units and converted through
 * the dialog's font, so the font is set before the converter is created. The widgets are children
 * of the dialog, which deletes them.
 */
#include "app/window/about_dlg.h"

#include <QLabel>
#include <QPushButton>

#include "app/window/control_ids.h"
#include "app/window/dialog_units.h"
#include "app/window/program_icon.h"

namespace lirabell {

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QString::fromUtf8("バージョン情報 LirabellConv"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setFont(TemplateFont(9));
  const DialogUnits du(font());
  setFixedSize(du.Size(170, 62));

  auto* icon = new QLabel(this);
  // The icon stays 32 pixels square; only its position follows the font.
  const int iconSize = 32;
  icon->setPixmap(ProgramIconPixmap(iconSize));
  icon->setGeometry(du.X(14), du.Y(14), iconSize, iconSize);

  auto* version = new QLabel(QStringLiteral("LirabellConv, Version 1.0"), this);
  version->setGeometry(du.Rect(42, 14, 114, 10));
  auto* second = new QLabel(QString::fromUtf8("XF カラオケ曲 → 歌声 WAV"), this);
  second->setGeometry(du.Rect(42, 26, 114, 10));

  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setObjectName(QString::fromLatin1(ids::kOk));
  ok->setGeometry(du.Rect(113, 41, 50, 14));
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

}  // namespace lirabell
