#include "render/echo_writer.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <memory>
#include <new>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/cp932.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "platform/message_catalog.h"
#include "platform/messages.h"
#include "render/reverb.h"

namespace lirabell {
namespace {

// Frames worked out at a time: 256 KiB of stereo samples.
constexpr std::uint64_t kPieceFrames = 65536;
// Threads that work out pieces, at most (each holds two 256 KiB buffers).
constexpr int kMostThreads = 16;

// The pieces of the echoed samples, worked out by `workers` threads that
// stay for the whole file (worker w takes the pieces w, w + workers, ...)
// into a ring of buffers, two a worker, and handed out in order to the
// writing thread. A worker waits while its piece's buffer still holds one
// that has not been written. With no workers (or where no thread could be
// had) the writing thread works its pieces out itself.
class EchoPieces {
 public:
  EchoPieces(const EchoShape& shape, const std::uint8_t* input, int workers)
      : shape_(shape),
        input_(input),
        pieces_((shape.outFrames + kPieceFrames - 1) / kPieceFrames),
        workers_(static_cast<std::uint64_t>(std::max(workers, 1))),
        buffers_(static_cast<std::size_t>(2 * workers_)),
        sums_(static_cast<std::size_t>(workers_) + 1),
        readyPiece_(buffers_.size(), kNone) {
    // Everything the pieces need is had here, before any thread starts: a
    // failed allocation throws from here with nothing running.
    const std::uint64_t frames = std::min(kPieceFrames, shape.outFrames);
    for (auto& buffer : buffers_) buffer.resize(static_cast<std::size_t>(frames * shape.frameBytes()));
    for (auto& sums : sums_) sums.resize(static_cast<std::size_t>(frames * shape.channels));
    threads_.reserve(static_cast<std::size_t>(workers));
    try {
      for (int w = 0; w < workers; ++w) threads_.emplace_back([this, w] { Work(static_cast<std::uint64_t>(w)); });
    } catch (const std::system_error&) {
      // No more threads to be had: the pieces no thread takes are worked out
      // when they are asked for (see WriteNext).
    }
  }

  ~EchoPieces() { Stop(); }

  // Hands piece i (asked for in order 0, 1, 2, ...) to `write`; false when
  // the write failed, after which the workers stop.
  bool WriteNext(std::uint64_t i, const PieceWriter& write) {
    const std::size_t slot = static_cast<std::size_t>(i % buffers_.size());
    const std::uint64_t from = i * kPieceFrames;
    const std::uint64_t to = std::min(from + kPieceFrames, shape_.outFrames);
    if (TakenByThread(i)) {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [&] { return readyPiece_[slot] == i; });
    } else {
      EchoFrames(shape_, input_, from, to, sums_.back(), buffers_[slot].data());
    }
    const bool ok = write(buffers_[slot].data(), static_cast<std::size_t>((to - from) * shape_.frameBytes()));
    {
      std::lock_guard lock(mutex_);
      written_ = i + 1;
      if (!ok) stop_ = true;
    }
    changed_.notify_all();
    return ok;
  }

  std::uint64_t pieces() const { return pieces_; }

 private:
  static constexpr std::uint64_t kNone = ~std::uint64_t{0};

  bool TakenByThread(std::uint64_t i) const { return i % workers_ < threads_.size(); }

  void Work(std::uint64_t w) {
    std::vector<int>& sums = sums_[static_cast<std::size_t>(w)];
    for (std::uint64_t i = w; i < pieces_; i += workers_) {
      const std::size_t slot = static_cast<std::size_t>(i % buffers_.size());
      {
        // The buffer is free once the piece it held last has been written.
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return stop_ || i < written_ + buffers_.size(); });
        if (stop_) return;
      }
      const std::uint64_t from = i * kPieceFrames;
      EchoFrames(shape_, input_, from, std::min(from + kPieceFrames, shape_.outFrames), sums, buffers_[slot].data());
      {
        std::lock_guard lock(mutex_);
        readyPiece_[slot] = i;
      }
      changed_.notify_all();
    }
  }

  void Stop() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    changed_.notify_all();
    threads_.clear();  // joins
  }

  const EchoShape& shape_;
  const std::uint8_t* input_;
  const std::uint64_t pieces_;
  const std::uint64_t workers_;
  std::vector<std::vector<std::uint8_t>> buffers_;  // the ring, two a worker
  std::vector<std::vector<int>> sums_;  // each worker's working room, then the writing thread's
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::uint64_t> readyPiece_;  // the piece each buffer holds, once worked out
  std::uint64_t written_ = 0;              // pieces written so far
  bool stop_ = false;
  std::vector<std::jthread> threads_;
};

}  // namespace

EchoedWrite WriteWaveFileWithEcho(const std::string& path, const WaveData& wave, int repeats, double delaySeconds,
                                  double level, int threads) {
  const auto delay = EchoDelayFrames(wave, delaySeconds);
  const auto shape = delay ? ShapeEcho(wave, *delay, repeats, level) : std::nullopt;
  // No echo to add: the wave as it is.
  if (!shape) return {WriteWaveFile(path, wave), wave.length};

  // The pieces' buffers (a few MiB at the most) before the file: without
  // them, as without room for the echo in place, the wave goes unechoed.
  std::unique_ptr<EchoPieces> pieces;
  try {
    pieces = std::make_unique<EchoPieces>(*shape, wave.data.data(), threads <= 1 ? 0 : std::min(threads, kMostThreads));
  } catch (const std::bad_alloc&) {
    ReportOutOfMemory();
    return {WriteWaveFile(path, wave), wave.length};
  }
  const std::uint64_t length = shape->outFrames * shape->frameBytes();
  const auto header = WaveFileHeader(wave, length);
  const bool ok = header && WriteFileReplacingWith(path, [&](const PieceWriter& write) {
                    if (!write(header->data(), header->size())) return false;
                    for (std::uint64_t i = 0; i < pieces->pieces(); ++i)
                      if (!pieces->WriteNext(i, write)) return false;
                    return true;
                  });
  if (!ok) ShowMessage(Sjis(msg::kCannotOpen));
  return {ok, static_cast<std::uint32_t>(length)};
}

}  // namespace lirabell
