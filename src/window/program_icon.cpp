/*
 * Draws the icon from fractions of the requested edge length, so one routine serves each pixmap
 * size the icon collects.
 */
#include "window/program_icon.h"

#include <QColor>
#include <QPainter>
#include <QPainterPath>

namespace lirabell {

QPixmap ProgramIconPixmap(int size) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  const qreal s = size;
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(0x3a, 0x6e, 0xa5));
  // The half-pixel inset keeps the antialiased edge inside the pixmap: at size 32 the square runs
  // from 0.5 to 31.5.
  painter.drawRoundedRect(QRectF(0.5, 0.5, s - 1, s - 1), s * 0.2, s * 0.2);
  // An eighth note: head, stem and flag.
  painter.setBrush(Qt::white);
  painter.drawEllipse(QRectF(s * 0.22, s * 0.58, s * 0.30, s * 0.22));
  painter.drawRect(QRectF(s * 0.46, s * 0.18, s * 0.07, s * 0.52));
  QPainterPath flag;
  // The flag starts at the stem's top right corner, since 0.46 + 0.07 gives 0.53.
  flag.moveTo(s * 0.53, s * 0.18);
  flag.cubicTo(s * 0.62, s * 0.30, s * 0.80, s * 0.34, s * 0.74, s * 0.56);
  flag.cubicTo(s * 0.72, s * 0.42, s * 0.62, s * 0.38, s * 0.53, s * 0.36);
  flag.closeSubpath();
  painter.drawPath(flag);
  return pixmap;
}

QIcon ProgramIcon() {
  QIcon icon;
  for (int size : {16, 24, 32, 48, 64}) icon.addPixmap(ProgramIconPixmap(size));
  return icon;
}

}  // namespace lirabell
