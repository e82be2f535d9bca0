// --plan-picture OUT.svg SONG: the song's plan drawn as a piano roll, one row
// per display line of its lyrics (picture/plan_svg.h), written as an SVG file.
#pragma once

#include <ostream>
#include <string>

#include "app/arguments.h"

namespace lirabell {

// `request.output` is the picture's path, `request.song` the song (UTF-8 as
// given); --natural plans natural singing. Prints "wrote ..." to `out` unless
// --quiet. Returns 0 when the picture was written, 1 when nothing was
// written, 2 when an argument cannot be used.
int PlanPictureCommand(const Arguments& request, std::ostream& out);

}  // namespace lirabell
