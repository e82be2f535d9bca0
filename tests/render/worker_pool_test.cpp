#include "render/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>
#include <thread>
#include <vector>

namespace lirabell {
namespace {

TEST(WorkerPool, ForEachCallsEveryIndexOnceOnAnyNumberOfJobs) {
  for (const int jobs : {1, 2, 5}) {
    WorkerPool pool(jobs);
    for (const std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{3}, std::size_t{1000}}) {
      std::vector<std::atomic<int>> calls(count);
      pool.ForEach(count, [&calls](std::size_t i) { ++calls[i]; });
      for (std::size_t i = 0; i < count; ++i) EXPECT_EQ(calls[i].load(), 1) << jobs << " jobs, index " << i;
    }
  }
}

// What a call throws reaches the caller once no call is running any more:
// none starts after ForEach has returned (the work lives on the caller's
// stack).
TEST(WorkerPool, WhatAWorkOrATaskThrowsReachesTheCaller) {
  WorkerPool pool(3);
  std::atomic<bool> returned{false};
  std::atomic<int> late{0};
  EXPECT_THROW(pool.ForEach(2000,
                            [&](std::size_t i) {
                              if (returned) ++late;
                              if (i == 17) throw std::runtime_error("no");
                              std::this_thread::yield();
                            }),
               std::runtime_error);
  returned = true;
  std::future<void> failed = pool.Start([] { throw std::runtime_error("no"); });
  EXPECT_THROW(failed.get(), std::runtime_error);
  // The pool goes on working after both, and nothing of the first ran late.
  std::atomic<int> after{0};
  pool.ForEach(50, [&after](std::size_t) { ++after; });
  EXPECT_EQ(after.load(), 50);
  EXPECT_EQ(late.load(), 0);
}

// A task started on the pool's only thread does not hold up a ForEach: the
// caller does every call itself and returns while the task still runs.
TEST(WorkerPool, ForEachDoesNotWaitForAThreadBusyWithATask) {
  WorkerPool pool(2);
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::future<void> task = pool.Start([released] { released.wait(); });
  std::atomic<int> calls{0};
  pool.ForEach(10, [&calls](std::size_t) { ++calls; });
  EXPECT_EQ(calls.load(), 10);
  EXPECT_EQ(task.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
  release.set_value();
  task.get();
}

TEST(WorkerPool, OneJobRunsATaskBeforeStartReturns) {
  WorkerPool pool(1);
  EXPECT_EQ(pool.jobs(), 1);
  const std::thread::id caller = std::this_thread::get_id();
  std::thread::id ranOn;
  std::future<void> task = pool.Start([&ranOn] { ranOn = std::this_thread::get_id(); });
  EXPECT_EQ(ranOn, caller);
  task.get();
}

}  // namespace
}  // namespace lirabell
