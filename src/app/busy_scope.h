// A window's "work is running" state for the length of a scope, the same in
// both windows: the outermost of nested scopes sets the window's busy flag
// and has the window show it (its cursor, its commands disabled); its end has
// the window show it no more, then clears the flag. What "show" means is the
// window's own.
#pragma once

#include <functional>
#include <utility>

namespace lirabell {

class BusyScope {
 public:
  // `show(true)` when the outermost scope begins, `show(false)` when it ends.
  using Show = std::function<void(bool busy)>;

  BusyScope(bool& busy, Show show) : busy_(busy), show_(std::move(show)), outermost_(!busy) {
    if (!outermost_) return;
    busy_ = true;
    show_(true);
  }
  ~BusyScope() {
    if (!outermost_) return;
    show_(false);
    busy_ = false;
  }
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;

 private:
  bool& busy_;
  Show show_;
  bool outermost_;
};

}  // namespace lirabell
