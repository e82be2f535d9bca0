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
//   eval_singing human SINGER_FOLDER SONGS_FOLDER WORK_FOLDER
//     how the pitch moves (measure/pitch_behaviour.h) in a human singer's
//     recordings, SINGER_FOLDER/NAME_song.wav with their phoneme labels
//     NAME.lab, and in natural singing's WORK_FOLDER/natural/NAME.wav (and
//     NAME.plan) of the same songs SONGS_FOLDER/NAME.mid: one table of
//     medians and quartiles, the singer's beside ours, with the figures
//     quoted for her in SINGER_FOLDER/MEASURES.md. Her notes: each written
//     note paired with one of her vowels (a i u e o N) by time, keeping both
//     orders (PairNotesWithVowels), starting at the vowel's onset and ending
//     at the next note's vowel where the score joins them and she does not
//     pause, else at her vowel's end; the consonant is the phone before the
//     vowel. Ours: the plan's lines, a note's lines taken together; the
//     consonant from the recording sung (or the kana).
//   eval_singing phrase SINGER_FOLDER SONGS_FOLDER WORK_FOLDER NAME OUT_FOLDER
//     the f0 of one phrase of song NAME, hers and ours, and its written
//     notes as data for a picture (see Phrase).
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
//             (a singer is a little off: her notes' median is about 24 cents)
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
//             200 ms of the join); a singer's moves are quicker and often
//             inside a consonant: `human` measures them beside hers
//   bends     voiced frames of the bends songs inside a line (30 ms from its
//             ends) while a bend is in force: the pitch's centre (the median
//             of the frames within 85 ms, one vibrato period, inside the
//             line) within 50 cents of note + bend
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
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "karaoke_song.h"
#include "measure/pitch_behaviour.h"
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
  std::int64_t tick = 0;
  int note = 0;
  double start = 0;  // seconds
  double end = 0;
  std::string syllable;  // UTF-8
  std::string sample;
  int sampleNote = 0;
  bool haveSample = false;
  std::string join;  // natural singing with a voice's joins: "a か", "- か" or "CV"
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
    line.tick = std::atoll(f[0].c_str());
    line.note = std::atoi(f[1].c_str());
    line.start = std::atof(f[3].c_str()) / 1e6;
    line.end = std::atof(f[4].c_str()) / 1e6;
    if (f.size() >= 6) line.syllable = f[5];
    if (f.size() >= 8 && !f[6].empty()) {
      line.sample = f[6];
      line.sampleNote = std::atoi(f[7].c_str());
      line.haveSample = true;
    }
    if (f.size() >= 9) line.join = f[8];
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
  long silentJoins = 0;               // legato joins with 60 ms or more of silence
  long longLines = 0, longShort = 0;  // lines of 0.3 s or more, and those sounding under 90 % of it
  long joinLines = 0, joinsTaken = 0;  // legato lines of a plan that names joins, and those sung from one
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
    silentJoins += o.silentJoins, longLines += o.longLines, longShort += o.longShort;
    joinLines += o.joinLines, joinsTaken += o.joinsTaken;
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
          // The pitch's centre: the median over one vibrato period around
          // the frame (within the line), from note + bend and from the note.
          std::vector<double> offTarget, offNote;
          const long reach = std::lround(0.085 / hop);
          for (long j = k - reach; j <= k + reach; ++j) {
            if (j * hop < line.start + 0.03 || j * hop > line.end - 0.03) continue;
            const double c = frameCents(j, line.note);
            if (std::isnan(c)) continue;
            offTarget.push_back(c - bends.At(j * hop) * 100.0);
            offNote.push_back(c);
          }
          ++fig.bentFrames;
          fig.bentOnTarget += std::fabs(measure::Median(offTarget)) <= 50.0;
          fig.bentOnBareNote += std::fabs(measure::Median(offNote)) <= 50.0;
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
    // A note of 0.3 s or more sounds for 90 % of its length or more (the
    // whole of it: a note that falls silent before it ends is heard so).
    if (length >= 0.3) {
      long whole = 0, heard = 0;
      for (long f = std::lround(std::ceil(line.start / 0.01 - 1e-9)); (f + 1) * 0.01 <= line.end + 1e-9; ++f) {
        ++whole;
        heard += FrameDb(levels, f) > loud - 35.0;
      }
      ++fig.longLines;
      fig.longShort += whole > 0 && static_cast<double>(heard) < 0.9 * static_cast<double>(whole);
    }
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
      fig.silentJoins += longest >= 6;
      if (!next.join.empty()) {
        ++fig.joinLines;
        fig.joinsTaken += next.join != "CV" && next.join.rfind("- ", 0) != 0;
      }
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
  row("legato joins with 60 ms or more of silence",
      [](const ModeResult& r) { return static_cast<double>(r.fig.silentJoins); }, "%.0f", "0");
  row("lines of 0.3 s or more sounding < 90 % of it",
      [](const ModeResult& r) { return static_cast<double>(r.fig.longShort); }, "%.0f", "0");
  row("  lines of 0.3 s or more", [](const ModeResult& r) { return static_cast<double>(r.fig.longLines); }, "%.0f", "");
  row("joins: legato lines sung from a recorded join (%)",
      [](const ModeResult& r) { return Share(r.fig.joinsTaken, r.fig.joinLines); }, "%.1f", ">= 80 (VCV)");
  row("pitch: lines within 50 cents (%)",
      [](const ModeResult& r) {
        const long n = std::count_if(r.fig.pitchCents.begin(), r.fig.pitchCents.end(), [](double c) { return std::fabs(c) <= 50.0; });
        return Share(n, static_cast<long>(r.fig.pitchCents.size()));
      },
      "%.1f", "");
  row("pitch: median error (cents)",
      [](const ModeResult& r) {
        std::vector<double> size;
        for (double c : r.fig.pitchCents) size.push_back(std::fabs(c));
        return size.empty() ? NAN : measure::Median(size);
      },
      "%.1f", "<= 25 (a singer's)");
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
      [](const ModeResult& r) { return Share(r.fig.glides, r.fig.largeJoins); }, "%.1f", "(--singer)");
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

