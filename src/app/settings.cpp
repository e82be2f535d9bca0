/*
 * Moves the settings between a fixed 276-byte record and ConfigData, and loads the voice they
 * name. CConfigControl spans a run: its constructor lays down the defaults and reads the file over
 * them, and Save, called directly or by the destructor, writes the record back unless the file can
 * stand as it is. Reading and writing both go through Pack and UnpackPrefix, which hold the byte
 * layout. LoadVoiceLists needs the config filled beforehand, since it picks the voice by its index
 * and folder.
 */
#include "app/settings.h"

#include <algorithm>
#include <cstring>

#include "app/app_state.h"
#include "sing/voice.h"
#include "platform/byte_order.h"
#include "platform/cp932.h"
#include "platform/files.h"
#include "platform/messages.h"

namespace lirabell {
namespace {

// The cast keeps the bit pattern, so negative values survive the round trip through GetInt: -1 is
// stored as four 0xFF bytes.
void PutInt(std::uint8_t* at, std::int32_t v) { PutLe32(at, static_cast<std::uint32_t>(v)); }

std::int32_t GetInt(const std::uint8_t* at) { return static_cast<std::int32_t>(GetLe32(at)); }

// The ranges of the echo values in the settings dialog.
constexpr std::int32_t kMaxReverbDelay = 100;   // hundredths of a second
constexpr std::int32_t kMaxReverbLevel = 100;   // percent
constexpr std::int32_t kMaxReverbRepeats = 7;

// Field offsets of the 276-byte record.
constexpr std::size_t kFolderOffset = 0;
// Four 4-byte integers follow the folder text, which ends the record at 260 + 4 * 4 = 276.
constexpr std::size_t kVoiceIndexOffset = 260;
constexpr std::size_t kReverbDelayOffset = 264;
constexpr std::size_t kReverbLevelOffset = 268;
constexpr std::size_t kReverbRepeatsOffset = 272;

}  // namespace

std::string ConfigData::Folder() const {
  const char* begin = folder.data();
  // The search stops at the end of the array, so a folder field read from a file without a NUL is
  // still bounded.
  const char* end = std::find(begin, begin + folder.size(), '\0');
  return std::string(begin, end);
}

void ConfigData::SetFolder(const std::string& text) {
  // Cleared to the end so that no tail of a longer, earlier folder stays in the record, which Save
  // compares byte for byte.
  folder.fill('\0');
  // One byte is kept for the closing NUL; a longer text is cut.
  std::size_t n = std::min(text.size(), folder.size() - 1);
  std::memcpy(folder.data(), text.data(), n);
}

// The echo values are limited when used, not when stored. A level of 250 is used as 100 but packed
// as 250 again, so reading and saving alone do not alter the record.
std::int32_t ConfigData::UsedReverbDelay() const { return std::clamp(reverbDelay, 0, kMaxReverbDelay); }
std::int32_t ConfigData::UsedReverbLevel() const { return std::clamp(reverbLevel, 0, kMaxReverbLevel); }
std::int32_t ConfigData::UsedReverbRepeats() const { return std::clamp(reverbRepeats, 0, kMaxReverbRepeats); }

std::array<std::uint8_t, kConfigRecordSize> ConfigData::Pack() const {
  std::array<std::uint8_t, kConfigRecordSize> bytes{};
  std::memcpy(bytes.data() + kFolderOffset, folder.data(), folder.size());
  PutInt(bytes.data() + kVoiceIndexOffset, voiceIndex);
  PutInt(bytes.data() + kReverbDelayOffset, reverbDelay);
  PutInt(bytes.data() + kReverbLevelOffset, reverbLevel);
  PutInt(bytes.data() + kReverbRepeatsOffset, reverbRepeats);
  return bytes;
}

void ConfigData::UnpackPrefix(const std::uint8_t* bytes, std::size_t count) {
  // Starting from the current values lets a short file replace only what it covers: 264 bytes give
  // the folder and the voice index, and the three echo values stay.
  auto record = Pack();
  // An empty file gives no bytes at all (and possibly no buffer).
  if (bytes && count > 0) std::memcpy(record.data(), bytes, std::min(count, record.size()));
  std::memcpy(folder.data(), record.data() + kFolderOffset, folder.size());
  voiceIndex = GetInt(record.data() + kVoiceIndexOffset);
  reverbDelay = GetInt(record.data() + kReverbDelayOffset);
  reverbLevel = GetInt(record.data() + kReverbLevelOffset);
  reverbRepeats = GetInt(record.data() + kReverbRepeatsOffset);
}

CConfigControl::CConfigControl(const std::string& settingsPath, ConfigData& record, const ConfigData& defaults)
    : path(settingsPath), data(record) {
  // The defaults stand for whatever a short or unreadable file does not give.
  data = defaults;
  // SettingsFilePath gives an empty path when there is no settings folder; the run then works on
  // the defaults and writes nothing.
  if (path.empty()) {
    writable_ = false;
    return;
  }
  if (FileExists(path)) {
    startedWithoutFile_ = false;
    // A file of another size than the record is written anew at the end.
    std::vector<std::uint8_t> raw;
    // A failed read bars writing, so the file is not replaced by defaults. The bytes are
    // remembered only when they are the whole file; otherwise Save finds nothing to compare with.
    if (!ReadSettings(path, data, size, &raw)) writable_ = false;
    else if (FileSize(path) == raw.size()) stored_ = std::move(raw);
  } else if (PathExists(path)) {
    // Something stands at the path but cannot be opened, so it is left alone at the end.
    writable_ = false;
    ShowMessage(FillSjisMessage(msg::kSettingsUnreadable, {path}));
  }
  // Taken after loading, so Save can tell whether the run changed anything.
  const auto bytes = data.Pack();
  started_.assign(bytes.begin(), bytes.end());
}

CConfigControl::~CConfigControl() {
  if (!saved_) Save();
}

bool CConfigControl::Save() {
  // Set before the attempt, so the destructor does not try again after a Save that failed.
  saved_ = true;
  if (!writable_) return false;
  const auto bytes = data.Pack();
  const std::size_t count = static_cast<std::size_t>(std::clamp(size, 0, kConfigRecordSize));
  // The file already holds these bytes, which counts as success without a write.
  if (stored_ && stored_->size() == count && std::equal(stored_->begin(), stored_->end(), bytes.begin())) return true;
  // Started without a record and changed nothing: a record that another run
  // has written since then stands; only where there is still none are the
  // defaults written.
  if (startedWithoutFile_ && std::equal(started_.begin(), started_.end(), bytes.begin()) && PathExists(path))
    return true;
  if (!WriteSettings(path, data, size)) return false;
  // Remembers what is now on disk, so another Save without changes writes nothing.
  stored_ = std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(count));
  return true;
}

