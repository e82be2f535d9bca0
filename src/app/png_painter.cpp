/*
 * Keeps one program-wide painter pointer, not owned, which nested scopes restore correctly only
 * when they end in reverse order.
 */
#include "app/png_painter.h"

namespace lirabell {
namespace {

PngPainter* installed = nullptr;

}  // namespace

PngPainter* InstalledPngPainter() { return installed; }

ScopedPngPainter::ScopedPngPainter(PngPainter* painter) : previous_(installed) { installed = painter; }

ScopedPngPainter::~ScopedPngPainter() { installed = previous_; }

}  // namespace lirabell