// --- a human singer beside natural singing ------------------------------------

using measure::Consonant;
using measure::SungNote;

// What a syllable starts with, from its first kana (UTF-8).
Consonant ConsonantOfKana(const std::string& text) {
  static const std::string voiceless =
      "かきくけこさしすせそたちつてとはひふへほぱぴぷぺぽカキクケコサシスセソタチツテトハヒフヘホパピプペポ";
  static const std::string voiced =
      "がぎぐげござじずぜぞだぢづでどばびぶべぼまみむめもなにぬねのらりるれろやゆよわゐゑゔ"
      "ガギグゲゴザジズゼゾダヂヅデドバビブベボマミムメモナニヌネノラリルレロヤユヨワヰヱヴ";
  if (text.size() < 3) return Consonant::kNone;
  const std::string first = text.substr(0, 3);
  auto holds = [&](const std::string& set) {
    for (std::size_t i = 0; i + 3 <= set.size(); i += 3)
      if (set.compare(i, 3, first) == 0) return true;
    return false;
  };
  return holds(voiceless) ? Consonant::kVoiceless : holds(voiced) ? Consonant::kVoiced : Consonant::kNone;
}

// What a romaji syllable or phone starts with: k s t h p f ch sh ts (and
// their palatal forms) are voiceless, other consonants voiced; a vowel, the
// moraic nasal (n alone, N) or anything without a vowel after its letters
// none.
Consonant ConsonantOfRomaji(const std::string& text) {
  const std::size_t vowel = text.find_first_of("aiueo");
  if (text.empty() || text == "n" || text == "N" || vowel == 0) return Consonant::kNone;
  if (vowel == std::string::npos) return Consonant::kNone;
  return std::string_view("kstphfc").find(text[0]) != std::string_view::npos ? Consonant::kVoiceless : Consonant::kVoiced;
}

