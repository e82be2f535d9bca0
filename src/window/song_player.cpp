/*
 * Cuts a WAV file held in memory down to its bare samples, and plays such samples through Qt's
 * default audio device. The player keeps the vector it is given as the storage behind a QByteArray
 * and a QBuffer, from which the sink pulls its data. Each of these only refers to the one before
 * it, so they are built from the samples up and taken down from the sink back.
 */
#include "window/song_player.h"

#include <QAudioFormat>
#include <QAudioSink>
#include <QBuffer>
#include <QMediaDevices>
#include <algorithm>
#include <cstring>
#include <utility>

namespace lirabell {
namespace {

std::uint32_t Le32(const std::uint8_t* p) {
  // Each byte is widened before the shift; as a plain int, a top byte of 0x80 or more would not
  // fit when shifted by 24.
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

std::uint16_t Le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

class QtAudioOutput : public AudioOutput {
 public:
  bool Start(std::vector<std::uint8_t> samples) override {
    Stop();
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull()) return false;
    QAudioFormat format;
    format.setSampleRate(44100);
    format.setChannelCount(2);
    format.setSampleFormat(QAudioFormat::Int16);
    if (!device.isFormatSupported(format)) return false;
    // The sink reads the samples where they are: the song is held once.
    samples_ = std::move(samples);
    // fromRawData copies nothing, so samples_ must not be resized or replaced while the sink is
    // reading.
    bytes_ = QByteArray::fromRawData(reinterpret_cast<const char*>(samples_.data()),
                                     static_cast<qsizetype>(samples_.size()));
    buffer_ = std::make_unique<QBuffer>(&bytes_);
    buffer_->open(QIODevice::ReadOnly);
    sink_ = std::make_unique<QAudioSink>(device, format);
    sink_->start(buffer_.get());
    return sink_->error() == QAudio::NoError;
  }
  void Stop() override {
    // The sink goes first because it reads from the buffer, which reads bytes_, which points into
    // samples_.
    if (sink_) sink_->stop();
    sink_.reset();
    buffer_.reset();
    bytes_.clear();
    samples_ = {};
  }
  bool Playing() const override {
    // A sink also turns idle when it runs short of data, so idleness counts as the end only once
    // the buffer is used up.
    if (!sink_ || sink_->error() != QAudio::NoError) return false;
    // Idle with everything read: the end was reached.
    return !(sink_->state() == QAudio::IdleState && buffer_->atEnd()) && sink_->state() != QAudio::StoppedState;
  }
  std::int64_t PlayedUs() const override { return sink_ ? sink_->processedUSecs() : 0; }

 private:
  std::vector<std::uint8_t> samples_;
  QByteArray bytes_;  // samples_ without a copy
  std::unique_ptr<QBuffer> buffer_;
  std::unique_ptr<QAudioSink> sink_;
};

}  // namespace

std::unique_ptr<AudioOutput> MakeSystemAudioOutput() { return std::make_unique<QtAudioOutput>(); }

std::vector<std::uint8_t> SamplesOfWaveFile(std::vector<std::uint8_t> file) {
  if (file.size() < 12 || std::memcmp(file.data(), "RIFF", 4) != 0 || std::memcmp(file.data() + 8, "WAVE", 4) != 0)
    return {};
  bool stereo16 = false;
  // Walks the chunks, each a four-byte tag and a size before its body. The format chunk has to
  // come before the data chunk, because stereo16 starts out false.
  for (std::size_t at = 12; at + 8 <= file.size();) {
    const std::uint32_t size = Le32(file.data() + at + 4);
    const std::size_t body = at + 8;
    const std::size_t available = std::min<std::size_t>(size, file.size() - body);
    if (std::memcmp(file.data() + at, "fmt ", 4) == 0 && available >= 16) {
      stereo16 = Le16(file.data() + body) == 1 && Le16(file.data() + body + 2) == 2 &&
                 Le32(file.data() + body + 4) == 44100 && Le16(file.data() + body + 14) == 16;
    } else if (std::memcmp(file.data() + at, "data", 4) == 0) {
      if (!stereo16) return {};
      // The samples moved to the front of the file's own buffer.
      const std::size_t frames = available / 4;
      // The tail is erased first, while body is still a valid offset. With body 44 and 10 bytes
      // available, frames is 2, so bytes from 52 on go and 8 remain.
      file.erase(file.begin() + static_cast<std::ptrdiff_t>(body + frames * 4), file.end());
      file.erase(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(body));
      return file;
    }
    // Chunks are padded to an even length: a body at 20 with 5 bytes puts the next chunk at 26.
    at = body + available + (available & 1);
    if (available < size) break;
  }
  return {};
}

}  // namespace lirabell
