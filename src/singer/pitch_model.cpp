#include "singer/pitch_model.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace lirabell::singer {

std::uint64_t SongRandom::Next() {
  std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

double SongRandom::Uniform() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }

double SongRandom::Normal() {
  const double u = std::max(Uniform(), 1e-12);
  const double v = Uniform();
  return std::sqrt(-2.0 * std::log(u)) * std::cos(2.0 * std::numbers::pi * v);
}

std::uint64_t MixSeed(std::uint64_t seed, std::int64_t value) {
  auto bits = static_cast<std::uint64_t>(value);
  for (int i = 0; i < 8; ++i, bits >>= 8) {
    seed ^= bits & 0xFF;
    seed *= 0x100000001B3ull;
  }
  return seed;
}

TransitionShape::TransitionShape(double overshoot, double riseSeconds) {
  // The damping that overshoots by the share asked for (1: none).
  overshoot = std::clamp(overshoot, 0.0, 0.5);
  if (overshoot > 1e-4) {
    const double l = std::log(overshoot);
    zeta_ = -l / std::sqrt(std::numbers::pi * std::numbers::pi + l * l);
  }
  // The rise and the midpoint at a natural frequency of 1 rad/s, then the
  // frequency that gives the rise asked for.
  constexpr double kStep = 0.002;
  double t10 = -1, t50 = -1, t90 = -1;
  for (double t = 0; t < 20 && t90 < 0; t += kStep) {
    const double y = UnitAt(t);
    if (t10 < 0 && y >= 0.1) t10 = t;
    if (t50 < 0 && y >= 0.5) t50 = t;
    if (t90 < 0 && y >= 0.9) t90 = t;
  }
  omega_ = (t90 - t10) / std::max(riseSeconds, 1e-3);
  midpoint_ = t50 / omega_;
  // The decay's envelope under a thousandth of the step.
  const double damped = zeta_ < 1 ? std::sqrt(1 - zeta_ * zeta_) : 1.0;
  settled_ = (zeta_ < 1 ? std::log(1000.0 / damped) / zeta_ : 11.0) / omega_;
}

double TransitionShape::UnitAt(double t) const {
  if (t <= 0) return 0;
  if (zeta_ >= 1) return 1 - std::exp(-t) * (1 + t);
  const double wd = std::sqrt(1 - zeta_ * zeta_);
  return 1 - std::exp(-zeta_ * t) * (std::cos(wd * t) + zeta_ / wd * std::sin(wd * t));
}

double TransitionShape::At(double seconds) const {
  if (seconds <= 0) return 0;
  if (seconds >= settled_) return 1;
  return UnitAt(seconds * omega_);
}

}  // namespace lirabell::singer