// What a plan line sings: the romaji of its recording's name (its last word,
// as in "a ka.wav"), else the kana of that name, else the syllable asked.
Consonant ConsonantOfLine(const Line& line) {
  if (line.haveSample) {
    std::string stem = line.sample.substr(line.sample.find_last_of("/\\") + 1);
    stem = stem.substr(0, stem.rfind('.'));
    stem = stem.substr(stem.find_last_of(' ') == std::string::npos ? 0 : stem.find_last_of(' ') + 1);
    const bool latin = !stem.empty() && std::all_of(stem.begin(), stem.end(), [](char c) {
      return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    });
    if (latin) return ConsonantOfRomaji(stem);
    if (static_cast<unsigned char>(stem.empty() ? 0 : stem[0]) >= 0xE3) return ConsonantOfKana(stem);
  }
  return ConsonantOfKana(line.syllable);
}

// The notes natural singing sang: the plan's lines, those of one note (same
// tick and note number, one after another) taken together.
std::vector<SungNote> NotesOfPlan(const std::vector<Line>& lines) {
  std::vector<SungNote> notes;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const Line& line = lines[i];
    if (i > 0 && lines[i - 1].tick == line.tick && lines[i - 1].note == line.note) {
      notes.back().end = std::max(notes.back().end, line.end);
      continue;
    }
    notes.push_back({line.start, line.end, line.note, ConsonantOfLine(line)});
  }
  return notes;
}

struct Phone {
  double start = 0, end = 0;  // seconds
  std::string name;
};

// A label file: `START END PHONE` a line, in units of 100 ns.
std::optional<std::vector<Phone>> ReadLabels(const std::string& path) {
  std::ifstream file(path);
  if (!file) return std::nullopt;
  std::vector<Phone> phones;
  std::string text;
  int number = 0;
  while (std::getline(file, text)) {
    ++number;
    std::stringstream fields(text);
    long long start = 0, end = 0;
    Phone phone;
    if (!(fields >> start >> end >> phone.name)) {
      if (text.find_first_not_of(" \t\r") == std::string::npos) continue;
      std::fprintf(stderr, "eval_singing: %s line %d is not START END PHONE\n", path.c_str(), number);
      return std::nullopt;
    }
    phone.start = static_cast<double>(start) / 1e7;
    phone.end = static_cast<double>(end) / 1e7;
    phones.push_back(phone);
  }
  return phones;
}

bool IsVowel(const std::string& phone) {
  return phone == "a" || phone == "i" || phone == "u" || phone == "e" || phone == "o" || phone == "N";
}

// The written notes (seconds, MIDI note) of a song.
struct WrittenNote {
  double start = 0, end = 0;
  int note = 60;
};
std::vector<WrittenNote> WrittenNotes(const Song& song) {
  std::vector<WrittenNote> notes;
  for (const karaoke::Note& n : song.notes)
    notes.push_back({karaoke::TickToMicroseconds(song, n.tick) / 1e6,
                     karaoke::TickToMicroseconds(song, n.tick + n.duration) / 1e6, n.key});
  return notes;
}

// Pairs the written notes with the vowels in order, by time: the
// alignment that keeps both orders and costs least, a pair costing how far
// the vowel's onset is from the note's start and a note or vowel left out
// 0.2 s. Returns, for each note, its vowel's index in `vowels` (-1: none).
std::vector<long> PairNotesWithVowels(const std::vector<WrittenNote>& notes, const std::vector<double>& vowels) {
  const std::size_t n = notes.size(), m = vowels.size();
  constexpr double kSkip = 0.2;
  std::vector<std::vector<double>> cost(n + 1, std::vector<double>(m + 1, 0.0));
  for (std::size_t i = 1; i <= n; ++i) cost[i][0] = kSkip * static_cast<double>(i);
  for (std::size_t j = 1; j <= m; ++j) cost[0][j] = kSkip * static_cast<double>(j);
  for (std::size_t i = 1; i <= n; ++i)
    for (std::size_t j = 1; j <= m; ++j)
      cost[i][j] = std::min({cost[i - 1][j - 1] + std::fabs(vowels[j - 1] - notes[i - 1].start),
                             cost[i - 1][j] + kSkip, cost[i][j - 1] + kSkip});
  std::vector<long> pair(n, -1);
  for (std::size_t i = n, j = m; i > 0 && j > 0;) {
    if (cost[i][j] == cost[i - 1][j - 1] + std::fabs(vowels[j - 1] - notes[i - 1].start)) {
      pair[i - 1] = static_cast<long>(j - 1);
      --i, --j;
    } else if (cost[i][j] == cost[i - 1][j] + kSkip) {
      --i;
    } else {
      --j;
    }
  }
  return pair;
}

