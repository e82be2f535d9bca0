// Rendering one melody note into the output.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/work_progress.h"
#include "render/wave_data.h"

namespace lirabell {

// One melody note as it is to be sung: its place in the song, its times and
// the recording chosen for it. The conversion plans every note before any is
// mixed (a line of its plan begins with one: sing/song_plan.h).
struct PlannedNote {
  std::int64_t tick = 0;     // absolute tick of the note's start
  int note = 0;              // MIDI note number
  int duration = 0;          // ticks
  std::int64_t startUs = 0;  // microseconds from the song's start
  std::int64_t endUs = 0;
  std::string syllable;      // code page 932
  std::string sampleFile;    // code page 932; empty when no row was chosen
  int sampleNote = 0;        // the note the recording was made at
  bool haveSample = false;   // a row was chosen
};

// A sample file larger than this is not read (no recording of a syllable
// comes near it; a larger file is a mistake or an attack).
inline constexpr std::uint64_t kMaxSampleFileBytes = 64ull * 1024 * 1024;

// Reads the sample file `fileName` of the voice folder: refused (with a
// message) when its path does not fit the 264-byte path buffer or the file is
// larger than kMaxSampleFileBytes; otherwise as ReadWaveFile reads it. False
// when no samples were read (the reason has been shown).
bool ReadSampleFile(WaveData& sample, const std::string& voiceFolder, const std::string& fileName);

// Pitch, stretch and addition of one loaded 16-bit stereo sample at byte
// position s for len bytes of the output.
void MixNote(WaveData& sample, WaveData& output, std::uint32_t len, std::uint32_t s, int semitones);
// The addition alone: a sample already at the note's pitch and length, added
// at byte s of the output for len bytes (or as many whole frames as the
// sample holds), 16-bit sums wrapping, never past the output's end.
void AddNote(const WaveData& sample, WaveData& output, std::uint32_t len, std::uint32_t s);
// The same into output samples held elsewhere than in a wave.
void AddNote(const WaveData& sample, std::span<std::uint8_t> output, std::uint32_t len, std::uint32_t s);

class SampleCache;

// Where a planned note lies in the output: `length` bytes from byte `start`,
// `semitones` above the recording.
struct NoteSpan {
  std::uint32_t start = 0;
  std::uint32_t length = 0;
  int semitones = 0;
};
// The span of a note sung with `decoded` (its recording, read), in an output
// of `outputBytes` bytes: positions at the recording's own byte rate, whole
// frames of its block size. nullopt when the note is not mixed (it reaches
// the end of the output, or its times give no span).
std::optional<NoteSpan> SpanOfNote(const PlannedNote& note, const WaveData& decoded, std::size_t outputBytes);

// Mixes the notes in order as RenderNote does (the same bytes and messages),
// with the shifts and stretches they need made ahead on `jobs` threads, a
// window of notes at a time. Returns, for each note, whether it was mixed.
// `settled`, when given, is told now and then a byte position of the output
// below which no note still to come adds anything (never less than before;
// at the end, the output's size), so that the part before it may be written
// out while the rest is mixed. `progress`, when given, is told the notes
// mixed (WorkProgress::Stage::kSinging); when it asks to stop, the notes
// after the current window are left unmixed (false) and `settled` is not
// told the end.
std::vector<bool> RenderNotes(const std::vector<PlannedNote>& notes, WaveData& output, SampleCache& samples, int jobs,
                              const std::function<void(std::size_t)>& settled = {},
                              WorkProgress* progress = nullptr);
// The same into output samples held elsewhere than in a wave (16-bit stereo
// at 44100 Hz, as a conversion's output).
std::vector<bool> RenderNotes(const std::vector<PlannedNote>& notes, std::span<std::uint8_t> output,
                              SampleCache& samples, int jobs, const std::function<void(std::size_t)>& settled = {},
                              WorkProgress* progress = nullptr);

// Mixes the planned note's recording (from `samples`: read once, at half
// level, 16-bit stereo, shifted to the note and stretched to its length) into
// the output between the note's start and end. False when it was not mixed:
// no sample chosen, the file could not be used (its message has been shown),
// or the note reaches the end of the output.
bool RenderNote(const PlannedNote& note, WaveData& output, SampleCache& samples);
// The same with a cache of its own for the one note.
bool RenderNote(const PlannedNote& note, WaveData& output, const std::string& voiceFolder);

}  // namespace lirabell
