// How a singer moves her pitch around the written notes, measured on an f0
// track and the notes' times: vibrato, the transitions at legato joins
// (midpoint, duration, overshoot, preparation), held-note drift, each
// note's pitch error and the voiceless run at a consonant; and a whole
// recording's integrated loudness (ITU-R BS.1770, gated) and true peak.
// eval_singing's `human` subcommand takes medians and quartiles of what
// these return over the notes and joins of many songs, for a human singer's
// recordings and for natural singing's output alike.
//
// The f0 track: YIN (TrackPitch) at 10 ms frames with threshold 0.25. Each
// frame of TrackPitch stands at the centre of the samples it analysed, which
// is where a tracker whose frames start at their first sample puts them once
// they are moved half their span (20 ms) later. Cents are against the
// written note; a frame with f0 = 0 is unvoiced.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "measure/singing_measures.h"

namespace lirabell::measure {

// What a note's syllable starts with.
enum class Consonant {
  kNone,       // a bare vowel, ん, a held vowel
  kVoiced,     // b d g j m n r w y z and their palatal forms
  kVoiceless,  // k s t h p f ch sh ts (and ky, hy, py ...)
};

struct SungNote {
  double start = 0;  // seconds: the vowel's onset
  double end = 0;
  int note = 60;     // the written MIDI note
  Consonant consonant = Consonant::kNone;
};

// The f0 track these measures are defined on (see above); `floorDb` (dB
// full scale) leaves quieter frames unvoiced.
PitchTrack TrackBehaviourPitch(const Signal& s, double floorDb);

struct Vibrato {
  double rate = 0;    // Hz: the band's spectral peak
  double peak = 0;    // cents: the sine amplitude at that peak
  double extent = 0;  // cents: sqrt(2) x the band's RMS
  bool present = false;  // peak >= 10 cents
  double onset = 0;   // seconds from the note's start until the band's envelope first reaches half its maximum
};
// Notes of 700 ms or more whose span from start + 100 ms to end - 50 ms is at
// least 80 % voiced (gaps interpolated): the cents detrended by a
// second-order polynomial and band-passed 3-9 Hz (zero phase).
std::optional<Vibrato> MeasureVibrato(const PitchTrack& track, const SungNote& note);

// The transition at a legato join (`to` starts within 30 ms of `from`'s end,
// 1-12 semitones apart). Times in seconds.
struct Transition {
  int interval = 0;        // semitones, signed (to.note - from.note)
  double midpoint = 0;     // the first p = 0.5 crossing, relative to to.start
  double duration = 0;     // arrive - leave
  bool hidden = false;     // an unvoiced run of more than 50 ms between leave and arrive
  double overshoot = 0;    // cents past the new note's settled pitch, in the jump's direction (>= 0)
  bool haveOvershoot = false;
  double preparation = 0;  // cents away from the new note, against the old note's settled pitch (>= 0)
  bool havePreparation = false;
};
// nullopt when the notes do not make such a join or p never crosses 0.5
// within +-350 ms of to.start (or no leave or arrive frame is found).
std::optional<Transition> MeasureTransition(const PitchTrack& track, const SungNote& from, const SungNote& to);
bool IsLegatoJoin(const SungNote& from, const SungNote& to);

// Notes of 400 ms or more, start + 150 ms to end - 100 ms at least 80 %
// voiced: the SD (cents) of the part of the cents curve below 3 Hz.
std::optional<double> MeasureDrift(const PitchTrack& track, const SungNote& note);

// Notes of 150 ms or more: the median of |cents| over the voiced frames of
// the middle 60 %.
std::optional<double> MeasureNoteError(const PitchTrack& track, const SungNote& note);

// The note's settled pitch: the median cents of the voiced frames of its
// middle 60 % (nullopt when none is voiced).
std::optional<double> SettledCents(const PitchTrack& track, const SungNote& note);

// Notes whose syllable starts voiceless: the length (seconds) of the unvoiced
// run nearest the note's start among those reaching into start - 250 ms ..
// start + 100 ms.
std::optional<double> MeasureVoicelessRun(const PitchTrack& track, const SungNote& note);

// Everything above for one recording: per note and per join, for the caller
// to gather over songs.
struct PitchBehaviour {
  std::vector<Vibrato> vibrato;         // one per long note measured
  std::vector<Transition> transitions;  // one per legato join measured
  long legatoJoins = 0;                 // legato joins of 1-12 semitones
  std::vector<double> drift;            // cents
  std::vector<double> noteError;        // cents
  std::vector<double> voicelessRun;     // seconds
  long voicelessNotes = 0;              // notes whose syllable starts voiceless
};
PitchBehaviour MeasurePitchBehaviour(const PitchTrack& track, const std::vector<SungNote>& notes);

// ITU-R BS.1770-4 integrated loudness of a mono signal (LUFS): K-weighted,
// 400 ms blocks every 100 ms, gated at -70 LUFS and 10 LU below the
// ungated mean. -200 when no block passes. A signal folded from a file of
// several channels counts as that many alike channels.
double IntegratedLoudness(const Signal& s);
// The largest magnitude of the signal 4x oversampled (dB true peak).
double TruePeakDb(const Signal& s);

}  // namespace lirabell::measure