// The singer's notes from her labels: each written note from its vowel's
// onset to the next note's vowel when the score joins them and she sings on
// (no pause between), else to her vowel's end. `offsets` gets each pair's
// vowel onset minus note start, `labelled` the lengths (seconds) of the
// consonants before her vowels by kind.
struct LabelledNotes {
  std::vector<SungNote> notes;
  std::vector<double> offsets;
  long written = 0;
  std::vector<double> voicelessLabels, voicedLabels;
};
LabelledNotes NotesOfLabels(const std::vector<WrittenNote>& written, const std::vector<Phone>& phones) {
  LabelledNotes out;
  out.written = static_cast<long>(written.size());
  std::vector<std::size_t> vowelPhone;
  std::vector<double> onsets;
  for (std::size_t p = 0; p < phones.size(); ++p)
    if (IsVowel(phones[p].name)) {
      vowelPhone.push_back(p);
      onsets.push_back(phones[p].start);
    }
  const std::vector<long> pair = PairNotesWithVowels(written, onsets);
  for (std::size_t i = 0; i < written.size(); ++i) {
    if (pair[i] < 0) continue;
    const std::size_t p = vowelPhone[static_cast<std::size_t>(pair[i])];
    SungNote note{phones[p].start, phones[p].end, written[i].note, Consonant::kNone};
    if (p > 0) {
      note.consonant = IsVowel(phones[p - 1].name) || phones[p - 1].name == "pau" || phones[p - 1].name == "cl"
                           ? Consonant::kNone
                           : ConsonantOfRomaji(phones[p - 1].name + "a");
      const double length = phones[p - 1].end - phones[p - 1].start;
      if (note.consonant == Consonant::kVoiceless) out.voicelessLabels.push_back(length);
      if (note.consonant == Consonant::kVoiced) out.voicedLabels.push_back(length);
    }
    if (i + 1 < written.size() && pair[i + 1] >= 0 && std::fabs(written[i + 1].start - written[i].end) <= 0.03) {
      const std::size_t next = vowelPhone[static_cast<std::size_t>(pair[i + 1])];
      bool pause = false;
      for (std::size_t q = p + 1; q < next; ++q) pause = pause || phones[q].name == "pau";
      if (!pause) note.end = phones[next].start;
    }
    out.offsets.push_back(note.start - written[i].start);
    out.notes.push_back(note);
  }
  return out;
}

// What one side measured over all its songs.
struct Side {
  std::vector<measure::Vibrato> vibrato;
  std::vector<measure::Transition> transitions;
  long legatoJoins = 0;
  std::vector<double> drift, noteError, voicelessRun;
  std::vector<double> overshootShares;  // per song, of its counted transitions
  std::vector<double> loudness, truePeak;
  std::vector<double> offsets, voicelessLabels, voicedLabels;
  long notes = 0, written = 0, songs = 0, voicelessNotes = 0;
  void Add(Side&& o) {
    auto join = [](auto& to, auto& from) { to.insert(to.end(), from.begin(), from.end()); };
    join(vibrato, o.vibrato), join(transitions, o.transitions), join(drift, o.drift), join(noteError, o.noteError);
    join(voicelessRun, o.voicelessRun), join(overshootShares, o.overshootShares), join(loudness, o.loudness);
    join(truePeak, o.truePeak), join(offsets, o.offsets), join(voicelessLabels, o.voicelessLabels);
    join(voicedLabels, o.voicedLabels);
    voicelessNotes += o.voicelessNotes, legatoJoins += o.legatoJoins, notes += o.notes, written += o.written, songs += o.songs;
  }
};

