// Drawing an SVG picture as PNG. The command line has no painter of its own
// (it stays free of the window's libraries); the window program installs
// one, and a PNG picture asked of the command line is drawn by running the
// window program with the same command.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lirabell {

// PNG pictures are at most this many pixels tall (a taller one is refused:
// the SVG has no such limit).
inline constexpr int kMaxPngHeight = 32000;

class PngPainter {
 public:
  virtual ~PngPainter() = default;
  // The PNG file's bytes for an SVG document (UTF-8); none when it cannot be
  // drawn (a message has said why).
  virtual std::optional<std::vector<std::uint8_t>> Paint(const std::string& svg) = 0;
};

// The installed painter, or nullptr.
PngPainter* InstalledPngPainter();

// Installs a painter for its lifetime.
class ScopedPngPainter {
 public:
  explicit ScopedPngPainter(PngPainter* painter);
  ~ScopedPngPainter();
  ScopedPngPainter(const ScopedPngPainter&) = delete;
  ScopedPngPainter& operator=(const ScopedPngPainter&) = delete;

 private:
  PngPainter* previous_;
};

}  // namespace lirabell
