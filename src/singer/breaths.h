// Breaths before phrases: a voice's breath recordings (breaths.txt beside
// samples.txt: "file,seconds" a line, UTF-8) and where the natural singer
// sings one. A phrase that follows a rest long enough to breathe (and the
// first one, when the song leaves room before it) gets a breath that ends
// where its first sound begins, its loudest part kBreathBelowVoiceDb under
// the voice's loud level (times the singer's breath setting: banks record
// breaths anywhere from 20 to 40 dB under their vowels); the recordings that
// fit the rest are taken in turn, and when none fits the shortest one's end
// is sung.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "singer/voice_line.h"

namespace lirabell::singer {

inline constexpr const char* kBreathFileName = "breaths.txt";
// A rest this long or longer between two notes is breathed in.
inline constexpr double kBreathRestSeconds = 0.6;
// How far under the voice a breath is sung at 100 %.
inline constexpr double kBreathBelowVoiceDb = 24.0;

// The breath recordings a breaths file lists (code page 932 file names), in
// file order. Lines that do not read are skipped.
std::vector<std::string> ParseBreathText(const std::string& text);
// breaths.txt of a voice folder (code page 932 path); none when it is missing.
std::vector<std::string> ReadBreathList(const std::string& voiceFolder);

// A breath as sung: which recording, where in the output, and from how far
// into the recording's sound (when the rest is shorter than the breath).
struct PlacedBreath {
  std::size_t recording = 0;
  std::int64_t begin = 0;  // output samples
  std::int64_t end = 0;
  std::int64_t from = 0;   // samples into the recording's sound
};

// The breaths of the units (in time order) of `notes`, for recordings whose
// sounds are `lengths` samples long (none without recordings).
std::vector<PlacedBreath> PlaceBreaths(const std::vector<SingerNote>& notes, const std::vector<SungUnit>& units,
                                       const std::vector<std::int64_t>& lengths);

// The part of a breath recording (mono) that sounds: from its first to its
// last frame within 40 dB of its loudest.
std::vector<float> BreathSound(const std::vector<float>& recording);

// The level of the sound's loudest 10 ms (rms), and the voice's loud level
// (the 95th percentile of the sounding 10 ms frames of a mix).
double LoudestFrameLevel(const std::vector<float>& sound);
double LoudLevel(const std::vector<float>& mix);

// The gain that sings a breath whose loudest frame is `breathLevel` at
// `percent` % of kBreathBelowVoiceDb under `voiceLevel` (raised by 40 dB at
// most; 0 when either is silent).
float BreathGain(double breathLevel, double voiceLevel, double percent);

// Adds a placed breath of `sound` into `mix` at `gain`, faded in and out.
void RenderBreath(const std::vector<float>& sound, const PlacedBreath& breath, float gain, std::vector<float>& mix);

}  // namespace lirabell::singer
