#include "app/plan_picture_command.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "app/cli.h"
#include "app/command_errors.h"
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

bool EndsWithSvg(const std::string& path) {
  if (path.size() < 4) return false;
  std::string end = path.substr(path.size() - 4);
  std::transform(end.begin(), end.end(), end.begin(), [](unsigned char c) { return std::tolower(c); });
  return end == ".svg";
}

}  // namespace

int PlanPictureCommand(const Arguments& request, std::ostream& out) {
  if (!EndsWithSvg(request.output)) {
    Error("--plan-picture draws an SVG picture: give a file name ending in .svg, not \"" + request.output + "\".");
    return kExitUsage;
  }
  const auto song = PathArgument(request.song, "song file");
  if (!song) return kExitUsage;
  const auto picture = PathArgument(request.output, "picture file");
  if (!picture) return kExitUsage;
  if (!OutputMayBeWritten(*song, *picture)) return kExitNotWritten;
  AppState state;
  RunStartup(state);
  ConvertOptions options;
  options.natural = request.natural || state.options.natural;
  options.dictionaryFolder = state.startDirectory;
  SongSheet sheet;
  const SongPlan plan =
      PlanSong(*song, VoiceOf(state), options, [&sheet](const MidiSong& loaded) { sheet = ReadSongSheet(loaded); });
  state.Shutdown();
  if (!plan.planned) return kExitNotWritten;
  if (sheet.title.empty()) {
    // A song that names itself nowhere is called by its file's name.
    const std::size_t slash = request.song.find_last_of('/');
    sheet.title = slash == std::string::npos ? request.song : request.song.substr(slash + 1);
  }
  const std::string svg = DrawPlanSvg(sheet, plan);
  if (!WriteFileReplacing(*picture, reinterpret_cast<const std::uint8_t*>(svg.data()), svg.size())) {
    Error("the picture \"" + request.output + "\" could not be written.");
    return kExitNotWritten;
  }
  if (!request.quiet) out << "wrote " << request.output << "\n";
  return kExitWritten;
}

}  // namespace lirabell
