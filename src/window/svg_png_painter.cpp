/*
 * Renders SVG text into PNG bytes in memory, and runs the command line with that painter
 * installed. Painting passes through a chain of checks, each of which shows a message and gives no
 * picture when it fails. For a command, the platform choice and the message handler are set before
 * the QGuiApplication is created, because its construction already uses both.
 */
#include "window/svg_png_painter.h"

#include <QBuffer>
#include <QByteArray>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <iostream>
#include <string>
#include <vector>

#include "app/cli.h"
#include "platform/messages.h"

namespace lirabell {

std::optional<std::vector<std::uint8_t>> QtSvgPngPainter::Paint(const std::string& svg) {
  // The renderer is given the string's bytes without a copy, which works because svg outlives this
  // call.
  QSvgRenderer renderer(QByteArray::fromRawData(svg.data(), static_cast<qsizetype>(svg.size())));
  const QSize size = renderer.defaultSize();
  if (!renderer.isValid() || size.isEmpty()) {
    ShowUtf8Message("lirabell-conv: the picture could not be drawn as PNG.");
    return std::nullopt;
  }
  // Checked before the image is created, so an overly tall picture costs no pixel memory.
  if (size.height() > kMaxPngHeight) {
    ShowUtf8Message("lirabell-conv: the picture would be " + std::to_string(size.height()) +
                    " pixels tall; PNG pictures are drawn up to " + std::to_string(kMaxPngHeight) +
                    " pixels tall. Write an .svg file for this song.");
    return std::nullopt;
  }
  QImage image(size, QImage::Format_RGB32);
  if (image.isNull()) {
    ShowUtf8Message("lirabell-conv: there is not enough memory to draw the picture as PNG.");
    return std::nullopt;
  }
  image.fill(Qt::white);
  {
    // The inner block ends the painter before the image is saved.
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    renderer.render(&painter);
  }
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, "PNG")) {
    ShowUtf8Message("lirabell-conv: the picture could not be encoded as PNG.");
    return std::nullopt;
  }
  return std::vector<std::uint8_t>(png.begin(), png.end());
}

int RunCommandWithPainter(int argc, char** argv) {
  // Drawing needs fonts, not a display; Qt's notes on the display system
  // (no runtime folder and the like) are not the command's messages.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type == QtCriticalMsg || type == QtFatalMsg) std::cerr << text.toStdString() << '\n';
  });
  // Qt is told of the program name only, so it does not take the command's arguments for its own.
  // It keeps a reference to this count, which must therefore outlive the application object.
  int qtArgc = 1;
  QGuiApplication application(qtArgc, argv);
  QtSvgPngPainter painter;
  ScopedPngPainter installed(&painter);
  const std::vector<std::string> args(argv + 1, argv + argc);
  const CommandResult result = RunCommandLine(args, std::cout);
  std::cout.flush();
  return result.kind == CommandKind::Run ? result.exitStatus : kExitUsage;
}

}  // namespace lirabell
