// The pieces of a singer's pitch movement, after the F0 control model of
// Saitou, Unoki and Akagi (Speech Communication, 2005): a note step is
// followed as a damped second-order system follows it (the voice overshoots
// the new note and settles), a leap is prepared by a small move the other
// way, a held note gets a vibrato of its own that grows in, and the pitch
// never stands quite still (slow drift, each note a little off).
//
// All of it is drawn from random numbers seeded by the song itself, so a
// song sounds the same on every run and with any number of threads, and no
// two notes of it move quite alike.
#pragma once

#include <cstdint>
#include <vector>

namespace lirabell::singer {

// A small random generator (splitmix64) whose numbers are the same on every
// system and compiler (the standard library's distributions are not).
class SongRandom {
 public:
  explicit SongRandom(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next();
  // Uniform in [0, 1).
  double Uniform();
  // Normal, mean 0 and standard deviation 1 (Box-Muller).
  double Normal();

 private:
  std::uint64_t state_;
};

// Mixes a value into a seed (FNV-1a over its bytes).
std::uint64_t MixSeed(std::uint64_t seed, std::int64_t value);

// The move from one note to the next: the unit step response of a damped
// second-order system whose overshoot past the new note is `overshoot` (a
// share of the step, 0: critically damped, none) and whose rise from 10 % to
// 90 % of the step takes `riseSeconds`.
class TransitionShape {
 public:
  TransitionShape(double overshoot, double riseSeconds);
  // The share of the step covered `seconds` after the move starts (0 before).
  double At(double seconds) const;
  // When it first covers half of the step.
  double MidpointSeconds() const { return midpoint_; }
  // From when on it stays within a thousandth of the step.
  double SettledSeconds() const { return settled_; }

 private:
  double UnitAt(double t) const;  // at a natural frequency of 1 rad/s
  double zeta_ = 1;
  double omega_ = 1;
  double midpoint_ = 0;
  double settled_ = 0;
};

}  // namespace lirabell::singer
