// The one writer of WAV files: the 44-byte header, then the samples, or
// their echo worked out on the way to the file. A whole wave in memory is
// written with it as well as an output still being mixed, whose parts go to
// the file as soon as they are told final.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "platform/files.h"
#include "platform/memory.h"
#include "render/reverb.h"
#include "render/wave_data.h"

namespace lirabell {

// Working room for a wave's echo: for each thread that works out pieces of
// it, a buffer of echoed frames and the sums behind them. Had before the
// file is opened, so that a wave whose echo has no room can be written
// otherwise.
class EchoRoom {
 public:
  // Echoed frames worked out and written at a time: 256 KiB of stereo.
  static constexpr std::uint64_t kPieceFrames = 65536;
  // Threads that work out pieces, at most.
  static constexpr int kMostThreads = 16;

  // Room for `threads` threads (1 to kMostThreads); nullopt when the memory
  // cannot be had.
  static std::optional<EchoRoom> For(const EchoShape& shape, int threads);

  std::size_t threads() const { return buffers_.size(); }

 private:
  friend class WaveFileWriter;
  std::vector<std::vector<std::uint8_t>> buffers_;
  std::vector<std::vector<int>> sums_;
};

// Writes the samples of a wave after its header, from the start as far as
// it is told that they are final: behind the mix that makes them, on a
// thread of its own or (without one) on the mixing thread whenever a piece
// is final; or all at once. With an echo the echoed samples are written
// instead (shape.outFrames frames, the tail after the last sample once every
// sample is final); what is told final all at once has its echo worked out
// by every thread of the room, in pieces that go straight to their place in
// the file. With a block, what is written, and with an echo every sample no
// echo still to be worked out takes, is given back to the system, so that an
// output is held only between the writing and the mixing.
class WaveFileWriter {
 public:
  struct Echoed {
    const EchoShape& shape;
    EchoRoom& room;
  };

  // `samples` stay in place until Finish has returned. `behind`: a thread of
  // its own writes what is final while the mix goes on.
  WaveFileWriter(const PlacedPieceWriter& write, std::span<const std::uint8_t> samples,
                 std::optional<Echoed> echo = std::nullopt, bool behind = false, ZeroedBlock* block = nullptr);
  ~WaveFileWriter();
  WaveFileWriter(const WaveFileWriter&) = delete;
  WaveFileWriter& operator=(const WaveFileWriter&) = delete;

  // The samples before `bytes` are final.
  void Settled(std::size_t bytes);

  // Writes what is final and not written yet (with an echo, the echo of
  // every frame) and waits for every thread; true when every write went
  // through.
  bool Finish();

 private:
  // Pieces of at least this much are written while the mix goes on.
  static constexpr std::size_t kPieceBytes = std::size_t{1} << 20;

  void Run();
  // `all`: every sample is final.
  void WriteUpTo(std::size_t upTo, bool all);
  // The echo of every frame from `echoed_` on, on every thread of the room.
  void WriteEchoOnEveryThread();
  void GiveBackUpTo(std::size_t bytes) {
    if (block_ != nullptr) givenBack_ = block_->GiveBack(givenBack_, bytes);
  }

  const PlacedPieceWriter& write_;
  std::span<const std::uint8_t> samples_;
  std::optional<Echoed> echo_;
  ZeroedBlock* block_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::size_t settled_ = 0;  // guarded by mutex_
  bool done_ = false;        // guarded by mutex_
  std::size_t written_ = 0;    // the writing thread's
  std::uint64_t echoed_ = 0;   // the writing thread's: echoed frames written
  std::size_t givenBack_ = 0;  // the writing thread's: where pages may next be given back
  bool ok_ = true;             // the writing thread's until it is joined
  bool finished_ = false;
  std::thread thread_;
};

// Writes the header and the wave's samples (`length` bytes, never more than
// `data` holds) through a temporary file beside the target. On any failure
// (no image, a file too long for the 32-bit RIFF size, the file cannot be
// written) shows "ファイルが開けませんでした。", leaves no file (an existing
// file stays as it was) and returns false.
bool WriteWaveFile(const std::string& path, const WaveData& wave);

struct EchoedWrite {
  bool written = false;
  std::uint32_t dataBytes = 0;  // the sample bytes of the file, with the echo
};

// Writes the file that WriteWaveFile would write after ApplyReverb(wave,
// repeats, delaySeconds, level), byte for byte and with the same messages,
// the echo worked out on `threads` threads; `wave` itself is left as it is.
// The bytes are the same for any number of threads.
EchoedWrite WriteWaveFileWithEcho(const std::string& path, const WaveData& wave, int repeats, double delaySeconds,
                                  double level, int threads);

}  // namespace lirabell
