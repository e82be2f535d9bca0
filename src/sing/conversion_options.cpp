/*
 * Passes the front-ends' questions about a run's files, the default SoundFont and a written file's
 * length on to the band's code.
 */
#include "sing/conversion_options.h"

#include "band/accompaniment.h"
#include "band/audio_file.h"
#include "band/band_render.h"

namespace lirabell {

std::vector<std::string> FilesOfConversion(const BandOptions& band, const std::string& outputPath) {
  return FilesOfRun(band, outputPath);
}

std::string SystemSoundFont() { return kDefaultSoundFont; }

std::optional<double> AudioFileSecondsOf(const std::string& cp932Path) { return AudioFileSeconds(cp932Path); }

}  // namespace lirabell
