// In-memory songs for the lyric tests: melody notes and lyric events placed
// at absolute ticks, and read-back helpers.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "lyrics/lyric_text.h"
#include "midi/event_list.h"
#include "platform/cp932.h"

namespace lirabell::test {

struct NoteAt {
  int tick;
  int duration;
  int note = 60;
  int channel = 0;
};

struct LyricAt {
  int tick;
  std::string text;  // code page 932
};

inline std::unique_ptr<MidiEvent> MakeLyricEvent(const std::string& text) {
  auto event = std::make_unique<MidiEvent>();
  event->kind = kKindMeta;
  event->subtype = kMetaLyric;
  // As the parser stores a text: its bytes and zeros; an empty text is one
  // zero byte with length 1.
  const std::string stored = text.empty() ? std::string(1, '\0') : text;
  event->AssignData(reinterpret_cast<const std::uint8_t*>(stored.data()), static_cast<int>(stored.size()));
  return event;
}

inline std::unique_ptr<MidiEvent> MakeEndOfTrack() {
  auto event = std::make_unique<MidiEvent>();
  event->kind = kKindMeta;
  event->subtype = kMetaEndOfTrack;
  event->AssignData(nullptr, 0);
  return event;
}

// Appends events given at absolute ticks (in order) as deltas.
inline void AppendAt(MidiTrack& track, int& lastTick, int tick, std::unique_ptr<MidiEvent> event) {
  event->delta = tick - lastTick;
  lastTick = tick;
  track.events.push_back(std::move(event));
}

// A song whose melody holds the paired notes and whose lyric track holds the
// lyric events, each list closed by an end of track at `endTick`.
inline MidiSong MakeSong(const std::vector<NoteAt>& notes, const std::vector<LyricAt>& lyrics, int endTick = 100000,
                         int division = 480) {
  MidiSong song;
  song.division = division;
  song.melodyTrack = std::make_unique<MidiTrack>();
  song.melodyTrack->state = kTrackPaired;
  int last = 0;
  for (const NoteAt& n : notes) {
    auto event = std::make_unique<MidiEvent>();
    event->kind = kKindPairedNote;
    event->note = n.note;
    event->velocity = 100;
    event->duration = n.duration;
    event->channel = n.channel;
    event->AssignData(nullptr, 3);
    AppendAt(*song.melodyTrack, last, n.tick, std::move(event));
  }
  AppendAt(*song.melodyTrack, last, std::max(endTick, last), MakeEndOfTrack());
  song.lyricTrack = std::make_unique<MidiTrack>();
  song.lyricTrack->state = kTrackParsed;
  last = 0;
  for (const LyricAt& l : lyrics) AppendAt(*song.lyricTrack, last, l.tick, MakeLyricEvent(l.text));
  AppendAt(*song.lyricTrack, last, std::max(endTick, last), MakeEndOfTrack());
  return song;
}

// Notes of one beat (480 ticks) each, from tick 0.
inline std::vector<NoteAt> Beats(int count) {
  std::vector<NoteAt> notes;
  for (int i = 0; i < count; ++i) notes.push_back({i * 480, 480});
  return notes;
}

// One lyric per beat from tick 0.
inline std::vector<LyricAt> OnBeats(const std::vector<std::string>& texts) {
  std::vector<LyricAt> lyrics;
  for (std::size_t i = 0; i < texts.size(); ++i) lyrics.push_back({static_cast<int>(i) * 480, texts[i]});
  return lyrics;
}

// The texts of the lyric events in list order.
inline std::vector<std::string> LyricTexts(const MidiSong& song) {
  std::vector<std::string> texts;
  for (const auto& event : song.lyricTrack->events) {
    if (event->IsLyric()) texts.push_back(std::string(event->Text()));
  }
  return texts;
}

// (absolute tick, text) of the lyric events in list order.
inline std::vector<std::pair<int, std::string>> LyricsWithTicks(const MidiSong& song) {
  std::vector<std::pair<int, std::string>> out;
  int tick = 0;
  for (const auto& event : song.lyricTrack->events) {
    tick += event->delta;
    if (event->IsLyric()) out.emplace_back(tick, std::string(event->Text()));
  }
  return out;
}

// Code page 932 of several UTF-8 texts.
inline std::vector<std::string> Js(const std::vector<std::string>& utf8) {
  std::vector<std::string> out;
  for (const auto& s : utf8) out.push_back(Sjis(s));
  return out;
}

}  // namespace lirabell::test
