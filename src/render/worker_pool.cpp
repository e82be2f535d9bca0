#include "render/worker_pool.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <new>
#include <system_error>
#include <utility>

namespace lirabell {

WorkerPool::WorkerPool(int jobs) {
  const int helpers = std::max(jobs, 1) - 1;
  try {
    threads_.reserve(static_cast<std::size_t>(helpers));
    for (int t = 0; t < helpers; ++t) threads_.emplace_back([this] { Serve(); });
  } catch (const std::system_error&) {
    // No more threads to be had: those there are do the work.
  }
}

WorkerPool::~WorkerPool() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

void WorkerPool::Post(std::function<void()> task) {
  {
    const std::lock_guard lock(mutex_);
    queue_.push_back(std::move(task));
  }
  wake_.notify_one();
}

void WorkerPool::Serve() {
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) return;  // stopping, with nothing left to do
      task = std::move(queue_.front());
      queue_.pop_front();
    }
    task();
  }
}

namespace {

// One ForEach's share-out. A pool thread that takes its part after the
// caller has finished every call finds it closed and leaves at once, so the
// caller never waits for a thread busy with something else.
struct Shares {
  std::size_t count = 0;
  const std::function<void(std::size_t)>* work = nullptr;
  std::atomic<std::size_t> next{0};
  std::mutex mutex;
  std::condition_variable left;
  int inside = 0;       // pool threads at work on it; guarded by mutex
  bool closed = false;  // guarded by mutex
  std::exception_ptr failed;  // guarded by mutex

  void Work() {
    try {
      for (std::size_t i = next++; i < count; i = next++) (*work)(i);
    } catch (...) {
      next = count;  // the others stop too
      const std::lock_guard lock(mutex);
      if (!failed) failed = std::current_exception();
    }
  }
};

}  // namespace

void WorkerPool::ForEach(std::size_t count, const std::function<void(std::size_t)>& work) {
  if (count == 0) return;
  const auto shares = std::make_shared<Shares>();
  shares->count = count;
  shares->work = &work;
  const std::size_t helpers = std::min(threads_.size(), count - 1);
  for (std::size_t t = 0; t < helpers; ++t) {
    // A helper that cannot be queued (no memory) is left out: the caller
    // and those queued do its share.
    try {
      Post([shares] {
        {
          const std::lock_guard lock(shares->mutex);
          if (shares->closed) return;
          ++shares->inside;
        }
        shares->Work();
        {
          const std::lock_guard lock(shares->mutex);
          --shares->inside;
        }
        shares->left.notify_all();
      });
    } catch (const std::bad_alloc&) {
      break;
    }
  }
  shares->Work();
  std::unique_lock lock(shares->mutex);
  shares->closed = true;
  shares->left.wait(lock, [&shares] { return shares->inside == 0; });
  if (shares->failed) std::rethrow_exception(shares->failed);
}

std::future<void> WorkerPool::Start(std::function<void()> task) {
  auto job = std::make_shared<std::packaged_task<void()>>(std::move(task));
  std::future<void> done = job->get_future();
  if (threads_.empty()) (*job)();
  else Post([job] { (*job)(); });
  return done;
}

}  // namespace lirabell
