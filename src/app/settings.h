// The settings record and its file, and the voice selection.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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

  // The echo as it is used: each value brought into the range the settings
  // dialog allows (delay 0-100, level 0-100, repeats 0-7); the record keeps
  // what was stored.
  std::int32_t UsedReverbDelay() const;
  std::int32_t UsedReverbLevel() const;
  std::int32_t UsedReverbRepeats() const;

  std::array<std::uint8_t, kConfigRecordSize> Pack() const;
  // Takes the first `count` bytes of `bytes` over the current record; the
  // fields beyond them keep their values.
  void UnpackPrefix(const std::uint8_t* bytes, std::size_t count);
};

// Loads the record when created and writes it back when destroyed (or
// earlier, with Save()). The file is written only when the record differs
// from what was read, or when there was no file: a run that changes nothing
// leaves the file alone, so changes another run made meanwhile survive (also
// a record another run wrote after this one started without one). A file
// that exists but cannot be read is never overwritten (that is said once,
// when it is found); without a settings folder (empty path) nothing is read
// or written.
class CConfigControl {
 public:
  CConfigControl(const std::string& path, ConfigData& data, const ConfigData& defaults);
  virtual ~CConfigControl();
  CConfigControl(const CConfigControl&) = delete;
  CConfigControl& operator=(const CConfigControl&) = delete;

  // Writes the record if needed; true when the file now holds it (or, when
  // this run changed nothing, a record another run wrote meanwhile).
  bool Save();

  std::string path;
  ConfigData& data;
  int size = kConfigRecordSize;

 private:
  bool writable_ = true;                  // false: no folder, or a file that could not be read
  std::optional<std::vector<std::uint8_t>> stored_;  // the bytes read at the start, if any
  std::vector<std::uint8_t> started_;                // the record this run started with
  bool startedWithoutFile_ = true;                    // there was no settings file at the start
  bool saved_ = false;
};

// Reads the first `size` bytes over the record; `raw`, when given, receives
// them as they were read.
bool ReadSettings(const std::string& path, ConfigData& record, int size, std::vector<std::uint8_t>* raw = nullptr);
// Replaces the file whole (temporary file and rename).
bool WriteSettings(const std::string& path, const ConfigData& record, int size);
bool FileExists(const std::string& path);
// The settings folder ("LirabellConv" in the application-data folder),
// created when missing. Empty (after a message) when there is no
// application-data folder to put it in.
std::string GetSettingsFolder();
void CreateFolderPath(const std::string& path);
// The settings file in `settingsFolder`; empty when the folder is.
std::string SettingsFilePath(const std::string& settingsFolder);

// (Re)loads voiceList and sampleList of `state` and sets voiceFolder; may
// reset voiceIndex to 0.
void LoadVoiceLists(const std::string& voiceListPath, AppState& state);

}  // namespace lirabell
