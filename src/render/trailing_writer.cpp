/*
 * Moves the finished front of an in-memory sample block to a file while the rest is still being
 * made. Settled raises a high-water mark, and a worker thread, or the caller itself when there is
 * none, writes from the last written position up to it. Finish flushes the remainder, joins the
 * worker and reports whether the writes succeeded.
 */
#include "render/trailing_writer.h"

#include <algorithm>
#include <system_error>

#include "render/wave_data.h"

namespace lirabell {

TrailingWriter::TrailingWriter(const PlacedPieceWriter& write, ZeroedBlock& block, bool onThread,
                               const EchoShape* echo, std::vector<int>* echoRoom,
                               std::vector<std::uint8_t>* echoBuffer)
    : write_(write), block_(block), echo_(echo), echoRoom_(echoRoom), echoBuffer_(echoBuffer) {
  if (!onThread) return;
  try {
    // If the system refuses a thread, thread_ stays unjoinable and Settled and Finish write on the
    // caller's thread instead.
    thread_ = std::thread([this] { Run(); });
  } catch (const std::system_error&) {
  }
}

TrailingWriter::~TrailingWriter() { Finish(); }

void TrailingWriter::Settled(std::size_t bytes) {
  {
    const std::lock_guard lock(mutex_);
    // The mark never moves back and never passes the end of the block.
    settled_ = std::max(settled_, std::min(bytes, block_.bytes().size()));
  }
  if (thread_.joinable()) wake_.notify_one();
  else if (settled_ >= written_ + kPieceBytes) WriteUpTo(settled_, false);
}

bool TrailingWriter::Finish() {
  {
    const std::lock_guard lock(mutex_);
    done_ = true;
  }
  wake_.notify_one();
  // The destructor calls this again after an explicit Finish; by then the thread is joined and
  // finished_ set, so nothing is written twice.
  if (thread_.joinable()) thread_.join();
  else if (!finished_) WriteUpTo(settled_, true);
  finished_ = true;
  return ok_;
}

void TrailingWriter::Run() {
  for (;;) {
    std::size_t upTo = 0;
    bool done = false;
    {
      std::unique_lock lock(mutex_);
      // After a failed write nothing more is written: only the end is waited for.
      wake_.wait(lock, [this] { return done_ || (ok_ && settled_ >= written_ + kPieceBytes); });
      // Copied under the lock so that the slow write below runs without it and Settled is not held
      // up.
      upTo = settled_;
      done = done_;
    }
    WriteUpTo(upTo, done);
    if (done) return;
  }
}

void TrailingWriter::WriteUpTo(std::size_t upTo, bool all) {
  if (echo_ != nullptr) {
    // An echoed frame takes its echoes from the frames before it, as far
    // back as the last echo.
    const std::uint64_t frameBytes = echo_->frameBytes();
    const std::uint64_t end = all ? echo_->outFrames : std::min<std::uint64_t>(upTo / frameBytes, echo_->outFrames);
    // With 3 taps 1000 frames apart, reach is 3000: once 65536 frames are echoed, those before
    // 62536 can be given back.
    const std::uint64_t reach = static_cast<std::uint64_t>(echo_->taps) * echo_->delayFrames;
    while (ok_ && echoed_ < end) {
      const std::uint64_t to = std::min(echoed_ + kEchoPieceFrames, end);
      EchoFrames(*echo_, block_.bytes().data(), echoed_, to, *echoRoom_, echoBuffer_->data());
      ok_ = write_(kWaveHeaderSize + echoed_ * frameBytes, echoBuffer_->data(),
                   static_cast<std::size_t>((to - echoed_) * frameBytes));
      echoed_ = to;
      if (echoed_ > reach) GiveBackUpTo(static_cast<std::size_t>((echoed_ - reach) * frameBytes));
    }
    // Counted in bytes of the unechoed samples, without the tail, so that it stays comparable with
    // settled_.
    written_ = static_cast<std::size_t>(std::min(echoed_, echo_->frames) * frameBytes);
    return;
  }
  if (upTo <= written_ || !ok_) return;
  ok_ = write_(kWaveHeaderSize + written_, block_.bytes().data() + written_, upTo - written_);
  written_ = upTo;
  GiveBackUpTo(written_);
}

}  // namespace lirabell
