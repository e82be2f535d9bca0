// Writing a WAV file's samples behind the mix that makes them: each part of
// the output goes to the file as soon as it is told final, with the echo
// worked out on the way when there is one.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/files.h"
#include "platform/memory.h"
#include "render/reverb.h"

namespace lirabell {

// Writes the samples of an output from the start as far as it is told that
// they are final, behind the mix: on a thread of its own, or (without one)
// on the mixing thread whenever a piece is final. What is written, and with
// an echo every sample no echo still to be worked out takes, is given back to
// the system (`block`), so the output is held only between the writing and
// the mixing, and the mix goes on in pages freshly given back. The samples go
// to the file after its header (kWaveHeaderSize bytes).
class TrailingWriter {
 public:
  // With `echo`, the echoed samples (echo->outFrames frames, the tail after
  // the last sample written when every sample is final) instead of the
  // samples themselves; `echoRoom` is working room for EchoFrames and
  // `echoBuffer` holds kEchoPieceFrames echoed frames.
  TrailingWriter(const PlacedPieceWriter& write, ZeroedBlock& block, bool onThread, const EchoShape* echo = nullptr,
                 std::vector<int>* echoRoom = nullptr, std::vector<std::uint8_t>* echoBuffer = nullptr);
  ~TrailingWriter();
  TrailingWriter(const TrailingWriter&) = delete;
  TrailingWriter& operator=(const TrailingWriter&) = delete;

  // The samples before `bytes` are final.
  void Settled(std::size_t bytes);

  // Writes what is final and not written yet, and waits for the thread;
  // true when every write went through.
  bool Finish();

  // Echoed frames worked out and written at a time.
  static constexpr std::uint64_t kEchoPieceFrames = 65536;

 private:
  // Pieces of at least this much are written while the mix goes on.
  static constexpr std::size_t kPieceBytes = std::size_t{1} << 20;

  void Run();
  // `all`: every sample is final.
  void WriteUpTo(std::size_t upTo, bool all);
  void GiveBackUpTo(std::size_t bytes) { givenBack_ = block_.GiveBack(givenBack_, bytes); }

  const PlacedPieceWriter& write_;
  ZeroedBlock& block_;  // the output's samples
  std::mutex mutex_;
  std::condition_variable wake_;
  std::size_t settled_ = 0;  // guarded by mutex_
  bool done_ = false;        // guarded by mutex_
  const EchoShape* echo_;
  std::vector<int>* echoRoom_;
  std::vector<std::uint8_t>* echoBuffer_;
  std::size_t written_ = 0;    // the writing thread's
  std::uint64_t echoed_ = 0;   // the writing thread's: echoed frames written
  std::size_t givenBack_ = 0;  // the writing thread's: where pages may next be given back
  bool ok_ = true;             // the writing thread's until it is joined
  bool finished_ = false;
  std::thread thread_;
};

}  // namespace lirabell
