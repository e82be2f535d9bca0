// Natural singing: the lyric events read as a Japanese singer reads them and
// their morae aligned to the melody (natural_plan.h), then sung by the
// singer (singer/singer.h) with the song's bends and levels
// (singing_controls.h), the voice brought to one loudness.
#pragma once

#include "sing/singing.h"

namespace lirabell {

class NaturalSinging : public Singing {
 public:
  NaturalLyricsReport ReadLyrics(MidiSong& song, const std::string& dictionaryFolder) const override;
  SongPlan Plan(const MidiSong& song, const Voice& voice, const NaturalLyricsReport& lyrics) const override;
  // The output grows by the release of notes that end after the song.
  void Sing(SongPlan& plan, const MidiSong& song, WaveData& output, const Voice& voice,
            const ConvertOptions& options) const override;
  // The voice's loudness is evened out over the whole song, and its last
  // notes may ring on past the song's end: no sample is final before the end.
  bool WritesBehind() const override { return false; }
  // Never asked for (WritesBehind): sings nothing.
  void SingBehind(SongPlan&, std::span<std::uint8_t>, const Voice&, const ConvertOptions&,
                  const std::function<void(std::size_t)>&) const override {}
};

}  // namespace lirabell
