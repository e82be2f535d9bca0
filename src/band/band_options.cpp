/*
 * Settles which audio format a conversion writes: an explicit choice wins, then the output path's
 * extension, then WAV. Names are compared in lower case.
 */
#include "band/band_options.h"

#include <algorithm>
#include <cctype>

namespace lirabell {

std::optional<AudioFormat> AudioFormatNamed(const std::string& name) {
  std::string lower = name;
  // The parameter is unsigned because std::tolower is undefined for negative values, which bytes
  // above 0x7F can be as plain char.
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (lower == "wav") return AudioFormat::kWav;
  if (lower == "flac") return AudioFormat::kFlac;
  if (lower == "ogg") return AudioFormat::kOgg;
  if (lower == "mp3") return AudioFormat::kMp3;
  return std::nullopt;
}

std::optional<AudioFormat> AudioFormatOfPath(const std::string& path) {
  const auto dot = path.find_last_of('.');
  const auto separator = path.find_last_of("/\\");
  // A dot before the last separator belongs to a folder: "out.mp3/song" names no format, while
  // "out/song.MP3" names MP3.
  if (dot == std::string::npos || (separator != std::string::npos && dot < separator)) return std::nullopt;
  return AudioFormatNamed(path.substr(dot + 1));
}

const char* AudioFormatName(AudioFormat format) {
  switch (format) {
    case AudioFormat::kWav: return "wav";
    case AudioFormat::kFlac: return "flac";
    case AudioFormat::kOgg: return "ogg";
    case AudioFormat::kMp3: return "mp3";
  }
  return "wav";
}

AudioFormat OutputFormat(const BandOptions& options, const std::string& outputPath) {
  if (options.format) return *options.format;
  return AudioFormatOfPath(outputPath).value_or(AudioFormat::kWav);
}

bool BandAvailable() {
#if LIRABELL_HAVE_BAND
  return true;
#else
  return false;
#endif
}

}  // namespace lirabell