// The f0 track of a recording, quieter frames than 40 dB under its loud
// level (the 95th percentile of its 10 ms levels) left unvoiced.
measure::PitchTrack BehaviourTrack(const Signal& s) {
  return measure::TrackBehaviourPitch(s, measure::Percentile(measure::FrameLevelsDb(s, 0.01), 95.0) - 40.0);
}

Side MeasureSide(const Signal& s, const std::vector<SungNote>& notes) {
  Side side;
  side.songs = 1;
  side.notes = static_cast<long>(notes.size());
  measure::PitchBehaviour b = measure::MeasurePitchBehaviour(BehaviourTrack(s), notes);
  side.vibrato = std::move(b.vibrato);
  side.legatoJoins = b.legatoJoins;
  long counted = 0, over = 0;
  for (const measure::Transition& t : b.transitions) {
    if (!t.hidden && t.haveOvershoot) ++counted, over += t.overshoot > 20.0;
  }
  if (counted > 0) side.overshootShares.push_back(100.0 * static_cast<double>(over) / static_cast<double>(counted));
  side.transitions = std::move(b.transitions);
  side.drift = std::move(b.drift);
  side.noteError = std::move(b.noteError);
  side.voicelessRun = std::move(b.voicelessRun);
  side.voicelessNotes = b.voicelessNotes;
  side.loudness.push_back(measure::IntegratedLoudness(s));
  side.truePeak.push_back(measure::TruePeakDb(s));
  return side;
}

// A song of the singer's and its recording, labels and score.
struct HumanSong {
  std::string name;  // pjsNNN
  std::string wav, labels, score;
};

std::vector<HumanSong> HumanSongs(const std::string& singer, const std::string& songs) {
  std::vector<HumanSong> found;
  for (const std::string& name : FilesEndingIn(singer, "_song.wav")) {
    const std::string stem = name.substr(0, name.size() - std::string("_song.wav").size());
    found.push_back({stem, singer + "/" + name, singer + "/" + stem + ".lab", songs + "/" + stem + ".mid"});
  }
  return found;
}

// The singer's side of one song (empty with a message when a file is missing).
Side MeasureHumanSong(const HumanSong& song, LabelledNotes* keep = nullptr) {
  Song score;
  const auto phones = ReadLabels(song.labels);
  const auto wave = measure::ReadWave(song.wav);
  if (!phones || !wave || !karaoke::ReadSong(song.score, score)) {
    std::fprintf(stderr, "eval_singing: %s: cannot read %s\n", song.name.c_str(),
                 !phones ? song.labels.c_str() : !wave ? (song.wav + " (16-bit WAV)").c_str() : song.score.c_str());
    return {};
  }
  LabelledNotes labelled = NotesOfLabels(WrittenNotes(score), *phones);
  Side side = MeasureSide(*wave, labelled.notes);
  side.written = labelled.written;
  side.offsets = labelled.offsets;
  side.voicelessLabels = labelled.voicelessLabels;
  side.voicedLabels = labelled.voicedLabels;
  if (keep) *keep = std::move(labelled);
  return side;
}

Side MeasureOurSong(const std::string& work, const HumanSong& song) {
  const std::string base = work + "/natural/" + song.name;
  const auto wave = measure::ReadWave(base + ".wav");
  const std::vector<Line> lines = ReadPlan(base + ".plan");
  if (!wave || lines.empty()) {
    std::fprintf(stderr, "eval_singing: %s: cannot read %s\n", song.name.c_str(),
                 (base + (!wave ? ".wav (16-bit WAV)" : ".plan (no lines)")).c_str());
    return {};
  }
  const std::vector<SungNote> notes = NotesOfPlan(lines);
  Side side = MeasureSide(*wave, notes);
  Song score;
  if (karaoke::ReadSong(song.score, score)) side.written = static_cast<long>(score.notes.size());
  return side;
}

template <typename Measure>
std::vector<Side> EachSong(const std::vector<HumanSong>& songs, Measure measure) {
  std::vector<Side> each(songs.size());
  std::atomic<std::size_t> next{0};
  auto worker = [&] {
    for (std::size_t i; (i = next++) < songs.size();) each[i] = measure(songs[i]);
  };
  const unsigned threads = std::max(1u, std::min(4u, std::thread::hardware_concurrency()));
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < threads; ++t) pool.emplace_back(worker);
  for (std::thread& t : pool) t.join();
  return each;
}

