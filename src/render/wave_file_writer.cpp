#include "render/wave_file_writer.h"

#include <algorithm>
#include <atomic>
#include <new>
#include <system_error>

#include "platform/cp932.h"
#include "platform/message_catalog.h"
#include "platform/messages.h"

namespace lirabell {

std::optional<EchoRoom> EchoRoom::For(const EchoShape& shape, int threads) {
  EchoRoom room;
  try {
    const std::size_t count = static_cast<std::size_t>(std::clamp(threads, 1, kMostThreads));
    const std::uint64_t frames = std::min(kPieceFrames, shape.outFrames);
    room.buffers_.resize(count);
    room.sums_.resize(count);
    for (auto& buffer : room.buffers_) buffer.resize(static_cast<std::size_t>(frames * shape.frameBytes()));
    for (auto& sums : room.sums_) sums.resize(static_cast<std::size_t>(frames * shape.channels));
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
  return room;
}

WaveFileWriter::WaveFileWriter(const PlacedPieceWriter& write, std::span<const std::uint8_t> samples,
                               std::optional<Echoed> echo, bool behind, ZeroedBlock* block)
    : write_(write), samples_(samples), echo_(echo), block_(block) {
  if (!behind) return;
  try {
    thread_ = std::thread([this] { Run(); });
  } catch (const std::system_error&) {
    // No thread to be had: what is final is written on the mixing thread.
  }
}

WaveFileWriter::~WaveFileWriter() { Finish(); }

void WaveFileWriter::Settled(std::size_t bytes) {
  {
    const std::lock_guard lock(mutex_);
    settled_ = std::max(settled_, std::min(bytes, samples_.size()));
  }
  if (thread_.joinable()) wake_.notify_one();
  else if (settled_ >= written_ + kPieceBytes) WriteUpTo(settled_, false);
}

bool WaveFileWriter::Finish() {
  if (finished_) return ok_;
  {
    const std::lock_guard lock(mutex_);
    done_ = true;
  }
  wake_.notify_one();
  if (thread_.joinable()) thread_.join();
  else if (echo_ && ok_) WriteEchoOnEveryThread();
  else WriteUpTo(settled_, true);
  finished_ = true;
  return ok_;
}

void WaveFileWriter::Run() {
  for (;;) {
    std::size_t upTo = 0;
    bool done = false;
    {
      std::unique_lock lock(mutex_);
      // After a failed write nothing more is written: only the end is waited for.
      wake_.wait(lock, [this] { return done_ || (ok_ && settled_ >= written_ + kPieceBytes); });
      upTo = settled_;
      done = done_;
    }
    WriteUpTo(upTo, done);
    if (done) return;
  }
}

void WaveFileWriter::WriteUpTo(std::size_t upTo, bool all) {
  if (echo_) {
    // An echoed frame takes its echoes from the frames before it, as far
    // back as the last echo.
    const EchoShape& shape = echo_->shape;
    const std::uint64_t frameBytes = shape.frameBytes();
    const std::uint64_t end = all ? shape.outFrames : std::min<std::uint64_t>(upTo / frameBytes, shape.outFrames);
    const std::uint64_t reach = static_cast<std::uint64_t>(shape.taps) * shape.delayFrames;
    std::uint8_t* const buffer = echo_->room.buffers_[0].data();
    while (ok_ && echoed_ < end) {
      const std::uint64_t to = std::min(echoed_ + EchoRoom::kPieceFrames, end);
      EchoFrames(shape, samples_.data(), echoed_, to, echo_->room.sums_[0], buffer);
      ok_ = write_(kWaveHeaderSize + echoed_ * frameBytes, buffer, static_cast<std::size_t>((to - echoed_) * frameBytes));
      echoed_ = to;
      if (echoed_ > reach) GiveBackUpTo(static_cast<std::size_t>((echoed_ - reach) * frameBytes));
    }
    written_ = static_cast<std::size_t>(std::min(echoed_, shape.frames) * frameBytes);
    return;
  }
  if (upTo <= written_ || !ok_) return;
  ok_ = write_(kWaveHeaderSize + written_, samples_.data() + written_, upTo - written_);
  written_ = upTo;
  GiveBackUpTo(written_);
}

void WaveFileWriter::WriteEchoOnEveryThread() {
  // Each thread takes the next piece no thread has taken until none is left,
  // so no thread waits for another, and a thread that could not be started
  // leaves its share to the others.
  const EchoShape& shape = echo_->shape;
  EchoRoom& room = echo_->room;
  const std::uint64_t first = echoed_;
  const std::uint64_t pieces = (shape.outFrames - first + EchoRoom::kPieceFrames - 1) / EchoRoom::kPieceFrames;
  std::atomic<std::uint64_t> next{0};
  std::atomic<bool> failed{false};
  const auto work = [&](std::size_t t) {
    std::uint8_t* const buffer = room.buffers_[t].data();
    while (!failed.load(std::memory_order_relaxed)) {
      const std::uint64_t i = next.fetch_add(1, std::memory_order_relaxed);
      if (i >= pieces) return;
      const std::uint64_t from = first + i * EchoRoom::kPieceFrames;
      const std::uint64_t to = std::min(from + EchoRoom::kPieceFrames, shape.outFrames);
      EchoFrames(shape, samples_.data(), from, to, room.sums_[t], buffer);
      if (!write_(kWaveHeaderSize + from * shape.frameBytes(), buffer,
                  static_cast<std::size_t>((to - from) * shape.frameBytes())))
        failed.store(true);
    }
  };
  {
    std::vector<std::jthread> helpers;
    try {
      helpers.reserve(room.threads() - 1);
      for (std::size_t t = 1; t < room.threads() && t < pieces; ++t) helpers.emplace_back(work, t);
    } catch (const std::system_error&) {
      // No more threads to be had: the ones there are take every piece.
    } catch (const std::bad_alloc&) {
    }
    work(0);
  }  // joins the helpers
  ok_ = !failed.load();
  echoed_ = shape.outFrames;
  written_ = static_cast<std::size_t>(shape.frames * shape.frameBytes());
}

namespace {

// Writes the header for `length` bytes of samples and the writer's bytes
// through a temporary file; "ファイルが開けませんでした。" when it could not.
bool WriteWholeWave(const std::string& path, const WaveData& format, std::uint64_t length,
                    std::span<const std::uint8_t> samples, std::optional<WaveFileWriter::Echoed> echo) {
  const auto header = WaveFileHeader(format, length);
  const bool ok = header && WriteFileReplacingWithPlaced(path, [&](const PlacedPieceWriter& write) {
                    if (!write(0, header->data(), header->size())) return false;
                    WaveFileWriter writer(write, samples, echo);
                    writer.Settled(samples.size());
                    return writer.Finish();
                  });
  if (!ok) ShowMessage(Sjis(msg::kCannotOpen));
  return ok;
}

}  // namespace

bool WriteWaveFile(const std::string& path, const WaveData& wave) {
  // Never more bytes than the buffer holds.
  const std::uint64_t length = std::min<std::uint64_t>(wave.length, wave.data.size());
  return WriteWholeWave(path, wave, length, std::span(wave.data.data(), static_cast<std::size_t>(length)),
                        std::nullopt);
}

EchoedWrite WriteWaveFileWithEcho(const std::string& path, const WaveData& wave, int repeats, double delaySeconds,
                                  double level, int threads) {
  const auto delay = EchoDelayFrames(wave, delaySeconds);
  const auto shape = delay ? ShapeEcho(wave, *delay, repeats, level) : std::nullopt;
  // No echo to add: the wave as it is.
  if (!shape) return {WriteWaveFile(path, wave), wave.length};
  // The room (a few MiB at the most) before the file: without it, as without
  // room for the echo in place, the wave goes unechoed.
  std::optional<EchoRoom> room = EchoRoom::For(*shape, threads);
  if (!room) {
    ReportOutOfMemory();
    return {WriteWaveFile(path, wave), wave.length};
  }
  const std::uint64_t length = shape->outFrames * shape->frameBytes();
  const bool ok = WriteWholeWave(path, wave, length, wave.data, WaveFileWriter::Echoed{*shape, *room});
  return {ok, static_cast<std::uint32_t>(length)};
}

}  // namespace lirabell
