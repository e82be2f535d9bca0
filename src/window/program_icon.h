// The program icon, drawn at run time.
#pragma once

#include <QIcon>
#include <QPixmap>

namespace lirabell {

// A note on a rounded square, in the sizes a window asks for.
QIcon ProgramIcon();
QPixmap ProgramIconPixmap(int size);

}  // namespace lirabell