bool ReadSettings(const std::string& path, ConfigData& record, int size, std::vector<std::uint8_t>* raw) {
  std::size_t want = static_cast<std::size_t>(std::clamp(size, 0, kConfigRecordSize));
  auto bytes = ReadFileBytes(path, want);
  if (!bytes) {
    ShowCodedMessage(msg::kOpenFailed);
    return false;
  }
  record.UnpackPrefix(bytes->data(), bytes->size());
  // A count other than the size asked for is reported, but the bytes read have been taken over and
  // the call still succeeds.
  if (bytes->size() != static_cast<std::size_t>(size))
    ShowCodedMessage(msg::kRecordTooLarge);
  if (raw) *raw = std::move(*bytes);
  return true;
}

bool WriteSettings(const std::string& path, const ConfigData& record, int size) {
  auto bytes = record.Pack();
  std::size_t count = static_cast<std::size_t>(std::clamp(size, 0, kConfigRecordSize));
  if (!WriteFileReplacing(path, bytes.data(), count)) {
    ShowCodedMessage(msg::kOpenFailed);
    return false;
  }
  return true;
}

// True only for what can be opened for reading. PathExists also answers for what cannot, and the
// constructor tells an unreadable file from a missing one by that difference.
bool FileExists(const std::string& path) { return CanOpenForReading(path); }

std::string GetSettingsFolder() {
  const std::string appData = GetAppDataFolder();
  if (appData.empty()) {
    ShowMessage(Sjis(msg::kNoSettingsFolder));
    return {};
  }
  std::string folder = JoinPath(appData, "LirabellConv");
  if (!PathExists(folder)) CreateFolderPath(folder);
  return folder;
}

void CreateFolderPath(const std::string& path) { CreateFolderTree(path); }

std::string SettingsFilePath(const std::string& settingsFolder) {
  return settingsFolder.empty() ? std::string() : JoinPath(settingsFolder, "lirabell_conv_setup.ini");
}

void LoadVoiceLists(const std::string& voiceListPath, AppState& state) {
  if (state.voiceList) state.voiceList->Free();
  state.voiceList = CListFile::Load(voiceListPath, 2);
  ConfigData& config = state.config;
  // The stored index may not fit this list, so it is brought back to 0 before Cell uses it. In an
  // empty list 0 is no row either, which the return below catches.
  if (config.voiceIndex < 0 || config.voiceIndex >= state.voiceList->rowCount) config.voiceIndex = 0;
  if (state.sampleList) state.sampleList->Free();
  // Dropped at once, so the early return below does not leave the freed list in the state.
  state.sampleList.reset();
  // A voice list without rows names no voice folder: there is nothing to
  // load, and the conversion reports the missing voice.
  if (state.voiceList->rowCount == 0) {
    state.voiceFolder.clear();
    return;
  }
  state.voiceFolder = JoinPath(config.Folder(), state.voiceList->Cell(config.voiceIndex, 1));
  state.sampleList = CListFile::Load(JoinPath(state.voiceFolder, "samples.txt"), 3);
  DropRowsOutsideTheNoteRange(*state.sampleList);
}

}  // namespace lirabell
