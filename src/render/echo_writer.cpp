#include "render/echo_writer.h"

#include <algorithm>
#include <array>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/cp932.h"
#include "platform/files.h"
#include "platform/message_catalog.h"
#include "platform/messages.h"
#include "render/reverb.h"

namespace lirabell {
namespace {

// Frames one thread works out at a time: 256 KiB of stereo samples.
constexpr std::uint64_t kPieceFrames = 65536;
constexpr int kMostThreads = 64;

// Works out output frames [begin, end) into `out`, split into pieces over
// the threads of `workers` (the last piece on this thread when there is
// only one worker); the started threads are returned, to be joined.
class EchoRounds {
 public:
  EchoRounds(const EchoShape& shape, const std::uint8_t* input, int workers)
      : shape_(shape), input_(input), sums_(static_cast<std::size_t>(workers)) {}

  std::uint64_t framesPerRound() const { return kPieceFrames * sums_.size(); }

  // Starts the round at `begin` into `out`; with one worker it is done on
  // this thread before Start returns.
  std::vector<std::jthread> Start(std::uint64_t begin, std::uint8_t* out) {
    std::vector<std::jthread> running;
    for (std::size_t w = 0; w < sums_.size(); ++w) {
      const std::uint64_t from = begin + w * kPieceFrames;
      if (from >= shape_.outFrames) break;
      const std::uint64_t to = std::min(from + kPieceFrames, shape_.outFrames);
      std::uint8_t* const at = out + (from - begin) * shape_.frameBytes();
      auto work = [this, w, from, to, at] { EchoFrames(shape_, input_, from, to, sums_[w], at); };
      if (sums_.size() == 1) {
        work();
        continue;
      }
      try {
        running.emplace_back(work);
      } catch (const std::system_error&) {
        work();  // no thread to be had: the same work here
      }
    }
    return running;
  }

 private:
  const EchoShape& shape_;
  const std::uint8_t* input_;
  std::vector<std::vector<int>> sums_;
};

bool WriteEchoedSamples(const EchoShape& shape, const std::uint8_t* input, int threads, const PieceWriter& write) {
  EchoRounds rounds(shape, input, std::clamp(threads, 1, kMostThreads));
  const std::uint64_t roundFrames = rounds.framesPerRound();
  const std::uint64_t roundBytes = std::min(roundFrames, shape.outFrames) * shape.frameBytes();
  std::array<std::vector<std::uint8_t>, 2> buffers{std::vector<std::uint8_t>(static_cast<std::size_t>(roundBytes)),
                                                   std::vector<std::uint8_t>(static_cast<std::size_t>(roundBytes))};
  // Round r + 1 is worked out while round r is written.
  std::size_t current = 0;
  rounds.Start(0, buffers[current].data());  // joined at the end of the statement
  for (std::uint64_t begin = 0; begin < shape.outFrames; begin += roundFrames) {
    const std::uint64_t next = begin + roundFrames;
    std::vector<std::jthread> running;
    if (next < shape.outFrames) running = rounds.Start(next, buffers[1 - current].data());
    const std::uint64_t frames = std::min(next, shape.outFrames) - begin;
    const bool ok = write(buffers[current].data(), static_cast<std::size_t>(frames * shape.frameBytes()));
    running.clear();  // joins
    if (!ok) return false;
    current = 1 - current;
  }
  return true;
}

}  // namespace

EchoedWrite WriteWaveFileWithEcho(const std::string& path, const WaveData& wave, int repeats, double delaySeconds,
                                  double level, int threads) {
  const auto delay = EchoDelayFrames(wave, delaySeconds);
  const auto shape = delay ? ShapeEcho(wave, *delay, repeats, level) : std::nullopt;
  // No echo to add: the wave as it is.
  if (!shape) return {WriteWaveFile(path, wave), wave.length};

  const std::uint64_t length = shape->outFrames * shape->frameBytes();
  const auto header = WaveFileHeader(wave, length);
  const bool ok = header && WriteFileReplacingWith(path, [&](const PieceWriter& write) {
                    return write(header->data(), header->size()) &&
                           WriteEchoedSamples(*shape, wave.data.data(), threads, write);
                  });
  if (!ok) ShowMessage(Sjis(msg::kCannotOpen));
  return {ok, static_cast<std::uint32_t>(length)};
}

}  // namespace lirabell
