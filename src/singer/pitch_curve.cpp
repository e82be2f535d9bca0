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

// A note as the pitch curve sees it (grid points).
struct Held {
  std::size_t noteFrom = 0;       // the note's start
  std::size_t from = 0;           // its pitch from here (a consonant after a rest: earlier)
  std::size_t to = 0;             // the note's end
  float note = 60;
  bool legatoAfter = false;
  bool seam = false;              // it starts a recording of its own
  bool consonant = false;         // a gap in the voicing leads into it, before its beat
  std::size_t consonantFrom = 0;  // its consonant starts (the note before sounds up to here)
  std::size_t voicedFrom = 0;     // its vowel's onset
  std::size_t voicedTo = 0;       // its vowel ends (the next note's consonant starts)
  double offUsed = 0;             // of its middle, what the glide into it takes off the note
};

// The way a glide moves over an interval of `semitones`: the last (up to)
// two semitones slid into at an even pace, slowly enough to be heard as a
// slide, the rest of a wide interval leapt quickly before it (a quarter of
// the glide's time), as singers scoop into a note.
class GlideShape {
 public:
  explicit GlideShape(double semitones) {
    const double size = std::abs(semitones);
    if (size > kSlide) {
      leapTime_ = 0.25 * std::min(1.0, size - kSlide);
      leapPart_ = 1.0 - kSlide / size;
    }
  }
  // The share of the interval covered at the share `t` of the glide's time.
  double At(double t) const {
    t = std::clamp(t, 0.0, 1.0);
    if (t < leapTime_) return leapPart_ * t / leapTime_;
    return leapPart_ + (1.0 - leapPart_) * (t - leapTime_) / (1.0 - leapTime_);
  }
  // The share of the glide's time at which the share `w` of the interval is reached.
  double TimeOf(double w) const {
    w = std::clamp(w, 0.0, 1.0);
    if (w < leapPart_) return leapTime_ * w / leapPart_;
    return leapTime_ + (1.0 - leapTime_) * (w - leapPart_) / (1.0 - leapPart_);
  }
  // The slide starts here (share of the glide's time).
  double SlideFrom() const { return leapTime_; }

 private:
  static constexpr double kSlide = 2.0;
  double leapTime_ = 0;
  double leapPart_ = 0;
};

struct Glide {
  double start = 0;   // grid points
  double length = 0;
  double offB = 0;    // of the next note's middle, what it takes off the note
};

