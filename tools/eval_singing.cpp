// How natural singing sounds, measured from the rendered WAV files and their
// plans the way a listener would hear it.
//
//   eval_singing songs SONG_FOLDER OUT_FOLDER [COUNT] [SEED]
//     writes the first COUNT songs of the folder (all when 0), each as it is
//     (NAME-clean.mid) and as a messy variant (NAME-messy.mid, karaoke_song.h's
//     "all"), and four songs with pitch bends on the melody channel
//     (bends-N.mid, made from the first songs: two with the default bend range
//     of 2 semitones, two with RPN 0 set to 12 and larger bends).
//   eval_singing measure WORK_FOLDER VOICE_FOLDER MODE...
//     reads WORK_FOLDER/songs/*.mid, and for each MODE (natural, default)
//     WORK_FOLDER/MODE/NAME.wav with its plan NAME.plan (the output of
//     --plan), and WORK_FOLDER/MODE.seconds (the render's wall time), and
//     prints the figures side by side.
//
// A line of the plan is a sung sample with its note, times and recording.
// The bends songs count for the bends figure only; the others for the rest.
// Frames are 10 ms for levels and 5 ms for the pitch track (YIN); the song's
// loud level is the 95th percentile of its frame levels.
//   coverage  per line, the share of the 10 ms frames from 20 ms after its
//             start to 20 ms before its end above loud - 35 dB
//   gaps      joins (the next line starts within 30 ms of this one's end)
//             with 100 ms or more in a row below loud - 40 dB within 150 ms
//             of the join
//   pitch     lines of 150 ms or more: median over the voiced frames of the
//             middle 60 % of the cents from the note plus the bend in force
//   formant warp  lines shifted 4 semitones or more from their recording:
//             the frequency scale (semitones) that best maps the LPC envelope
//             of the recording's vowel (the middle 40 % of its loud part) onto
//             that of the middle 40 % of the line; printed as the mean size
//   clicks    at every line start and end (measure/singing_measures.h)
//   vibrato   lines of 0.7 s or more whose cents track from 0.25 s after the
//             start to 50 ms before the end (at least two cycles) has a
//             4.5-8 Hz part of 10 cents or more (measure::VibratoCents)
//   portamento  joins of 2 semitones or more with 50 ms or more in a row of
//             voiced frames more than 50 cents inside both notes (within
//             200 ms of the join)
//   bends     voiced frames of the bends songs inside a line (30 ms from its
//             ends) while a bend is in force: within 50 cents of note + bend
//             (and, for comparison, of the bare note)
//   clipped   samples at -32768 or 32767 in any channel of any song
//   real-time factor  seconds of audio per second of the render's wall time
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "karaoke_song.h"
#include "measure/singing_measures.h"

