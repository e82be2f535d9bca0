// Dialog units to pixels.
//
// The dialogs are laid out in dialog units, as the layout table gives them
// (app/dialog_layout.h, which the Windows templates are made from too): a
// horizontal unit is a quarter of the font's average character width and a
// vertical unit an eighth of its height. This is the one place where they
// become pixels.
#pragma once

#include <QFont>
#include <QRect>
#include <QSize>

#include "app/dialog_layout.h"

namespace lirabell {

class DialogUnits {
 public:
  // Base units of `font`: the average width of the Latin letters and the
  // font's pixel size.
  explicit DialogUnits(const QFont& font);

  int X(int units) const { return (units * baseX_ + 2) / 4; }
  int Y(int units) const { return (units * baseY_ + 4) / 8; }
  QRect Rect(int x, int y, int width, int height) const { return {X(x), Y(y), X(width), Y(height)}; }
  QSize Size(int width, int height) const { return {X(width), Y(height)}; }
  QRect Rect(const layout::Box& box) const { return Rect(box.x, box.y, box.width, box.height); }
  // The client area of a dialog.
  QSize Size(const layout::Dialog& dialog) const { return Size(dialog.width, dialog.height); }

  int baseX() const { return baseX_; }
  int baseY() const { return baseY_; }

 private:
  int baseX_ = 6;
  int baseY_ = 12;
};

// The template font of a dialog: the application's font family at the given
// point size.
QFont TemplateFont(int pointSize);

}  // namespace lirabell
