#include "singer/pitch_curve.h"

#include <algorithm>
#include <cmath>
#include <numbers>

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
  struct Held { std::size_t from; std::size_t to; float note; bool legatoAfter; bool unvoicedLead; };
  std::vector<Held> held;
  for (std::size_t u = 0; u < units.size(); ++u) {
    const SungUnit& unit = units[u];
    for (std::size_t i = 0; i < unit.notes.size(); ++i) {
      const SingerNote& note = notes[unit.notes[i]];
      // After a rest the consonant takes the note's pitch; in legato the
      // note before goes on until the beat.
      const bool afterRest = i == 0 && (u == 0 || !units[u - 1].legatoAfter);
      const std::size_t from = afterRest ? PointOfSample(unit.begin, size) : PointOfUs(note.startUs, size);
      const std::size_t to = PointOfUs(note.endUs, size);
      held.push_back({from, std::max(from, to), static_cast<float>(note.note),
                      i + 1 < unit.notes.size() || unit.legatoAfter, i == 0 && unit.unvoicedLead});
    }
  }
  for (std::size_t h = 0; h < held.size(); ++h) {
    const std::size_t to = h + 1 < held.size() ? held[h + 1].from : size;
    for (std::size_t p = held[h].from; p < std::max(held[h].from, to) && p < size; ++p) pitch[p] = held[h].note;
  }
  // Glides over legato joins (from a little before the beat, or from the
  // beat when an unvoiced consonant leads into it), and vibrato on long notes.
  const double pointsPerSecond = 1.0 / kCurveStepSeconds;
  for (std::size_t h = 0; h < held.size(); ++h) {
    const Held& a = held[h];
    std::size_t vibratoEnd = a.to;
    if (h + 1 < held.size() && a.legatoAfter && settings.glideMs > 0) {
      const Held& b = held[h + 1];
      const double interval = std::abs(b.note - a.note);
      if (interval > 0) {
        double glide = std::min(settings.glideMs, 80.0 + 15.0 * interval) / 1000.0 * pointsPerSecond;
        const double room = 0.5 * static_cast<double>(std::min(a.to - std::min(a.to, a.from), b.to - std::min(b.to, b.from)));
        glide = std::max(1.0, std::min(glide, room));
        const double start = static_cast<double>(b.from) - (b.unvoicedLead ? 0.0 : 0.3 * glide);
        const auto from = static_cast<std::size_t>(std::max(0.0, start));
        const auto to = std::min(size, static_cast<std::size_t>(start + glide) + 1);
        // Nearly straight, its ends rounded.
        for (std::size_t p = from; p < to; ++p) {
          const double t = std::clamp((static_cast<double>(p) - start) / glide, 0.0, 1.0);
          const double w = 0.8 * t + 0.2 * (0.5 - 0.5 * std::cos(std::numbers::pi * t));
          pitch[p] = static_cast<float>(a.note + (b.note - a.note) * w);
        }
        vibratoEnd = from;
      }
    }
    if (settings.vibratoCents > 0 && settings.vibratoHz > 0) {
      const auto start = a.from + static_cast<std::size_t>(settings.vibratoDelay * pointsPerSecond);
      const double fade = 0.25 * pointsPerSecond;
      const double tail = 0.05 * pointsPerSecond;
      for (std::size_t p = start; p < std::min(vibratoEnd, size); ++p) {
        const double since = static_cast<double>(p - start);
        const double left = static_cast<double>(vibratoEnd - p);
        const double depth = settings.vibratoCents / 100.0 * std::min({1.0, since / fade, left / tail});
        pitch[p] += static_cast<float>(depth * std::sin(2 * std::numbers::pi * settings.vibratoHz * since / pointsPerSecond));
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
