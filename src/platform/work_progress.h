// How far a long piece of work has come, and a request to stop it: told by
// the thread doing the work, read and asked by another (a window that shows
// a conversion's progress and has a Cancel button). The work looks at the
// request between its steps (notes, blocks) and stops there; everything is
// atomic, so telling costs a store and asking a load.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <utility>

namespace lirabell {

class WorkProgress {
 public:
  enum class Stage : int {
    kStarting,  // nothing counted yet
    kPlanning,  // the song read, its lyrics converted and its notes planned
    kSinging,   // notes sung: `done` of `total` notes
    kBand,      // the band rendered: `done` of `total` frames of 44.1 kHz
    kWriting,   // the output written
    kStopped,   // stopped as asked, leaving nothing behind
  };
  struct Figures {
    Stage stage = Stage::kStarting;
    std::int64_t done = 0;
    std::int64_t total = 0;
  };

  // Called on the working thread with the figures each time they change,
  // when set before the work starts (a caller that wants to hear rather
  // than look).
  void SetListener(std::function<void(const Figures&)> listener) { listener_ = std::move(listener); }

  // The work: a stage begins with `total` steps of it to do.
  void Begin(Stage stage, std::int64_t total) {
    done_.store(0, std::memory_order_relaxed);
    total_.store(total, std::memory_order_relaxed);
    stage_.store(static_cast<int>(stage), std::memory_order_release);
    if (listener_) listener_(Figures{stage, 0, total});
  }
  // The work: `done` steps of the stage are done.
  void Tell(std::int64_t done) {
    done_.store(done, std::memory_order_relaxed);
    if (listener_) listener_(Read());
  }

  // Any thread: where the work is (the figures of one moment, near enough
  // for showing them).
  Figures Read() const {
    Figures figures;
    figures.stage = static_cast<Stage>(stage_.load(std::memory_order_acquire));
    figures.total = total_.load(std::memory_order_relaxed);
    figures.done = done_.load(std::memory_order_relaxed);
    return figures;
  }

  // Any thread: asks the work to stop at its next step.
  void RequestStop() { stop_.store(true, std::memory_order_relaxed); }
  bool StopRequested() const { return stop_.load(std::memory_order_relaxed); }

 private:
  std::atomic<int> stage_{static_cast<int>(Stage::kStarting)};
  std::atomic<std::int64_t> done_{0};
  std::atomic<std::int64_t> total_{0};
  std::atomic<bool> stop_{false};
  std::function<void(const Figures&)> listener_;
};

// The calls the work makes, with no one watching when `progress` is null.
inline void BeginStage(WorkProgress* progress, WorkProgress::Stage stage, std::int64_t total) {
  if (progress) progress->Begin(stage, total);
}
inline void TellProgress(WorkProgress* progress, std::int64_t done) {
  if (progress) progress->Tell(done);
}
inline bool StopRequested(const WorkProgress* progress) { return progress && progress->StopRequested(); }

}  // namespace lirabell
