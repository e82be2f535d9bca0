#include "singer/unit_threads.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace lirabell::singer {
namespace {

// The part of the mix unit u reaches: [from, to).
struct Reach {
  std::int64_t from = 0, to = 0;
  std::int64_t Length() const { return to - from; }
};
Reach ReachOf(const SungUnit& unit, std::size_t mixLength) {
  Reach r;
  r.from = std::max<std::int64_t>(0, unit.begin);
  r.to = std::min<std::int64_t>(unit.end, static_cast<std::int64_t>(mixLength));
  return r;
}

}  // namespace

bool SingUnitsInOrder(const std::vector<SungUnit>& units, std::vector<float>& mix, int jobs, const UnitSinger& sing,
                      const std::function<void(std::size_t u)>& added, const std::function<bool()>& stop) {
  const std::size_t count = units.size();
  const auto singStraight = [&](std::size_t u) {
    const Reach r = ReachOf(units[u], mix.size());
    if (r.Length() > 0) sing(u, std::span<float>(mix).subspan(static_cast<std::size_t>(r.from)), r.from);
  };
  const std::size_t threads = std::min<std::size_t>(static_cast<std::size_t>(std::max(1, jobs)), count);
  if (threads <= 1) {
    for (std::size_t u = 0; u < count; ++u) {
      if (stop()) return false;
      singStraight(u);
      added(u);
    }
    return true;
  }

  // A unit's state: not taken yet, taken by a thread, sung into its buffer
  // (or long, left for the calling thread to sing into the mix in its turn).
  enum class State : unsigned char { kWaiting, kTaken, kReady };
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<State> state(count, State::kWaiting);
  std::vector<std::vector<float>> buffers(count);
  std::size_t next = 0;       // the next unit to take
  std::size_t addedUpTo = 0;  // units before this are in the mix
  bool stopping = false;
  const std::size_t ahead = kUnitsAhead * threads;

  // Takes the next unit and sings it into its buffer (a long one is only
  // marked ready); false when there is nothing to take now. Called with the
  // lock held; unlocks it while singing.
  const auto takeOne = [&](std::unique_lock<std::mutex>& lock) {
    if (stopping || next >= count || next >= addedUpTo + ahead) return false;
    const std::size_t u = next++;
    state[u] = State::kTaken;
    const Reach r = ReachOf(units[u], mix.size());
    std::vector<float> buffer;
    if (r.Length() > 0 && r.Length() <= kLongUnitSamples) {
      lock.unlock();
      buffer.assign(static_cast<std::size_t>(r.Length()), 0.0f);
      if (!stop()) sing(u, buffer, r.from);
      lock.lock();
    }
    buffers[u] = std::move(buffer);
    state[u] = State::kReady;
    changed.notify_all();
    return true;
  };

  std::vector<std::jthread> pool;
  // Whatever way this function is left, the threads are told to stop
  // before they are joined.
  struct StopOnLeaving {
    std::mutex& mutex;
    std::condition_variable& changed;
    bool& stopping;
    ~StopOnLeaving() {
      {
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
      }
      changed.notify_all();
    }
  };
  const StopOnLeaving stopOnLeaving{mutex, changed, stopping};
  pool.reserve(threads - 1);
  for (std::size_t t = 1; t < threads; ++t) {
    pool.emplace_back([&] {
      std::unique_lock<std::mutex> lock(mutex);
      while (true) {
        if (takeOne(lock)) continue;
        if (stopping || next >= count) return;
        changed.wait(lock);
      }
    });
  }

  // The calling thread adds the units in order, and sings too while the
  // next one to add is not ready.
  for (std::size_t u = 0; u < count; ++u) {
    std::vector<float> buffer;
    {
      std::unique_lock<std::mutex> lock(mutex);
      while (state[u] != State::kReady) {
        if (stop()) return false;
        if (!takeOne(lock)) changed.wait(lock);
      }
      buffer = std::move(buffers[u]);
    }
    if (stop()) return false;
    const Reach r = ReachOf(units[u], mix.size());
    if (r.Length() > kLongUnitSamples) {
      singStraight(u);
    } else if (r.Length() > 0) {
      float* into = mix.data() + r.from;
      for (std::size_t i = 0; i < buffer.size(); ++i) into[i] += buffer[i];
    }
    {
      std::lock_guard<std::mutex> lock(mutex);
      addedUpTo = u + 1;
    }
    changed.notify_all();
    added(u);
  }
  return true;
}

}  // namespace lirabell::singer
