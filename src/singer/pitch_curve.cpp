#include "singer/pitch_curve.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "singer/pitch_model.h"

namespace lirabell::singer {
namespace {

// Grid points per output sample.
constexpr double kPointsPerSample = 1.0 / (kSingRate * kCurveStepSeconds);

std::size_t PointOfSample(std::int64_t sample, std::size_t points) {
  if (sample <= 0 || points == 0) return 0;
  return std::min(points - 1, static_cast<std::size_t>(static_cast<double>(sample) * kPointsPerSample));
}
std::size_t PointOfUs(std::int64_t us, std::size_t points) {
  return PointOfSample(MicrosecondsToSamples(us), points);
}

// A step function of control points over the grid (before the first: `initial`).
std::vector<float> Steps(const std::vector<ControlPoint>& points, float initial, std::size_t size,
                         float (*map)(double)) {
  std::vector<float> out(size, initial);
  for (std::size_t i = 0; i < points.size(); ++i) {
    const std::size_t from = PointOfUs(points[i].us, size);
    const std::size_t to = i + 1 < points.size() ? PointOfUs(points[i + 1].us, size) : size;
    const float value = map(points[i].value);
    for (std::size_t p = from; p < std::max(from, to) && p < size; ++p) out[p] = value;
  }
  return out;
}

// A moving average over `width` points (linear time).
void Smooth(std::vector<float>& values, std::size_t width) {
  if (values.size() < 2 || width < 2) return;
  std::vector<double> prefix(values.size() + 1, 0.0);
  for (std::size_t i = 0; i < values.size(); ++i) prefix[i + 1] = prefix[i] + values[i];
  for (std::size_t i = 0; i < values.size(); ++i) {
    const std::size_t from = i >= width / 2 ? i - width / 2 : 0;
    const std::size_t to = std::min(values.size(), from + width);
    values[i] = static_cast<float>((prefix[to] - prefix[from]) / static_cast<double>(to - from));
  }
}

// A note as the pitch curve sees it (grid points).
struct Held {
  std::size_t noteFrom = 0;  // the note's start: its vowel is on the beat here
  std::size_t from = 0;      // its pitch from here (after a rest: from its consonant on)
  std::size_t to = 0;        // the note's end
  float note = 60;
  bool legatoAfter = false;  // the next note follows without a rest
};

// What one note does with its pitch, drawn from the song's random numbers.
struct Gesture {
  double target = 60;     // where it settles: the note and a little off it (semitones)
  double rise = 0;        // the move into it: 10-90 % time as a share of the glide
  double overshoot = 0;   // its overshoot as a share of the setting
  double lead = 0;        // its midpoint before the note's start, as a share of the usual
  double preparation = 0; // the dip before leaving the note, as a share of the setting
  double vibrato = 0;     // its vibrato's depth as a share of the setting
  double vibratoHz = 0;   // its rate as a share of the setting
  double onset = 0;       // its onset as a share of the setting
};

// The usual time from a join's pitch midpoint to the next vowel.
constexpr double kLeadSeconds = 0.048;
// Of the fluctuation setting, what each note is off as a whole (the rest is drift).
constexpr double kNoteErrorShare = 0.2;

std::vector<Gesture> GesturesOf(const std::vector<Held>& held, const SingerSettings& settings) {
  std::uint64_t seed = 0xCBF29CE484222325ull;
  for (const Held& h : held) seed = MixSeed(MixSeed(seed, static_cast<std::int64_t>(h.noteFrom)), std::lround(h.note));
  SongRandom random(seed);
  std::vector<Gesture> gestures(held.size());
  for (std::size_t i = 0; i < held.size(); ++i) {
    Gesture& g = gestures[i];
    // Every note draws the same numbers whatever the settings, so that
    // turning one part off leaves the others as they were.
    const double error = std::clamp(random.Normal(), -2.5, 2.5);
    g.target = held[i].note + error * kNoteErrorShare * settings.fluctuationCents / 100.0;
    g.rise = 0.8 + 0.4 * random.Uniform();
    g.overshoot = 0.75 + 0.5 * random.Uniform();
    g.lead = 0.5 + random.Uniform();
    g.preparation = 0.4 + 1.2 * random.Uniform();
    g.vibrato = 0.75 + 0.5 * random.Uniform();
    g.vibratoHz = 0.92 + 0.16 * random.Uniform();
    g.onset = 0.7 + 0.6 * random.Uniform();
  }
  return gestures;
}

// A raised cosine 1 at `centre`, 0 from `width` either side of it.
double Bump(double x, double centre, double width) {
  const double d = std::abs(x - centre);
  return d >= width ? 0.0 : 0.5 + 0.5 * std::cos(std::numbers::pi * d / width);
}

// 0 below `low`, 1 above `high`, smooth between.
double SmoothStep(double x, double low, double high) {
  const double t = std::clamp((x - low) / (high - low), 0.0, 1.0);
  return t * t * (3 - 2 * t);
}
}  // namespace

double Curve::AtSample(std::int64_t sample) const {
  if (values_.empty()) return 0;
  const double at = std::max(0.0, static_cast<double>(sample) * kPointsPerSample);
  const auto i = static_cast<std::size_t>(at);
  if (i + 1 >= values_.size()) return values_.back();
  const double f = at - static_cast<double>(i);
  return values_[i] * (1 - f) + values_[i + 1] * f;
}

double PitchHz(double semitones) {
  return std::clamp(440.0 * std::pow(2.0, (semitones - 69.0) / 12.0), 40.0, 1500.0);
}

Curve PitchCurve(const std::vector<SingerNote>& notes, const std::vector<SungUnit>& units,
                 const SongControls& controls, const SingerSettings& settings, std::int64_t length) {
  const std::size_t size = PointOfSample(std::max<std::int64_t>(length, 1), SIZE_MAX) + 2;
  Curve curve(size, units.empty() ? 60.0f : static_cast<float>(notes[units.front().notes.front()].note));
  std::vector<float>& pitch = curve.values();
  // Each note's pitch from its start (a unit's first from its consonant) to the next.
  std::vector<Held> held;
  for (std::size_t u = 0; u < units.size(); ++u) {
    const SungUnit& unit = units[u];
    for (std::size_t i = 0; i < unit.notes.size(); ++i) {
      const SingerNote& note = notes[unit.notes[i]];
      // After a rest the consonant takes the note's pitch; in legato the
      // note before goes on until the join moves it.
      const bool afterRest = i == 0 && (u == 0 || !units[u - 1].legatoAfter);
      Held h;
      h.noteFrom = PointOfUs(note.startUs, size);
      h.from = afterRest ? std::min(h.noteFrom, PointOfSample(unit.begin, size)) : h.noteFrom;
      h.to = std::max(h.noteFrom, PointOfUs(note.endUs, size));
      h.note = static_cast<float>(note.note);
      h.legatoAfter = i + 1 < unit.notes.size() || unit.legatoAfter;
      held.push_back(h);
    }
  }
  if (!held.empty()) {
    const std::vector<Gesture> gesture = GesturesOf(held, settings);
    constexpr double kStep = kCurveStepSeconds;
    // The notes' targets as steps, each one moved into as the join says: a
    // legato join by the damped response (overshoot included), after a rest
    // at once. What a step adds once it has settled is kept as a running sum.
    std::vector<double> settledSteps(size + 1, 0.0);
    std::vector<double> moves(size, 0.0);
    std::vector<double> vibratoEnd(held.size());
    for (std::size_t h = 0; h < held.size(); ++h) vibratoEnd[h] = static_cast<double>(held[h].to);
    for (std::size_t h = 1; h < held.size(); ++h) {
      const Held& a = held[h - 1];
      const Held& b = held[h];
      const double step = gesture[h].target - gesture[h - 1].target;
      if (step == 0) continue;
      if (!a.legatoAfter || settings.glideMs <= 0) {
        settledSteps[std::min(size, b.from)] += step;
        continue;
      }
      const double interval = std::abs(static_cast<double>(b.note) - a.note);
      const double lengthA = static_cast<double>(a.to - std::min(a.to, a.noteFrom)) * kStep;
      const double lengthB = static_cast<double>(b.to - std::min(b.to, b.noteFrom)) * kStep;
      // Wider intervals take longer; a short note leaves room for its middle.
      double rise = settings.glideMs * 0.001 * (0.7 + 0.105 * std::min(interval, 12.0)) * gesture[h].rise;
      rise = std::max(0.01, std::min({rise, 0.5 * lengthA, 0.5 * lengthB}));
      // (A wide leap overshoots by no more cents than one of a few
      // semitones; a short note is left before the voice swings back.)
      const double overshoot = interval >= 1 ? settings.overshootPercent / 100.0 * gesture[h].overshoot *
                                                   std::min(1.0, 1.5 / interval) * SmoothStep(lengthB, 0.1, 0.25)
                                             : 0.0;
      const TransitionShape shape(overshoot, rise);
      // The midpoint before the next vowel (in its consonant, where it has
      // one), but not over more than the last quarter of the note it leaves.
      const double lead = std::min(kLeadSeconds * gesture[h].lead, 0.25 * lengthA);
      const double midpoint = static_cast<double>(b.noteFrom) - lead / kStep;
      const double start = std::max(static_cast<double>(a.noteFrom), midpoint - shape.MidpointSeconds() / kStep);
      const double settled = start + shape.SettledSeconds() / kStep;
      for (auto p = static_cast<std::size_t>(std::ceil(start)); p < size && static_cast<double>(p) < settled; ++p)
        moves[p] += step * shape.At((static_cast<double>(p) - start) * kStep);
      settledSteps[std::min(size, static_cast<std::size_t>(std::max(0.0, std::ceil(settled))))] += step;
      vibratoEnd[h - 1] = std::min(vibratoEnd[h - 1], start);
      // The preparation: a dip against the leap just before leaving, in the
      // note's second half.
      if (interval >= 1 && settings.preparationCents > 0) {
        const double depth = settings.preparationCents / 100.0 * gesture[h].preparation * (step > 0 ? -1 : 1);
        const double centre = start - 0.02 / kStep;
        const double earliest = static_cast<double>(a.noteFrom) + 0.5 * lengthA / kStep;
        const double width = std::min(0.07 / kStep, centre - earliest);
        if (width >= 0.02 / kStep) {
          for (auto p = static_cast<std::size_t>(std::max(0.0, std::ceil(centre - width)));
               p < size && static_cast<double>(p) < centre + width; ++p)
            moves[p] += depth * Bump(static_cast<double>(p), centre, width);
        }
      }
    }
    double running = gesture.front().target;
    for (std::size_t p = 0; p < size; ++p) {
      running += settledSteps[p];
      pitch[p] = static_cast<float>(running + moves[p]);
    }
    // Vibrato on the longer notes: each at its own depth and rate, growing in
    // from its onset and fading before the voice leaves the note.
    if (settings.vibratoCents > 0 && settings.vibratoHz > 0) {
      for (std::size_t h = 0; h < held.size(); ++h) {
        const double seconds = static_cast<double>(held[h].to - std::min(held[h].to, held[h].noteFrom)) * kStep;
        const double depth = settings.vibratoCents / 100.0 * gesture[h].vibrato * SmoothStep(seconds, 0.3, 0.7);
        const double hz = settings.vibratoHz * gesture[h].vibratoHz;
        const double from = static_cast<double>(held[h].noteFrom) + settings.vibratoOnsetMs * 0.001 * gesture[h].onset / kStep;
        const double to = vibratoEnd[h];
        if (depth <= 0 || to - from < 1.0 / hz / kStep) continue;
        const double grow = 0.16 / kStep, fade = std::min(0.12 / kStep, 0.5 * (to - from));
        for (auto p = static_cast<std::size_t>(std::ceil(from)); p < size && static_cast<double>(p) < to; ++p) {
          const double since = static_cast<double>(p) - from;
          const double envelope = SmoothStep(since, 0, grow) * SmoothStep(to - static_cast<double>(p), 0, fade);
          pitch[p] += static_cast<float>(depth * envelope * std::sin(2 * std::numbers::pi * hz * since * kStep));
        }
      }
    }
    // Slow drift: a few slow waves of random rate and phase.
    if (settings.fluctuationCents > 0) {
      SongRandom random(MixSeed(0x5EEDull, static_cast<std::int64_t>(held.size())));
      constexpr double kRates[] = {0.45, 0.85, 1.45, 2.3};
      const double amplitude = settings.fluctuationCents / 100.0 * std::sqrt(2.0 / std::size(kRates));
      for (double rate : kRates) {
        const double hz = rate * (0.85 + 0.3 * random.Uniform());
        const double phase = 2 * std::numbers::pi * random.Uniform();
        const double step = 2 * std::numbers::pi * hz * kStep;
        // By rotation: one sine and cosine for the whole song.
        double c = std::cos(phase), s = std::sin(phase);
        const double rc = std::cos(step), rs = std::sin(step);
        for (std::size_t p = 0; p < size; ++p) {
          pitch[p] += static_cast<float>(amplitude * s);
          const double c2 = c * rc - s * rs;
          s = s * rc + c * rs;
          c = c2;
        }
      }
    }
  }
  if (settings.followBends && !controls.bends.empty()) {
    std::vector<float> bend = Steps(controls.bends, 0.0f, size, [](double v) { return static_cast<float>(v); });
    Smooth(bend, 8);
    for (std::size_t p = 0; p < size; ++p) pitch[p] += bend[p];
  }
  return curve;
}

Curve LevelCurve(const std::vector<SungUnit>& units,
                 const SongControls& controls, const SingerSettings& settings, std::int64_t length) {
  const std::size_t size = PointOfSample(std::max<std::int64_t>(length, 1), SIZE_MAX) + 2;
  Curve curve(size, 1.0f);
  if (units.empty()) return curve;
  auto gainDb = [](double value) {
    return static_cast<float>(40.0 * std::log10(std::clamp(value, 1.0, 127.0) / 127.0));
  };
  std::vector<float> db(size, 0.0f);
  if (settings.followExpression) {
    const std::vector<float> volume = Steps(controls.volume, 100.0f, size, [](double v) { return static_cast<float>(v); });
    const std::vector<float> expression =
        Steps(controls.expression, 127.0f, size, [](double v) { return static_cast<float>(v); });
    for (std::size_t p = 0; p < size; ++p) db[p] = gainDb(volume[p]) + gainDb(expression[p]);
  }
  // Relative to the level the song's notes usually start at.
  std::vector<float> starts;
  for (const SungUnit& unit : units) starts.push_back(db[PointOfSample(unit.beat, size)]);
  std::nth_element(starts.begin(), starts.begin() + static_cast<std::ptrdiff_t>(starts.size() / 2), starts.end());
  const float usual = starts[starts.size() / 2];
  for (float& value : db) value = std::clamp(value - usual, -24.0f, 6.0f);
  Smooth(db, 20);
  for (std::size_t p = 0; p < size; ++p) curve.values()[p] = static_cast<float>(std::pow(10.0, db[p] / 20.0));
  return curve;
}

std::vector<float> UnitGains(const std::vector<SingerNote>& notes, const std::vector<SungUnit>& units,
                             const SingerSettings& settings) {
  std::vector<float> db;
  for (const SungUnit& unit : units)
    db.push_back(settings.followExpression
                     ? 20.0f * static_cast<float>(std::log10(std::clamp(notes[unit.notes.front()].velocity, 1, 127) / 127.0))
                     : 0.0f);
  std::vector<float> sorted = db;
  float usual = 0;
  if (!sorted.empty()) {
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 2), sorted.end());
    usual = sorted[sorted.size() / 2];
  }
  for (float& value : db) value = static_cast<float>(std::pow(10.0, std::clamp(value - usual, -18.0f, 6.0f) / 20.0));
  return db;
}

}  // namespace lirabell::singer
