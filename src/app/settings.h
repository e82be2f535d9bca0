// The settings record and its file, and the voice selection.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/limits.h"

namespace lirabell {

struct AppState;

// The settings record, stored byte for byte as 276 bytes (little-endian):
// folder[260], voiceIndex, reverbDelay, reverbLevel, reverbRepeats.
struct ConfigData {
  std::array<char, kPathBufferSize> folder{};  // zero-terminated code page 932
  std::int32_t voiceIndex = 0;     // row of the voice list, from 0
  std::int32_t reverbDelay = 0;    // hundredths of a second, 0-100
  std::int32_t reverbLevel = 0;    // percent, 0-100
  std::int32_t reverbRepeats = 0;  // echoes, 0-7

  // The folder text up to its terminating zero.
  std::string Folder() const;
  // Stores at most 259 bytes of `text` and zero-fills the rest of the field.
  void SetFolder(const std::string& text);

  std::array<std::uint8_t, kConfigRecordSize> Pack() const;
  // Takes the first `count` bytes of `bytes` over the current record; the
  // fields beyond them keep their values.
  void UnpackPrefix(const std::uint8_t* bytes, std::size_t count);
};

// Loads the record when created and writes it back when destroyed.
class CConfigControl {
 public:
  CConfigControl(const std::string& path, ConfigData& data, const ConfigData& defaults);
  virtual ~CConfigControl();
  CConfigControl(const CConfigControl&) = delete;
  CConfigControl& operator=(const CConfigControl&) = delete;

  std::string path;
  ConfigData& data;
  int size = kConfigRecordSize;
};

bool ReadSettings(const std::string& path, ConfigData& record, int size);
// Replaces the file whole (temporary file and rename).
bool WriteSettings(const std::string& path, const ConfigData& record, int size);
bool FileExists(const std::string& path);
// The settings folder ("LirabellConv" in the application-data folder),
// created when missing.
std::string GetSettingsFolder();
void CreateFolderPath(const std::string& path);

// (Re)loads voiceList and sampleList of `state` and sets voiceFolder; may
// reset voiceIndex to 0.
void LoadVoiceLists(const std::string& voiceListPath, AppState& state);

}  // namespace lirabell
