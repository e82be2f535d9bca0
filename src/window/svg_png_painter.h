// PNG pictures drawn from SVG documents by Qt's SVG renderer and painter.
#pragma once

#include "app/png_painter.h"

namespace lirabell {

class QtSvgPngPainter : public PngPainter {
 public:
  // Needs a QGuiApplication (for the fonts).
  std::optional<std::vector<std::uint8_t>> Paint(const std::string& svg) override;
};

// lirabell-conv-window run with a command (a PNG picture, which the command
// line hands over): runs it with the painter installed, without a display.
int RunCommandWithPainter(int argc, char** argv);

}  // namespace lirabell
