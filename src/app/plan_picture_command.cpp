/*
 * Draws a song's conversion plan as a picture and writes it to the named file. PlanPictureCommand
 * first settles the file kind, the painter, the paths and what already stands at the target, and
 * only then runs the startup and plans the song. The drawing is SVG text in either case; for a PNG
 * the painter turns that text into the bytes to write. Arguments that cannot be used end in
 * kExitUsage, later failures in kExitNotWritten.
 */
#include "app/plan_picture_command.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <vector>

#include "app/cli.h"
#include "app/command_errors.h"
#include "app/conversion_request.h"
#include "app/png_painter.h"
#include "app/run_outputs.h"
#include "app/startup.h"
#include "picture/plan_svg.h"
#include "picture/song_sheet.h"
#include "platform/cp932.h"
#include "platform/files.h"
#include "platform/limits.h"
#include "platform/messages.h"
#include "sing/conversion.h"

namespace lirabell {
namespace {

void Error(const std::string& utf8) { CommandLineError(utf8); }

}  // namespace

PictureFile PictureKindOf(const std::string& path) {
  // Looks for the last dot or slash together, so a dot in a folder name is not taken for an
  // extension: "out.svg/plan" stops at the slash and is kOther.
  const std::size_t dot = path.find_last_of("./");
  if (dot == std::string::npos || path[dot] != '.') return PictureFile::kOther;
  std::string extension = path.substr(dot + 1);
  // The lambda takes unsigned char because tolower is undefined for negative values, which the
  // bytes of a UTF-8 name can be as plain char.
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (extension == "svg") return PictureFile::kSvg;
  if (extension == "png") return PictureFile::kPng;
  return PictureFile::kOther;
}

int PlanPictureCommand(const Arguments& request, std::ostream& out) {
  const PictureFile kind = PictureKindOf(request.output);
  if (kind == PictureFile::kOther) {
    Error("--plan-picture draws an SVG or a PNG picture: give a file name ending in .svg or .png, not \"" +
          request.output + "\".");
    return kExitUsage;
  }
  PngPainter* const painter = InstalledPngPainter();
  if (kind == PictureFile::kPng && !painter) {
    Error("PNG pictures are drawn by the window program, which this build lacks; write an .svg file instead.");
    return kExitUsage;
  }
  const auto song = PathArgument(request.song, "song file");
  if (!song) return kExitUsage;
  const auto picture = PathArgument(request.output, "picture file");
  if (!picture) return kExitUsage;
  // Checked as a conversion's output is: another song where the picture
  // goes is a command line that cannot be meant; the song itself, what is
  // no regular file, a read-only file are not written.
  if (IsSongFile(*picture) && !IsSameFile(*song, *picture)) {
    Error("\"" + request.output + "\" is a song file (a Standard MIDI file), not a picture to write; it is not "
          "written over. Give the picture another name.");
    return kExitUsage;
  }
  if (!OutputMayBeWritten(*song, *picture)) return kExitNotWritten;
  AppState state;
  RunStartup(state);
  // Filled by the callback from the song that PlanSong loads, so the sheet and the plan come from
  // the same loaded song.
  SongSheet sheet;
  const SongPlan plan =
      PlanSong(*song, VoiceOf(state), PlanOptionsOf(state, request.natural), [&sheet](const MidiSong& loaded) { sheet = ReadSongSheet(loaded); });
  // Shut down before the plan is looked at, so that a failed plan goes through it too.
  state.Shutdown();
  if (!plan.planned) return kExitNotWritten;
  if (sheet.title.empty()) {
    // A song that names itself nowhere is called by its file's name.
    const std::size_t slash = request.song.find_last_of('/');
    // The extension stays: "songs/a.mid" is titled "a.mid".
    sheet.title = slash == std::string::npos ? request.song : request.song.substr(slash + 1);
  }
  const std::string svg = DrawPlanSvg(sheet, plan);
  std::vector<std::uint8_t> bytes(svg.begin(), svg.end());
  if (kind == PictureFile::kPng) {
    auto png = painter->Paint(svg);
    if (!png) return kExitNotWritten;
    bytes = std::move(*png);
  }
  // The target is first touched here, with all bytes ready, so a failed plan or painting leaves an
  // existing picture as it was.
  if (!WriteFileReplacing(*picture, bytes.data(), bytes.size())) {
    Error("the picture \"" + request.output + "\" could not be written.");
    return kExitNotWritten;
  }
  if (!request.quiet) out << "wrote " << request.output << "\n";
  return kExitWritten;
}

}  // namespace lirabell
