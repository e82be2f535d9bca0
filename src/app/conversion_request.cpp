/*
 * Lays a front-end's request over the stored settings to make one ConvertOptions, refusing only
 * when the chosen SoundFont's name cannot become a path.
 */
#include "app/conversion_request.h"

#include "app/command_errors.h"

namespace lirabell {

bool AccompanimentOn(const BandOptions& asked, const ExtraOptions& stored) {
  return asked.accompaniment || stored.accompaniment;
}

ConvertOptions PlanOptionsOf(const AppState& state, bool natural) {
  ConvertOptions options;
  options.natural = natural || state.options.natural;
  options.singing = state.options.singing;
  options.dictionaryFolder = state.startDirectory;
  return options;
}

std::optional<ConvertOptions> ConversionOptionsOf(const AppState& state, const ConversionAsk& asked,
                                                  const std::string& outputPath) {
  ConvertOptions options = PlanOptionsOf(state, asked.natural);
  if (asked.jobs > 0) options.jobs = asked.jobs;
  if (asked.bandOffered) {
    options.band = asked.band;
    // Merged after the copy above, which would otherwise overwrite the stored switch.
    options.band.accompaniment = AccompanimentOn(asked.band, state.options);
    const std::string& soundfont = asked.band.soundfont.empty() ? state.options.soundfont : asked.band.soundfont;
    // The reference points into asked or state, so clearing this copy does not lose the name.
    options.band.soundfont.clear();
    if (!soundfont.empty()) {
      const auto path = PathArgument(soundfont, "SoundFont file");
      if (!path) return std::nullopt;
      options.band.soundfont = *path;
    }
  }
  // Outside the block, so a front-end without a band gets its format settled too.
  options.band.format = OutputFormat(options.band, outputPath);
  return options;
}

}  // namespace lirabell
