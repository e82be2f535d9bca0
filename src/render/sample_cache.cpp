#include "render/sample_cache.h"

#include <cmath>
#include <utility>

#include "platform/cp932.h"
#include "render/note_render.h"
#include "render/pitch_shift.h"
#include "render/time_stretch.h"

namespace lirabell {
namespace {

// Runs `make` with the messages it shows recorded into the entry (they are
// then shown through Replay, in order, like those of a later reuse).
template <typename Make>
std::pair<std::vector<RecordingSink::Entry>, std::shared_ptr<const WaveData>> Recorded(Make make) {
  RecordingSink recorder;
  std::shared_ptr<const WaveData> wave;
  {
    ScopedMessageSink scope(&recorder);
    wave = make();
  }
  return {std::move(recorder.entries), std::move(wave)};
}

std::size_t BytesOf(const std::shared_ptr<const WaveData>& wave) { return wave ? wave->data.size() : 0; }

}  // namespace

SampleCache::SampleCache(std::string voiceFolder, std::size_t budgetBytes)
    : voiceFolder_(std::move(voiceFolder)), budget_(budgetBytes) {}

std::shared_ptr<const WaveData> SampleCache::Replay(const Entry& entry) {
  for (const RecordingSink::Entry& message : entry.messages) ShowMessage(message.text, message.style);
  return entry.wave;
}

void SampleCache::Keep(std::size_t bytes) {
  if (held_ + bytes > budget_) {
    shifted_.clear();
    prepared_.clear();
    held_ = 0;
    for (const auto& [name, entry] : decoded_) held_ += BytesOf(entry.wave);
    if (held_ + bytes > budget_) {
      decoded_.clear();
      held_ = 0;
    }
  }
  held_ += bytes;
}

std::shared_ptr<const WaveData> SampleCache::Decoded(const std::string& fileName) {
  if (auto found = decoded_.find(fileName); found != decoded_.end()) return Replay(found->second);
  auto [messages, wave] = Recorded([&]() -> std::shared_ptr<const WaveData> {
    auto sample = std::make_shared<WaveData>();
    if (!ReadSampleFile(*sample, voiceFolder_, fileName)) return nullptr;
    if (sample->channels != 1 && sample->channels != 2) {
      ReportTagError("channels");
      return nullptr;
    }
    ScaleSamples(*sample, 0.5);
    if (sample->bitsPerSample != 16) {
      // A depth other than 8 or 16 bits is not taken as 16-bit samples.
      ShowMessage(Sjis(msg::kFileNotFound));
      return nullptr;
    }
    ConvertToStereo(*sample);
    return sample;
  });
  Keep(BytesOf(wave));
  const Entry& entry = decoded_[fileName] = Entry{std::move(messages), std::move(wave)};
  return Replay(entry);
}

std::shared_ptr<const WaveData> SampleCache::Shifted(const std::string& fileName,
                                                     const std::shared_ptr<const WaveData>& decoded, int semitones) {
  const auto key = std::make_tuple(fileName, semitones);
  if (auto found = shifted_.find(key); found != shifted_.end()) return Replay(found->second);
  auto [messages, wave] = Recorded([&]() -> std::shared_ptr<const WaveData> {
    auto copy = std::make_shared<WaveData>(*decoded);
    PitchShift(*copy, std::pow(2.0, semitones / 12.0));
    return copy;
  });
  Keep(BytesOf(wave));
  return Replay(shifted_[key] = Entry{std::move(messages), std::move(wave)});
}

std::shared_ptr<const WaveData> SampleCache::Prepared(const std::string& fileName,
                                                      const std::shared_ptr<const WaveData>& decoded, int semitones,
                                                      std::uint32_t length) {
  const auto key = std::make_tuple(fileName, semitones, length);
  if (auto found = prepared_.find(key); found != prepared_.end()) return Replay(found->second);
  // The shift's messages are recorded with the stretch's: a later use of
  // this entry shows both, as doing both again would.
  auto [messages, wave] = Recorded([&]() -> std::shared_ptr<const WaveData> {
    const std::shared_ptr<const WaveData> shifted = semitones != 0 ? Shifted(fileName, decoded, semitones) : decoded;
    auto copy = std::make_shared<WaveData>(*shifted);
    TimeStretch(*copy, static_cast<double>(copy->length) / static_cast<double>(length));
    return copy;
  });
  Keep(BytesOf(wave));
  return Replay(prepared_[key] = Entry{std::move(messages), std::move(wave)});
}

}  // namespace lirabell
