// One lyric per note: each melody note sings the lyric at or after its start
// (melody_plan.h) with the row of the voice chosen for it, its recording
// shifted, stretched and added into the output as it is (render/).
#pragma once

#include "sing/singing.h"

namespace lirabell {

class NoteMixSinging : public Singing {
 public:
  NaturalLyricsReport ReadLyrics(MidiSong& song, const std::string& dictionaryFolder) const override;
  SongPlan Plan(const MidiSong& song, const Voice& voice, const NaturalLyricsReport& lyrics) const override;
  void Sing(SongPlan& plan, const MidiSong& song, WaveData& output, const Voice& voice,
            const ConvertOptions& options) const override;
  // A note adds only between its start and its end: the samples before the
  // next notes' starts are final.
  bool WritesBehind() const override { return true; }
  void SingBehind(SongPlan& plan, std::span<std::uint8_t> samples, const Voice& voice, const ConvertOptions& options,
                  const std::function<void(std::size_t)>& settled) const override;
};

}  // namespace lirabell