// "median [q1-q3]" of the values times `scale`, or "-" for none.
std::string Spread(std::vector<double> values, double scale, int decimals) {
  if (values.empty()) return "-";
  for (double& v : values) v *= scale;
  char cell[96];
  std::snprintf(cell, sizeof cell, "%.*f [%.*f to %.*f]", decimals, measure::Median(values), decimals,
                measure::Percentile(values, 25.0), decimals, measure::Percentile(values, 75.0));
  return cell;
}

std::string Number(double value, int decimals) {
  if (std::isnan(value)) return "-";
  char cell[64];
  std::snprintf(cell, sizeof cell, "%.*f", decimals, value);
  return cell;
}

int Human(const std::string& singer, const std::string& songsFolder, const std::string& work) {
  const std::vector<HumanSong> songs = HumanSongs(singer, songsFolder);
  if (songs.empty()) {
    std::fprintf(stderr, "eval_singing: no recordings (NAME_song.wav) in %s\n", singer.c_str());
    return 1;
  }
  Side her, ours;
  for (Side& s : EachSong(songs, [](const HumanSong& song) { return MeasureHumanSong(song); })) her.Add(std::move(s));
  for (Side& s : EachSong(songs, [&](const HumanSong& song) { return MeasureOurSong(work, song); })) ours.Add(std::move(s));
  if (her.songs == 0) return 1;

  std::printf("%ld songs of the singer's, %ld of natural singing's; the singer's notes paired with her vowels: %ld of %ld "
              "(vowel onset minus note start %s ms)\n",
              her.songs, ours.songs, her.notes, her.written, Spread(her.offsets, 1000.0, 0).c_str());
  std::printf("median [quartiles] over notes or joins unless said\n");
  std::printf("%-52s %-26s %-26s %s\n", "measure", "singer", "ours (natural)", "her figures (MEASURES.md)");
  auto row = [](const char* label, const std::string& a, const std::string& b, const char* quoted) {
    std::printf("%-52s %-26s %-26s %s\n", label, a.c_str(), b.c_str(), quoted);
  };
  auto each = [&](auto f) { return std::pair{f(her), f(ours)}; };
  auto show = [&](const char* label, auto f, const char* quoted) {
    const auto [a, b] = each(f);
    row(label, a, b, quoted);
  };
  auto with = [](const Side& s) {
    std::vector<measure::Vibrato> v;
    for (const auto& x : s.vibrato)
      if (x.present) v.push_back(x);
    return v;
  };
  auto counted = [](const Side& s, int low, int high) {
    std::vector<measure::Transition> t;
    for (const auto& x : s.transitions)
      if (!x.hidden && std::abs(x.interval) >= low && std::abs(x.interval) <= high) t.push_back(x);
    return t;
  };
  auto field = [](const auto& items, auto member) {
    std::vector<double> v;
    for (const auto& x : items) v.push_back(x.*member);
    return v;
  };
  auto count = [](double n) { return Number(n, 0); };
  show("notes measured (sung notes)", [&](const Side& s) { return count(static_cast<double>(s.notes)); }, "");
  show("vibrato: notes of 700 ms or more measured", [&](const Side& s) { return count(static_cast<double>(s.vibrato.size())); }, "");
  show("  with vibrato (peak >= 10 cents, %)",
       [&](const Side& s) { return Number(Share(static_cast<long>(with(s).size()), static_cast<long>(s.vibrato.size())), 0); }, "");
  show("  extent (cents, notes with vibrato)", [&](const Side& s) { return Spread(field(with(s), &measure::Vibrato::extent), 1, 0); },
       "75 [58-88]");
  show("  rate (Hz)", [&](const Side& s) { return Spread(field(with(s), &measure::Vibrato::rate), 1, 1); }, "5.9 [5.8-6.3]");
  show("  onset (ms)", [&](const Side& s) { return Spread(field(with(s), &measure::Vibrato::onset), 1000, 0); }, "140 [112-158]");
  show("  extent (cents, all notes measured)", [&](const Side& s) { return Spread(field(s.vibrato, &measure::Vibrato::extent), 1, 0); }, "");
  show("transitions: legato joins of 1-12 semitones", [&](const Side& s) { return count(static_cast<double>(s.legatoJoins)); }, "");
  show("  with a 0.5 crossing, leave and arrive", [&](const Side& s) { return count(static_cast<double>(s.transitions.size())); }, "");
  show("  hidden in a voiceless stretch (%)",
       [&](const Side& s) {
         const long hidden = std::count_if(s.transitions.begin(), s.transitions.end(), [](const auto& t) { return t.hidden; });
         return Number(Share(hidden, static_cast<long>(s.transitions.size())), 0);
       },
       "");
  show("  counted", [&](const Side& s) { return count(static_cast<double>(counted(s, 1, 12).size())); }, "");
  show("  midpoint vs the new note's start (ms)",
       [&](const Side& s) { return Spread(field(counted(s, 1, 12), &measure::Transition::midpoint), 1000, 0); }, "-48 [-74 to -18]");
  show("  midpoint, hidden joins too (ms)",
       [&](const Side& s) { return Spread(field(s.transitions, &measure::Transition::midpoint), 1000, 0); }, "");
  show("  duration 10-90 %, 1-2 semitones (ms)",
       [&](const Side& s) { return Spread(field(counted(s, 1, 2), &measure::Transition::duration), 1000, 0); }, "60 [40-90]");
  show("  duration, 5-7 semitones (ms)",
       [&](const Side& s) { return Spread(field(counted(s, 5, 7), &measure::Transition::duration), 1000, 0); }, "80 [70-92]");
  show("  duration, all (ms)",
       [&](const Side& s) { return Spread(field(counted(s, 1, 12), &measure::Transition::duration), 1000, 0); }, "");
  auto overshoots = [&](const Side& s) {
    std::vector<double> v;
    for (const auto& t : counted(s, 1, 12))
      if (t.haveOvershoot) v.push_back(t.overshoot);
    return v;
  };
  show("overshoot: transitions overshooting > 20 cents (%)",
       [&](const Side& s) {
         const auto v = overshoots(s);
         return Number(Share(std::count_if(v.begin(), v.end(), [](double o) { return o > 20.0; }), static_cast<long>(v.size())), 0);
       },
       "70");
  show("  per song (%)", [&](const Side& s) { return Spread(s.overshootShares, 1, 0); }, "[57-86]");
  show("  size (cents, all counted transitions)", [&](const Side& s) { return Spread(overshoots(s), 1, 0); }, "37 [19-86]");
  show("preparation (cents)",
       [&](const Side& s) {
         std::vector<double> v;
         for (const auto& t : counted(s, 1, 12))
           if (t.havePreparation) v.push_back(t.preparation);
         return Spread(v, 1, 0);
       },
       "17 [9-47]");
  show("held-note drift (cents SD below 3 Hz, notes >= 400 ms)", [&](const Side& s) { return Spread(s.drift, 1, 1); },
       "16.5 [8.8-28.2]");
  show("  notes measured", [&](const Side& s) { return count(static_cast<double>(s.drift.size())); }, "");
  show("each note's pitch error (cents, notes >= 150 ms)", [&](const Side& s) { return Spread(s.noteError, 1, 1); }, "23.5");
  show("voiceless consonant: unvoiced run (ms)", [&](const Side& s) { return Spread(s.voicelessRun, 1000, 0); }, "100 [70-150]");
  show("  notes measured / notes starting voiceless",
       [&](const Side& s) { return count(static_cast<double>(s.voicelessRun.size())) + " / " + count(static_cast<double>(s.voicelessNotes)); },
       "");
  show("  consonant length from her labels, voiceless (ms)", [&](const Side& s) { return Spread(s.voicelessLabels, 1000, 0); },
       "91 [77-116]");
  show("  consonant length from her labels, voiced (ms)", [&](const Side& s) { return Spread(s.voicedLabels, 1000, 0); },
       "56 [48-67]");
  show("integrated loudness (LUFS, per song)", [&](const Side& s) { return Spread(s.loudness, 1, 1); }, "");
  show("true peak (dBTP, per song)", [&](const Side& s) { return Spread(s.truePeak, 1, 1); }, "");
  show("  highest (dBTP)",
       [&](const Side& s) { return s.truePeak.empty() ? "-" : Number(*std::max_element(s.truePeak.begin(), s.truePeak.end()), 1); }, "");
  return 0;
}


