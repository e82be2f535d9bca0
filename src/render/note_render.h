// Rendering one melody note into the output.
#pragma once

#include <cstdint>
#include <string>

#include "list/list_file.h"
#include "midi/event_list.h"
#include "render/wave_data.h"

namespace lirabell {

// One note that the melody walk renders (also what --plan prints).
struct NoteReport {
  std::int64_t tick = 0;
  int note = 0;
  int duration = 0;          // ticks
  std::int64_t startUs = 0;  // microseconds
  std::int64_t endUs = 0;
  std::string syllable;      // code page 932
  std::string sampleFile;    // code page 932; empty without a sample list
  int sampleNote = 0;
  bool haveSample = false;   // a row was chosen
  bool rendered = false;     // the sample was read and mixed
};

// Chooses the row of the sample list for a syllable and note: its file name
// (column 0) and recorded note (column 2). False when the list has no rows.
bool ChooseSample(const CListFile& sampleList, const std::string& syllable, int note, std::string& fileName,
                  int& sampleNote);

// Pitch, stretch and addition of one loaded 16-bit stereo sample at byte
// position s for len bytes of the output.
void MixNote(WaveData& sample, WaveData& output, std::uint32_t len, std::uint32_t s, int semitones);

// Renders one note with the sample list and voice folder of the chosen voice
// (sampleList may be null: no voice loaded). Fills `report` with what was
// chosen and whether it was mixed. With `render` false only the choice and
// the times are worked out and the output is not touched.
void RenderNote(const std::string& syllable, WaveData& output, const CListFile* sampleList,
                const std::string& voiceFolder, const MidiSong& song, std::int64_t tick, int note, int duration,
                NoteReport& report, bool render = true);

}  // namespace lirabell