namespace lirabell {
namespace {

using karaoke::Song;
using measure::Signal;

std::vector<std::string> FilesEndingIn(const std::string& folder, const std::string& ending) {
  std::vector<std::string> names;
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name.size() > ending.size() && name.compare(name.size() - ending.size(), ending.size(), ending) == 0)
        names.push_back(name);
    }
    closedir(dir);
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string Stem(const std::string& name) { return name.substr(0, name.rfind('.')); }

// --- the songs ---------------------------------------------------------------

// Bends on the longer notes of `song`: a ramp from the note's start over
// 150 ms to a bend of `sizes` (semitones, in turn), held, back to 0 at the
// note's end.
Song WithBends(Song song, double range, const std::vector<double>& sizes) {
  if (range != 2.0) song.bendRanges.push_back({0, range});
  std::size_t turn = 0;
  const std::int64_t step = std::max<std::int64_t>(1, song.division / 48);
  for (const karaoke::Note& note : song.notes) {
    const double start = karaoke::TickToMicroseconds(song, note.tick);
    const double end = karaoke::TickToMicroseconds(song, note.tick + note.duration);
    if (end - start < 400000) continue;
    const double size = sizes[turn++ % sizes.size()];
    const int target = static_cast<int>(std::lround(std::clamp(size / range, -1.0, 8191.0 / 8192.0) * 8192.0));
    const std::int64_t rampStart = note.tick + step * 4;
    for (std::int64_t t = rampStart; t < note.tick + note.duration - step; t += step) {
      const double into = (karaoke::TickToMicroseconds(song, t) - karaoke::TickToMicroseconds(song, rampStart)) / 150000.0;
      song.bends.push_back({t, static_cast<int>(std::lround(target * std::min(1.0, into)))});
      if (into >= 1.0) break;
    }
    song.bends.push_back({note.tick + note.duration, 0});
  }
  return song;
}

int MakeSongs(const std::string& folder, const std::string& out, std::size_t count, std::uint64_t seed) {
  std::vector<std::string> names = FilesEndingIn(folder, ".mid");
  if (names.empty()) {
    std::fprintf(stderr, "eval_singing: no .mid files in %s\n", folder.c_str());
    return 1;
  }
  if (count > 0 && names.size() > count) names.resize(count);
  mkdir(out.c_str(), 0777);
  std::vector<Song> firsts;
  for (std::size_t f = 0; f < names.size(); ++f) {
    Song clean;
    if (!karaoke::ReadSong(folder + "/" + names[f], clean)) continue;
    karaoke::WriteSongFile(clean, out + "/" + Stem(names[f]) + "-clean.mid");
    karaoke::WriteSongFile(karaoke::MakeVariant(clean, "all", seed * 1000003 + f * 101),
                           out + "/" + Stem(names[f]) + "-messy.mid");
    if (firsts.size() < 4) firsts.push_back(clean);
  }
  for (std::size_t b = 0; b < firsts.size(); ++b) {
    const Song bent = b < 2 ? WithBends(firsts[b], 2.0, {2.0, -1.0, 1.0, -2.0})
                            : WithBends(firsts[b], 12.0, {3.0, -4.0, 5.0, -3.0});
    karaoke::WriteSongFile(bent, out + "/bends-" + std::to_string(b + 1) + ".mid");
  }
  return 0;
}

// --- measuring ---------------------------------------------------------------

struct Line {
  int note = 0;
  double start = 0;  // seconds
  double end = 0;
  std::string sample;
  int sampleNote = 0;
  bool haveSample = false;
};

std::vector<Line> ReadPlan(const std::string& path) {
  std::vector<Line> lines;
  std::ifstream file(path);
  std::string text;
  while (std::getline(file, text)) {
    std::vector<std::string> f;
    std::stringstream fields(text);
    std::string field;
    while (std::getline(fields, field, '\t')) f.push_back(field);
    if (f.size() < 5) continue;
    Line line;
    line.note = std::atoi(f[1].c_str());
    line.start = std::atof(f[3].c_str()) / 1e6;
    line.end = std::atof(f[4].c_str()) / 1e6;
    if (f.size() >= 8 && !f[6].empty()) {
      line.sample = f[6];
      line.sampleNote = std::atoi(f[7].c_str());
      line.haveSample = true;
    }
    if (line.end > line.start) lines.push_back(line);
  }
  std::stable_sort(lines.begin(), lines.end(), [](const Line& a, const Line& b) { return a.start < b.start; });
  return lines;
}

// The bend in force (semitones) over time.
struct BendCurve {
  std::vector<std::pair<double, double>> points;  // seconds, semitones; sorted
  bool Any() const {
    return std::any_of(points.begin(), points.end(), [](const auto& p) { return p.second != 0.0; });
  }
  double At(double seconds) const {
    auto it = std::upper_bound(points.begin(), points.end(), std::pair{seconds, 1e300});
    return it == points.begin() ? 0.0 : std::prev(it)->second;
  }
};

BendCurve BendsOf(const Song& song) {
  BendCurve curve;
  std::vector<karaoke::BendRange> ranges = song.bendRanges;
  std::stable_sort(ranges.begin(), ranges.end(), [](const auto& a, const auto& b) { return a.tick < b.tick; });
  for (const karaoke::Bend& b : song.bends) {
    double range = 2.0;
    for (const auto& r : ranges)
      if (r.tick <= b.tick) range = r.semitones;
    curve.points.push_back({karaoke::TickToMicroseconds(song, b.tick) / 1e6, b.value / 8192.0 * range});
  }
  std::stable_sort(curve.points.begin(), curve.points.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  return curve;
}

struct Figures {
  std::vector<double> coverage;
  long joins = 0, gaps = 0;
  std::vector<double> pitchCents;  // per line, signed
  long pitchUnvoiced = 0;
  struct Warp {
    std::string sample;
    int shift = 0;
    std::vector<double> envelope;
  };
  std::vector<Warp> warps;
  long boundaries = 0, clicks = 0;
  long longNotes = 0, vibrato = 0;
  long largeJoins = 0, glides = 0;
  long bentFrames = 0, bentOnTarget = 0, bentOnBareNote = 0;
  long clipped = 0;
  double seconds = 0;
  int songs = 0;
  long lines = 0;

  void Add(Figures&& o) {
    coverage.insert(coverage.end(), o.coverage.begin(), o.coverage.end());
    pitchCents.insert(pitchCents.end(), o.pitchCents.begin(), o.pitchCents.end());
    for (Warp& w : o.warps) warps.push_back(std::move(w));
    joins += o.joins, gaps += o.gaps, pitchUnvoiced += o.pitchUnvoiced, boundaries += o.boundaries;
    clicks += o.clicks, longNotes += o.longNotes, vibrato += o.vibrato, largeJoins += o.largeJoins;
    glides += o.glides, bentFrames += o.bentFrames, bentOnTarget += o.bentOnTarget;
    bentOnBareNote += o.bentOnBareNote, clipped += o.clipped, seconds += o.seconds, songs += o.songs;
    lines += o.lines;
  }
};

double FrameDb(const std::vector<double>& levels, long i) {
  return i >= 0 && i < static_cast<long>(levels.size()) ? levels[static_cast<std::size_t>(i)] : -200.0;
}

Figures MeasureSong(const std::string& wavPath, const std::string& planPath, const Song& song, bool bendSong) {
  Figures fig;
  std::int64_t clipped = 0;
  const auto wave = measure::ReadWave(wavPath, &clipped);
  if (!wave) {
    std::fprintf(stderr, "eval_singing: %s is missing or not a 16-bit WAV file\n", wavPath.c_str());
    return fig;
  }
  const Signal& s = *wave;
  fig.clipped = clipped;
  fig.seconds = s.Seconds();
  fig.songs = 1;
  const std::vector<Line> lines = ReadPlan(planPath);
  const std::vector<double> levels = measure::FrameLevelsDb(s, 0.01);
  const double loud = measure::Percentile(levels, 95.0);
  measure::PitchOptions pitchOptions;
  pitchOptions.floorDb = loud - 35.0;
  const measure::PitchTrack track = measure::TrackPitch(s, pitchOptions);
  const double hop = track.hop;
  const BendCurve bends = BendsOf(song);
  auto frameCents = [&](long k, double note) {
    const double f = k >= 0 && k < static_cast<long>(track.f0.size()) ? track.f0[static_cast<std::size_t>(k)] : 0.0;
    return f > 0 ? measure::CentsFromNote(f, note) : NAN;
  };

  if (bendSong) {
    if (bends.Any())
      for (const Line& line : lines)
        for (long k = std::lround(std::ceil((line.start + 0.03) / hop)); k * hop <= line.end - 0.03; ++k) {
          const double bend = bends.At(k * hop);
          const double cents = frameCents(k, line.note);
          if (bend == 0.0 || std::isnan(cents)) continue;
          ++fig.bentFrames;
          fig.bentOnTarget += std::fabs(cents - bend * 100.0) <= 50.0;
          fig.bentOnBareNote += std::fabs(cents) <= 50.0;
        }
    return fig;
  }
  fig.lines = static_cast<long>(lines.size());

  for (std::size_t i = 0; i < lines.size(); ++i) {
    const Line& line = lines[i];
    const double length = line.end - line.start;
    // Coverage.
    long frames = 0, sounding = 0;
    for (long f = std::lround(std::ceil((line.start + 0.02) / 0.01 - 1e-9)); (f + 1) * 0.01 <= line.end - 0.02 + 1e-9; ++f) {
      ++frames;
      sounding += FrameDb(levels, f) > loud - 35.0;
    }
    if (frames > 0) fig.coverage.push_back(static_cast<double>(sounding) / static_cast<double>(frames));
    // Pitch.
    if (length >= 0.15) {
      std::vector<double> cents;
      for (long k = std::lround(std::ceil((line.start + 0.2 * length) / hop)); k * hop <= line.end - 0.2 * length; ++k) {
        const double c = frameCents(k, line.note);
        if (!std::isnan(c)) cents.push_back(c - bends.At(k * hop) * 100.0);
      }
      if (cents.size() >= 3) fig.pitchCents.push_back(measure::Median(cents));
      else ++fig.pitchUnvoiced;
    }
    // The envelope of a line far from its recording.
    if (line.haveSample && std::abs(line.note - line.sampleNote) >= 4) {
      auto envelope = measure::LpcEnvelopeDb(s, line.start + 0.3 * length, line.end - 0.3 * length);
      if (!envelope.empty()) fig.warps.push_back({line.sample, line.note - line.sampleNote, std::move(envelope)});
    }
    // Vibrato.
    if (length >= 0.7) {
      ++fig.longNotes;
      std::vector<double> cents;
      for (long k = std::lround(std::ceil((line.start + 0.25) / hop)); k * hop <= line.end - 0.05; ++k)
        cents.push_back(frameCents(k, line.note));
      fig.vibrato += measure::VibratoCents(cents, hop) >= 10.0;
    }
    // Joins: gaps and glides.
    if (i + 1 < lines.size() && std::fabs(lines[i + 1].start - line.end) <= 0.03) {
      const Line& next = lines[i + 1];
      const double join = next.start;
      ++fig.joins;
      long run = 0, longest = 0;
      for (long f = std::lround(std::floor((join - 0.15) / 0.01)); f * 0.01 < join + 0.15; ++f) {
        run = FrameDb(levels, f) < loud - 40.0 ? run + 1 : 0;
        longest = std::max(longest, run);
      }
      fig.gaps += longest >= 10;
      if (std::abs(next.note - line.note) >= 2) {
        ++fig.largeJoins;
        const double low = std::min(line.note, next.note) + 0.5;
        const double high = std::max(line.note, next.note) - 0.5;
        long inside = 0, most = 0;
        for (long k = std::lround(std::ceil((join - 0.2) / hop)); k * hop <= join + 0.2; ++k) {
          const double c = frameCents(k, low);
          const bool between = !std::isnan(c) && c > 0.0 && c < (high - low) * 100.0;
          inside = between ? inside + 1 : 0;
          most = std::max(most, inside);
        }
        fig.glides += most * hop >= 0.05 - 1e-9;
      }
    }
  }
  // Clicks at the lines' ends.
  std::vector<double> boundaries;
  for (const Line& line : lines) {
    boundaries.push_back(line.start);
    boundaries.push_back(line.end);
  }
  std::sort(boundaries.begin(), boundaries.end());
  double last = -1.0;
  for (double b : boundaries) {
    if (b - last < 0.001 || b + 0.025 >= s.Seconds()) continue;
    last = b;
    ++fig.boundaries;
    fig.clicks += measure::ClickAt(s, b);
  }
  return fig;
}

// The envelope of a recording's vowel: the middle 40 % of the span of its
// frames within 12 dB of its loudest.
std::vector<double> VowelEnvelope(const std::string& path) {
  const auto wave = measure::ReadWave(path);
  if (!wave) return {};
  const std::vector<double> levels = measure::FrameLevelsDb(*wave, 0.01);
  if (levels.empty()) return {};
  const double top = *std::max_element(levels.begin(), levels.end());
  long first = -1, last = -1;
  for (long i = 0; i < static_cast<long>(levels.size()); ++i)
    if (levels[static_cast<std::size_t>(i)] >= top - 12.0) {
      if (first < 0) first = i;
      last = i;
    }
  const double from = first * 0.01, to = (last + 1) * 0.01;
  return measure::LpcEnvelopeDb(*wave, from + 0.3 * (to - from), to - 0.3 * (to - from));
}

struct ModeResult {
  Figures fig;
  double warpMean = NAN, shiftMean = NAN;
  long warpNotes = 0;
  double wallSeconds = 0;
};

ModeResult MeasureMode(const std::string& work, const std::string& voice, const std::string& mode,
                       const std::vector<std::pair<std::string, Song>>& songs) {
  ModeResult result;
  std::vector<Figures> each(songs.size());
  std::atomic<std::size_t> nextSong{0};
  auto worker = [&] {
    for (std::size_t i; (i = nextSong++) < songs.size();) {
      const std::string base = work + "/" + mode + "/" + songs[i].first;
      each[i] = MeasureSong(base + ".wav", base + ".plan", songs[i].second, songs[i].first.rfind("bends-", 0) == 0);
    }
  };
  const unsigned threads = std::max(1u, std::min(4u, std::thread::hardware_concurrency()));
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < threads; ++t) pool.emplace_back(worker);
  for (std::thread& t : pool) t.join();
  for (Figures& f : each) result.fig.Add(std::move(f));
  std::map<std::string, std::vector<double>> references;
  double warpSum = 0, shiftSum = 0;
  for (const Figures::Warp& w : result.fig.warps) {
    auto found = references.find(w.sample);
    if (found == references.end()) {
      found = references.emplace(w.sample, VowelEnvelope(voice + "/" + w.sample)).first;
      if (found->second.empty())
        std::fprintf(stderr, "eval_singing: the recording %s/%s cannot be read or has no vowel to measure\n",
                     voice.c_str(), w.sample.c_str());
    }
    if (found->second.empty()) continue;
    warpSum += std::fabs(measure::EnvelopeWarpSemitones(found->second, w.envelope));
    shiftSum += std::abs(w.shift);
    ++result.warpNotes;
  }
  if (result.warpNotes > 0) {
    result.warpMean = warpSum / static_cast<double>(result.warpNotes);
    result.shiftMean = shiftSum / static_cast<double>(result.warpNotes);
  }
  std::ifstream seconds(work + "/" + mode + ".seconds");
  seconds >> result.wallSeconds;
  return result;
}

double Share(long part, long whole) { return whole > 0 ? 100.0 * static_cast<double>(part) / static_cast<double>(whole) : NAN; }

int Measure(const std::string& work, const std::string& voice, const std::vector<std::string>& modes) {
  std::vector<std::pair<std::string, Song>> songs;
  int pjsSongs = 0;
  for (const std::string& name : FilesEndingIn(work + "/songs", ".mid")) {
    Song song;
    if (!karaoke::ReadSong(work + "/songs/" + name, song)) continue;
    pjsSongs += name.rfind("bends-", 0) != 0;
    songs.emplace_back(Stem(name), std::move(song));
  }
  if (songs.empty()) {
    std::fprintf(stderr, "eval_singing: no songs in %s/songs\n", work.c_str());
    return 1;
  }
  std::vector<ModeResult> results;
  for (const std::string& mode : modes) results.push_back(MeasureMode(work, voice, mode, songs));

  std::printf("%d songs (clean and messy), %zu with pitch bends\n", pjsSongs, songs.size() - pjsSongs);
  std::printf("%-50s", "measure");
  for (const std::string& mode : modes) std::printf(" %12s", mode.c_str());
  std::printf("   goal\n");
  auto row = [&](const char* label, auto value, const char* format, const char* goal) {
    std::printf("%-50s", label);
    for (const ModeResult& r : results) {
      char cell[64];
      const double v = value(r);
      if (std::isnan(v)) std::snprintf(cell, sizeof cell, "-");
      else std::snprintf(cell, sizeof cell, format, v);
      std::printf(" %12s", cell);
    }
    std::printf("   %s\n", goal);
  };
  row("sung lines", [](const ModeResult& r) { return static_cast<double>(r.fig.lines); }, "%.0f", "");
  row("coverage: mean share of a line that sounds",
      [](const ModeResult& r) {
        double sum = 0;
        for (double c : r.fig.coverage) sum += c;
        return r.fig.coverage.empty() ? NAN : sum / static_cast<double>(r.fig.coverage.size());
      },
      "%.3f", ">= 0.95");
  row("coverage: lines at 0.9 or more (%)",
      [](const ModeResult& r) {
        const long n = std::count_if(r.fig.coverage.begin(), r.fig.coverage.end(), [](double c) { return c >= 0.9; });
        return Share(n, static_cast<long>(r.fig.coverage.size()));
      },
      "%.1f", ">= 90");
  row("gaps per 100 legato joins", [](const ModeResult& r) { return Share(r.fig.gaps, r.fig.joins); }, "%.1f", "<= 1");
  row("legato joins", [](const ModeResult& r) { return static_cast<double>(r.fig.joins); }, "%.0f", "");
  row("pitch: lines within 50 cents (%)",
      [](const ModeResult& r) {
        const long n = std::count_if(r.fig.pitchCents.begin(), r.fig.pitchCents.end(), [](double c) { return std::fabs(c) <= 50.0; });
        return Share(n, static_cast<long>(r.fig.pitchCents.size()));
      },
      "%.1f", ">= 98");
  row("pitch: median error (cents)",
      [](const ModeResult& r) {
        std::vector<double> size;
        for (double c : r.fig.pitchCents) size.push_back(std::fabs(c));
        return size.empty() ? NAN : measure::Median(size);
      },
      "%.1f", "<= 10");
  row("  lines measured (150 ms or more)",
      [](const ModeResult& r) { return static_cast<double>(r.fig.pitchCents.size()); }, "%.0f", "");
  row("  lines without a voiced middle", [](const ModeResult& r) { return static_cast<double>(r.fig.pitchUnvoiced); }, "%.0f", "");
  row("formant warp (semitones, mean size)", [](const ModeResult& r) { return r.warpMean; }, "%.2f", "<= 1");
  row("  lines shifted >= 4 semitones", [](const ModeResult& r) { return static_cast<double>(r.warpNotes); }, "%.0f", "");
  row("  their mean shift (semitones)", [](const ModeResult& r) { return r.shiftMean; }, "%.2f", "");
  row("clicks per 100 boundaries", [](const ModeResult& r) { return Share(r.fig.clicks, r.fig.boundaries); }, "%.2f", "<= 0.5");
  row("vibrato: lines of 0.7 s or more with it (%)", [](const ModeResult& r) { return Share(r.fig.vibrato, r.fig.longNotes); },
      "%.1f", ">= 80");
  row("  lines of 0.7 s or more", [](const ModeResult& r) { return static_cast<double>(r.fig.longNotes); }, "%.0f", "");
  row("portamento: joins of >= 2 semitones gliding (%)",
      [](const ModeResult& r) { return Share(r.fig.glides, r.fig.largeJoins); }, "%.1f", ">= 80");
  row("  joins of >= 2 semitones", [](const ModeResult& r) { return static_cast<double>(r.fig.largeJoins); }, "%.0f", "");
  row("bends: bent frames within 50 cents (%)",
      [](const ModeResult& r) { return Share(r.fig.bentOnTarget, r.fig.bentFrames); }, "%.1f", ">= 90");
  row("  of the bare note instead (%)",
      [](const ModeResult& r) { return Share(r.fig.bentOnBareNote, r.fig.bentFrames); }, "%.1f", "");
  row("  bent frames", [](const ModeResult& r) { return static_cast<double>(r.fig.bentFrames); }, "%.0f", "");
  row("clipped samples", [](const ModeResult& r) { return static_cast<double>(r.fig.clipped); }, "%.0f", "0");
  row("audio (seconds)", [](const ModeResult& r) { return r.fig.seconds; }, "%.1f", "");
  row("real-time factor",
      [](const ModeResult& r) { return r.wallSeconds > 0 ? r.fig.seconds / r.wallSeconds : NAN; }, "%.1f", "");
  return 0;
}

}  // namespace
}  // namespace lirabell

int main(int argc, char** argv) {
  using namespace lirabell;
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() >= 3 && args[0] == "songs")
    return MakeSongs(args[1], args[2], args.size() > 3 ? std::stoul(args[3]) : 0,
                     args.size() > 4 ? std::stoull(args[4]) : 12);
  if (args.size() >= 4 && args[0] == "measure")
    return Measure(args[1], args[2], std::vector<std::string>(args.begin() + 3, args.end()));
  std::fprintf(stderr,
               "usage: eval_singing songs SONG_FOLDER OUT_FOLDER [COUNT] [SEED]\n"
               "       eval_singing measure WORK_FOLDER VOICE_FOLDER MODE...\n");
  return 2;
}
