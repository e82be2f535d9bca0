// The natural singer: sings a melody's notes with a voice's recordings the
// way a singer would (render/ is the plain note-by-note mix of the default
// conversion). Each recording is analysed once per conversion
// (sample_analysis.h); the notes become legato units (voice_line.h) sung
// along continuous pitch and level curves (pitch_curve.h) by TD-PSOLA
// (psola.h), and the mix is brought to one loudness (voice_loudness.h) and
// goes through a soft limiter (soft_limiter.h) into the 16-bit stereo output.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/work_progress.h"
#include "render/sample_cache.h"
#include "render/wave_data.h"
#include "singer/pitch_curve.h"
#include "singer/voice_line.h"
#include "singer/voice_loudness.h"

namespace lirabell::singer {

// How far past the song's end the last notes may ring (the output grows by it).
inline constexpr double kMaxTailSeconds = 30.0;

// Sings the notes (in time order) into the output (16-bit stereo at 44100 Hz,
// added to what it holds), growing it when the last notes end after it.
// Recordings come from `samples` (their messages shown there); the timing
// file of the voice folder is read when it has one. `jobs` threads analyse
// the recordings and sing the units (the same bytes on any number). The voice is brought to one loudness by `meter`
// (voice_loudness.h; without one it keeps the recordings' own). Returns, for
// each note, whether it was sung. `progress`, when given, is told the notes
// sung (WorkProgress::Stage::kSinging); when it asks to stop, the singing
// stops at the next recording or unit and the output is left as it was.
std::vector<bool> SingNotes(const std::vector<SingerNote>& notes, const SongControls& controls,
                            const SingerSettings& settings, SampleCache& samples, WaveData& output, int jobs,
                            const LoudnessMeter& meter = {}, WorkProgress* progress = nullptr);

// The knowledge of one recording read from the cache (null when it cannot be used).
std::shared_ptr<const SampleKnowledge> KnowRecording(SampleCache& samples, const std::string& file, int nominalNote,
                                                     const std::optional<SampleTiming>& timing);

}  // namespace lirabell::singer
