#include "render/echo_writer.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <memory>
#include <new>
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
// Threads that work out pieces, at most (each holds a 256 KiB buffer).
constexpr int kMostThreads = 16;

// The pieces of the echoed samples, each worked out into a buffer of the
// thread that takes it and written straight to its place in the file: the
// threads take the next piece not yet taken until none is left, so no thread
// waits for another, and a thread that could not be started leaves its share
// to the others.
class EchoPieces {
 public:
  EchoPieces(const EchoShape& shape, const std::uint8_t* input, int threads)
      : shape_(shape),
        input_(input),
        pieces_((shape.outFrames + kPieceFrames - 1) / kPieceFrames),
        buffers_(static_cast<std::size_t>(std::max(threads, 1))),
        sums_(buffers_.size()) {
    // Everything the pieces need is had here, before any thread starts: a
    // failed allocation throws from here with nothing running.
    const std::uint64_t frames = std::min(kPieceFrames, shape.outFrames);
    for (auto& buffer : buffers_) buffer.resize(static_cast<std::size_t>(frames * shape.frameBytes()));
    for (auto& sums : sums_) sums.resize(static_cast<std::size_t>(frames * shape.channels));
  }

  // Writes every piece, the first sample at byte `start` of the file; false
  // when a write failed (the threads stop taking pieces then). Returns once
  // every thread is done.
  bool WriteAll(std::uint64_t start, const PlacedPieceWriter& write) {
    {
      std::vector<std::jthread> helpers;
      try {
        helpers.reserve(buffers_.size() - 1);
        for (std::size_t t = 1; t < buffers_.size(); ++t)
          helpers.emplace_back([this, t, start, &write] { Work(t, start, write); });
      } catch (const std::system_error&) {
        // No more threads to be had: the ones there are take every piece.
      } catch (const std::bad_alloc&) {
      }
      Work(0, start, write);
    }  // joins the helpers
    return !failed_.load();
  }

 private:
  void Work(std::size_t t, std::uint64_t start, const PlacedPieceWriter& write) {
    std::uint8_t* const buffer = buffers_[t].data();
    while (!failed_.load(std::memory_order_relaxed)) {
      const std::uint64_t i = next_.fetch_add(1, std::memory_order_relaxed);
      if (i >= pieces_) return;
      const std::uint64_t from = i * kPieceFrames;
      const std::uint64_t to = std::min(from + kPieceFrames, shape_.outFrames);
      EchoFrames(shape_, input_, from, to, sums_[t], buffer);
      if (!write(start + from * shape_.frameBytes(), buffer, static_cast<std::size_t>((to - from) * shape_.frameBytes())))
        failed_.store(true);
    }
  }

  const EchoShape& shape_;
  const std::uint8_t* input_;
  const std::uint64_t pieces_;
  std::vector<std::vector<std::uint8_t>> buffers_;  // one a thread, the calling thread's first
  std::vector<std::vector<int>> sums_;              // each thread's working room
  std::atomic<std::uint64_t> next_{0};              // the first piece no thread has taken
  std::atomic<bool> failed_{false};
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
    pieces = std::make_unique<EchoPieces>(*shape, wave.data.data(), std::clamp(threads, 1, kMostThreads));
  } catch (const std::bad_alloc&) {
    ReportOutOfMemory();
    return {WriteWaveFile(path, wave), wave.length};
  }
  const std::uint64_t length = shape->outFrames * shape->frameBytes();
  const auto header = WaveFileHeader(wave, length);
  const bool ok = header && WriteFileReplacingWithPlaced(path, [&](const PlacedPieceWriter& write) {
                    return write(0, header->data(), header->size()) && pieces->WriteAll(header->size(), write);
                  });
  if (!ok) ShowMessage(Sjis(msg::kCannotOpen));
  return {ok, static_cast<std::uint32_t>(length)};
}

}  // namespace lirabell
