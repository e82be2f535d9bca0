// The continuous curves a song is sung along, on a grid of one millisecond:
// the pitch (in semitones, MIDI note numbers) and the level (a gain).
//
// Pitch: each note's own, a little off as a singer's is, moved into at
// legato joins the way a voice moves (pitch_model.h: overshoot, preparation,
// a midpoint before the next vowel, longer for wider intervals), vibrato on
// the longer notes (each its own, growing in), slow drift, and the melody
// channel's pitch bends. Level: velocity, channel volume and expression of
// the melody channel, smoothed and taken relative to the song's usual level.
#pragma once

#include <cstdint>
#include <vector>

#include "singer/voice_line.h"

namespace lirabell::singer {

// A control's value from a time on (microseconds).
struct ControlPoint {
  std::int64_t us = 0;
  double value = 0;
};

// The melody channel's expression, as the song gives it.
struct SongControls {
  std::vector<ControlPoint> bends;       // semitones (the range applied), in time order
  std::vector<ControlPoint> volume;      // CC 7, 0..127
  std::vector<ControlPoint> expression;  // CC 11, 0..127
};

// How the singer moves its pitch. The defaults are a human singer's (a
// soprano singing the PJS songs, measured from her recordings): every
// amount at 0 turns its part off.
struct SingerSettings {
  double vibratoCents = 80;      // the usual depth either way (each note's own varies around it); 0: none
  double vibratoHz = 5.9;        // the usual rate (each note's own varies around it); 0: none
  double vibratoOnsetMs = 50;    // after a note's start the vibrato grows in from here
  double glideMs = 60;           // a join's pitch transition (10-90 %) over a step of a few semitones; 0: none
  double overshootPercent = 45;  // how far past a new note the voice goes, in % of the step; 0: none
  double preparationCents = 25;  // the dip against a coming leap before leaving a note; 0: none
  double fluctuationCents = 20;  // slow drift on held notes (its standard deviation); 0: none
  double breathPercent = 100;    // a breath before a phrase after a rest, in % of its recording's level; 0: none
  bool followBends = true;
  bool followExpression = true;
};

// A curve on a 1 ms grid.
class Curve {
 public:
  Curve() = default;
  Curve(std::size_t points, float value) : values_(points, value) {}
  // At an output sample (kSingRate), linear between points, held past the ends.
  double AtSample(std::int64_t sample) const;
  std::vector<float>& values() { return values_; }
  const std::vector<float>& values() const { return values_; }

 private:
  std::vector<float> values_;
};

inline constexpr double kCurveStepSeconds = 0.001;

// The pitch curve (semitones) for `length` output samples.
Curve PitchCurve(const std::vector<SingerNote>& notes, const std::vector<SungUnit>& units,
                 const SongControls& controls, const SingerSettings& settings, std::int64_t length);

// The level curve (a gain around 1) for `length` output samples.
Curve LevelCurve(const std::vector<SungUnit>& units,
                 const SongControls& controls, const SingerSettings& settings, std::int64_t length);

// Each unit's gain from its first note's velocity, relative to the song's usual velocity.
std::vector<float> UnitGains(const std::vector<SingerNote>& notes, const std::vector<SungUnit>& units,
                             const SingerSettings& settings);

// The f0 (Hz) of a pitch in semitones, kept to what a voice can sing.
double PitchHz(double semitones);

}  // namespace lirabell::singer
