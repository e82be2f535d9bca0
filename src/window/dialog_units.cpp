/*
 * Derives from a font the two base units that scale dialog boxes.
 */
#include "window/dialog_units.h"

#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <algorithm>

namespace lirabell {

DialogUnits::DialogUnits(const QFont& font) {
  QFontMetrics metrics(font);
  // If these letters take 338 pixels, 338 / 26 = 13 and (13 + 1) / 2 = 7: 6.5 rounded up.
  const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  // The average over 26 upper- and 26 lower-case letters, rounded.
  baseX_ = std::max(1, (metrics.horizontalAdvance(letters) / 26 + 1) / 2);
  baseY_ = std::max(1, QFontInfo(font).pixelSize());
}

QFont TemplateFont(int pointSize) {
  QFont font = QApplication::font();
  font.setPointSize(pointSize);
  return font;
}

}  // namespace lirabell
