// Threads kept for a whole conversion: the shifts and stretches of each
// window of notes are shared out among them, and a window's notes are added
// on one of them while the next window is made. Starting threads anew for
// every window cost more than two cores gained on a five-minute song.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace lirabell {

class WorkerPool {
 public:
  // Work on `jobs` threads: the caller's and jobs - 1 of the pool's (fewer
  // when the system has no more to give; none for one job).
  explicit WorkerPool(int jobs);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // The threads the pool works on, the caller's included.
  int jobs() const { return static_cast<int>(threads_.size()) + 1; }

  // Calls work(i) once for each i below `count`, in no particular order, on
  // the caller's thread and any of the pool's that are free, and returns
  // when every call is done. What a call throws is thrown here (the first
  // one; the others' are lost).
  void ForEach(std::size_t count, const std::function<void(std::size_t)>& work);

  // Starts `task` on one of the pool's threads (on the caller's, before
  // returning, when the pool has none); the future has its end or what it
  // threw.
  std::future<void> Start(std::function<void()> task);

 private:
  void Post(std::function<void()> task);
  void Serve();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;  // guarded by mutex_
  bool stopping_ = false;                    // guarded by mutex_
  std::vector<std::thread> threads_;
};

}  // namespace lirabell
