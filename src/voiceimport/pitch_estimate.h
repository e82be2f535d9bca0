// The pitch a syllable was sung at, measured from its recording.
//
// Only the voiced middle of the recording counts: frames of 40 ms every
// 10 ms whose loudness is at least a quarter of the loudest, and of those
// the middle half, where a sung syllable holds its vowel (at most 64 frames
// of it, evenly spread). Each frame is
// analysed by normalised autocorrelation (periods of 1/1000 s to 1/60 s);
// the median frequency over the frames is the result.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lirabell::voiceimport {

struct PitchEstimate {
  bool found = false;
  double hz = 0;          // the median frequency, Hz
  int note = 0;           // nearest MIDI note number (69 = 440 Hz)
  // The share of the analysed frames (0..1) that have a clear period within
  // half a semitone of the median: near 1 for a held note, low for noise,
  // a glide or a recording whose frames disagree.
  double confidence = 0;
};

// `samples`: one channel at `rate` frames per second.
PitchEstimate EstimatePitch(const std::vector<float>& samples, std::uint32_t rate);

// The nearest MIDI note number of a frequency in Hz.
int NoteOfHz(double hz);

// A MIDI note number as a name ("C4" = 60, "A#3" = 58).
std::string NoteName(int note);

// A note name ("C4", "A#3", "Bb3", "c4"; octaves -1 to 9) as a MIDI note
// number; -1 when the text is no note name.
int ParseNoteName(const std::string& text);

}  // namespace lirabell::voiceimport
