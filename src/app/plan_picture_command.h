// --plan-picture OUT.svg|OUT.png SONG: the song's plan drawn as a piano roll,
// one row per display line of its lyrics (picture/plan_svg.h), written as an
// SVG file, or as PNG by the installed painter (app/png_painter.h).
#pragma once

#include <ostream>
#include <string>

#include "app/arguments.h"

namespace lirabell {

enum class PictureFile { kSvg, kPng, kOther };

// The kind of picture a file name asks for, from its extension (any case).
PictureFile PictureKindOf(const std::string& path);

// `request.output` is the picture's path, `request.song` the song (UTF-8 as
// given); --natural plans natural singing. Prints "wrote ..." to `out` unless
// --quiet. Returns 0 when the picture was written, 1 when nothing was
// written, 2 when an argument cannot be used.
int PlanPictureCommand(const Arguments& request, std::ostream& out);

}  // namespace lirabell