// Writes, for one phrase of the song `name`, the f0 of the singer's recording
// and of natural singing's (as MIDI note numbers, a block per voiced run) and
// the written notes, into OUT/f0-singer.dat, f0-ours.dat and notes.dat for
// a picture, and prints the phrase's start and length (seconds). The phrase:
// from 0.3 s before the first note to the first pause of 250 ms or more that
// starts 2.5 s or more later (6 s at most, and within both recordings).
int Phrase(const std::string& singer, const std::string& songsFolder, const std::string& work, const std::string& name,
           const std::string& out) {
  const HumanSong song{name, singer + "/" + name + "_song.wav", singer + "/" + name + ".lab", songsFolder + "/" + name + ".mid"};
  Song score;
  const auto phones = ReadLabels(song.labels);
  const auto hers = measure::ReadWave(song.wav);
  const auto ours = measure::ReadWave(work + "/natural/" + name + ".wav");
  if (!phones || !hers || !ours || !karaoke::ReadSong(song.score, score)) {
    std::fprintf(stderr, "eval_singing: %s: its recording, labels, score or natural rendering cannot be read\n", name.c_str());
    return 1;
  }
  const std::vector<WrittenNote> written = WrittenNotes(score);
  if (written.empty()) return 1;
  const double from = std::max(0.0, written.front().start - 0.3);
  double to = std::min({from + 6.0, hers->Seconds(), ours->Seconds()});
  for (const Phone& p : *phones)
    if (p.name == "pau" && p.start >= from + 2.5 && p.end - p.start >= 0.25) {
      to = std::min(to, p.start + 0.2);
      break;
    }
  auto writeTrack = [&](const Signal& s, const std::string& path) {
    const measure::PitchTrack track = BehaviourTrack(s);
    std::ofstream file(path);
    bool voiced = false;
    for (std::size_t k = 0; k < track.f0.size(); ++k) {
      const double t = static_cast<double>(k) * track.hop;
      if (t < from || t > to) continue;
      const double f = track.f0[k];
      if (f <= 0) {
        if (voiced) file << '\n';
        voiced = false;
        continue;
      }
      file << t << ' ' << 69.0 + 12.0 * std::log2(f / 440.0) << '\n';
      voiced = true;
    }
    return static_cast<bool>(file);
  };
  std::ofstream notes(out + "/notes.dat");
  for (const WrittenNote& n : written)
    if (n.end > from && n.start < to) notes << n.start << ' ' << n.note << '\n' << n.end << ' ' << n.note << "\n\n";
  if (!writeTrack(*hers, out + "/f0-singer.dat") || !writeTrack(*ours, out + "/f0-ours.dat") || !notes) {
    std::fprintf(stderr, "eval_singing: cannot write into %s\n", out.c_str());
    return 1;
  }
  std::printf("%.2f %.2f\n", from, to - from);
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
  if (args.size() == 4 && args[0] == "human") return Human(args[1], args[2], args[3]);
  if (args.size() == 6 && args[0] == "phrase") return Phrase(args[1], args[2], args[3], args[4], args[5]);
  if (args.size() >= 4 && args[0] == "measure")
    return Measure(args[1], args[2], std::vector<std::string>(args.begin() + 3, args.end()));
  std::fprintf(stderr,
               "usage: eval_singing songs SONG_FOLDER OUT_FOLDER [COUNT] [SEED]\n"
               "       eval_singing measure WORK_FOLDER VOICE_FOLDER MODE...\n"
               "       eval_singing human SINGER_FOLDER SONGS_FOLDER WORK_FOLDER\n"
               "       eval_singing phrase SINGER_FOLDER SONGS_FOLDER WORK_FOLDER NAME OUT_FOLDER\n");
  return 2;
}