// Where a glide from `a` to `b` is sung. Its slide is heard only where the
// voice is voiced: across the join when the next syllable starts voiced (a
// vowel, n, m, a held vowel), else either at the end of the vowel before the
// consonant or at the next vowel's onset (a scoop into the note). Of each
// note's middle (its middle 60 %), at most 30 % of what is voiced may be more
// than a third of a semitone off the note, shared by the glides into and out
// of it, so short notes stay in tune: a glide that does not fit is placed
// elsewhere or made shorter.
Glide PlaceGlide(const Held& a, const Held& b, double glideMs) {
  const double interval = std::abs(static_cast<double>(b.note) - a.note);
  const GlideShape shape(interval);
  const double join = static_cast<double>(b.from);
  const double preferred = std::min(glideMs, 90.0 + 15.0 * interval) * 0.001 / kCurveStepSeconds;
  const double lengthA = static_cast<double>(a.to) - static_cast<double>(std::min(a.to, a.noteFrom));
  const double lengthB = static_cast<double>(b.to) - static_cast<double>(std::min(b.to, b.noteFrom));
  const double margin = 0.01 / kCurveStepSeconds;  // the voicing settles
  // The vowels on either side of b's consonant (the burst of b, d or g too
  // is no place for a slide).
  const double voicedEndA = b.consonant ? static_cast<double>(b.consonantFrom) - margin : 1e18;
  const double voicedStartB = b.consonant ? static_cast<double>(b.voicedFrom) + margin : -1e18;
  // Where two syllables meet, the crossfade and the first moments of the
  // next recording's voicing (often a glottal onset) are no place for it either.
  const double seamFrom = static_cast<double>(b.consonantFrom) - 0.025 / kCurveStepSeconds;
  const double seamTo = static_cast<double>(b.voicedFrom) + 0.04 / kCurveStepSeconds;
  const double middleA0 = static_cast<double>(a.noteFrom) + 0.2 * lengthA, middleA1 = join - 0.2 * lengthA;
  const double middleB0 = join + 0.2 * lengthB, middleB1 = static_cast<double>(b.to) - 0.2 * lengthB;
  auto span = [](double lo, double hi) { return std::max(0.0, hi - lo); };
  const double vowelA = static_cast<double>(a.consonant ? a.voicedFrom : a.from);
  const double vowelEndB = static_cast<double>(b.voicedTo);
  const double allowA = 0.3 * span(std::max(middleA0, vowelA), std::min(middleA1, voicedEndA)) - a.offUsed;
  const double allowB = 0.3 * span(std::max(middleB0, voicedStartB), std::min(middleB1, vowelEndB));
  // Shares of the glide's time: more than a quarter tone from a, within one of
  // b; more than a third of a semitone from a, within one of b.
  const double leaveA = shape.TimeOf(0.5 / interval), reachB = shape.TimeOf(1.0 - 0.5 / interval);
  const double offFromA = shape.TimeOf(1.0 / 3.0 / interval), onB = shape.TimeOf(1.0 - 1.0 / 3.0 / interval);
  const double slide = std::max(leaveA, shape.SlideFrom());
  const double fallback = std::max(1.0, std::min(preferred, 0.5 * std::min(lengthA, lengthB)));
  Glide best{join - 0.3 * fallback, fallback};
  const double target = 0.06 / kCurveStepSeconds;  // the slide heard between the notes: 60 ms
  double bestHeard = -1, bestClear = -1, bestOff = 0, bestDistance = 0;
  for (double length = preferred; length >= 0.4 * preferred && length >= 1; length -= 0.1 * preferred) {
    // The natural place: across the join, or the slide from the next vowel's onset.
    const double natural = b.consonant ? voicedStartB - slide * length : join - 0.3 * length;
    const double lo = join - 0.25 / kCurveStepSeconds, hi = join + 0.25 / kCurveStepSeconds;
    for (double start = lo; start <= hi; start += 1.0) {
      const double offA = span(std::max(start + offFromA * length, middleA0), std::min({join, middleA1, voicedEndA}));
      const double offB = span(std::max({join, middleB0, voicedStartB}),
                               std::min({start + onB * length, middleB1, vowelEndB}));
      if (offA > allowA + 1e-9 || offB > allowB + 1e-9) continue;
      // The slide between the notes that is heard, in one voiced stretch.
      const double from = start + slide * length, to = start + reachB * length;
      const double heard = b.consonant ? std::max(span(from, std::min(to, voicedEndA)), span(std::max(from, voicedStartB), to))
                                       : span(from, to);
      // And clear of where the two syllables meet.
      const double clear = b.seam ? std::max(span(from, std::min(to, seamFrom)), span(std::max(from, seamTo), to)) : heard;
      // Enough of it heard, then clear of the seam; then as little of the
      // notes' middles off as can be; then near its natural place.
      const double enough = std::min(heard, target);
      const double enoughClear = std::min(clear, target);
      const double off = offA + offB;
      const double distance = std::abs(start - natural);
      const bool better =
          enough > bestHeard + 0.5 ||
          (enough > bestHeard - 0.5 &&
           (enoughClear > bestClear + 0.5 ||
            (enoughClear > bestClear - 0.5 && (off < bestOff - 0.5 || (off <= bestOff + 0.5 && distance < bestDistance)))));
      if (better) {
        best = {start, length, offB};
        bestHeard = enough;
        bestClear = enoughClear;
        bestOff = off;
        bestDistance = distance;
      }
    }
    if (bestHeard >= target - 0.5 && bestClear >= target - 0.5) break;
  }
  return best;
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
      // note before goes on until the beat.
      const bool afterRest = i == 0 && (u == 0 || !units[u - 1].legatoAfter);
      Held h;
      h.noteFrom = PointOfUs(note.startUs, size);
      h.from = afterRest ? PointOfSample(unit.begin, size) : h.noteFrom;
      h.to = std::max(h.from, PointOfUs(note.endUs, size));
      h.note = static_cast<float>(note.note);
      h.legatoAfter = i + 1 < unit.notes.size() || unit.legatoAfter;
      const bool first = i == 0;
      // A gap in the voicing before the vowel (an unvoiced consonant, a burst).
      h.consonant = first && unit.voicedFrom > unit.begin + SecondsToSamples(0.01);
      h.consonantFrom = first ? PointOfSample(unit.begin + unit.fadeIn / 2, size) : h.from;
      h.seam = first;
      h.voicedFrom = first ? PointOfSample(unit.voicedFrom, size) : h.from;
      held.push_back(h);
    }
  }
  for (std::size_t h = 0; h < held.size(); ++h) {
    const bool intoNext = h + 1 < held.size() && held[h].legatoAfter && held[h + 1].consonant;
    held[h].voicedTo = intoNext ? held[h + 1].consonantFrom : held[h].to;
  }
  for (std::size_t h = 0; h < held.size(); ++h) {
    const std::size_t to = h + 1 < held.size() ? held[h + 1].from : size;
    for (std::size_t p = held[h].from; p < std::max(held[h].from, to) && p < size; ++p) pitch[p] = held[h].note;
  }
  // Glides over legato joins, where the sound is voiced, and vibrato on long notes.
  const double pointsPerSecond = 1.0 / kCurveStepSeconds;
  for (std::size_t h = 0; h < held.size(); ++h) {
    const Held& a = held[h];
    std::size_t vibratoEnd = a.to;
    if (h + 1 < held.size() && a.legatoAfter && settings.glideMs > 0) {
      Held& b = held[h + 1];
      if (b.note != a.note) {
        const Glide glide = PlaceGlide(a, b, settings.glideMs);
        b.offUsed = glide.offB;
        const double start = glide.start;
        const double length = std::max(1.0, glide.length);
        const auto from = static_cast<std::size_t>(std::clamp(std::min(start, static_cast<double>(b.from)), 0.0,
                                                              static_cast<double>(size)));
        const auto to = static_cast<std::size_t>(std::clamp(std::max(start + length, static_cast<double>(b.from)) + 1,
                                                            0.0, static_cast<double>(size)));
        const GlideShape shape(b.note - a.note);
        for (std::size_t p = from; p < to; ++p)
          pitch[p] = static_cast<float>(a.note + (b.note - a.note) * shape.At((static_cast<double>(p) - start) / length));
        vibratoEnd = std::min<std::size_t>(a.to, from);
      }
    }
    if (settings.vibratoCents > 0 && settings.vibratoHz > 0) {
      const auto start = a.from + static_cast<std::size_t>(settings.vibratoOnsetMs * 0.001 * pointsPerSecond);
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
