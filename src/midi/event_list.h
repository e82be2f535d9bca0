// The records through which the program sees a song: MidiSong, MidiTrack,
// MidiEvent, and the parser that turns one chunk into a list of events.
//
// Times are ticks. Every event stores its time as a delta from the previous
// event of the same list, so inserting or removing an event moves deltas to
// keep the absolute ticks of the others.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace lirabell {

enum TrackState : int {
  kTrackNew = -1,
  kTrackCopied = 0,
  kTrackParsed = 1,
  kTrackPaired = 2,
};

// Event kinds (MidiEvent::kind).
inline constexpr int kKindDropped = 0;
inline constexpr int kKindPairedNote = 16;
inline constexpr int kKindNoteOff = 0x80;
inline constexpr int kKindNoteOn = 0x90;
inline constexpr int kKindKeyPressure = 0xA0;
inline constexpr int kKindControl = 0xB0;
inline constexpr int kKindProgram = 0xC0;
inline constexpr int kKindChannelPressure = 0xD0;
inline constexpr int kKindPitchBend = 0xE0;
inline constexpr int kKindSysEx = 0xF0;
inline constexpr int kKindEscape = 0xF7;
inline constexpr int kKindMeta = 0xFF;

// Meta types the program looks for (MidiEvent::subtype of a meta event).
inline constexpr int kMetaLyric = 5;
inline constexpr int kMetaEndOfTrack = 0x2F;
inline constexpr int kMetaTempo = 0x51;

struct MidiEvent {
  int kind = 0;
  int delta = 0;     // ticks since the previous event of the list
  int note = 0;      // note number; first data byte of a pitch bend
  int duration = 0;  // ticks, for a paired note
  int velocity = 0;
  int subtype = 0;  // meta type, or controller number
  int value = 0;    // controller value, program, tempo (us per quarter), ...
  int length = 0;   // meaningful bytes in data
  // The event's bytes, zero-filled beyond what was stored (at least
  // length + 8 bytes once set), so a text is always zero-terminated. Empty:
  // the event has no data.
  std::vector<std::uint8_t> data;
  int channel = 255;  // 0..15 for channel messages, 255 otherwise

  bool HasData() const { return !data.empty(); }
  bool IsLyric() const { return kind == kKindMeta && subtype == kMetaLyric; }
  bool IsTempo() const { return kind == kKindMeta && subtype == kMetaTempo; }
  bool IsEndOfTrack() const { return kind == kKindMeta && subtype == kMetaEndOfTrack; }
  // The zero-terminated text in data (empty without data).
  const char* Text() const { return data.empty() ? "" : reinterpret_cast<const char*>(data.data()); }
};

struct MidiTrack {
  int size = 0;     // bytes of the chunk copy, its 8-byte header included
  int readPos = 0;  // parse position in data
  std::vector<std::uint8_t> data;  // the chunk copy
  int capacity = 0;
  int state = kTrackNew;
  // At most kMaxEventsPerTrack entries; the track owns its events.
  std::vector<std::unique_ptr<MidiEvent>> events;

  int count() const { return static_cast<int>(events.size()); }
  MidiEvent& at(int i) { return *events[static_cast<std::size_t>(i)]; }
  const MidiEvent& at(int i) const { return *events[static_cast<std::size_t>(i)]; }
};

struct MidiSong {
  int fileSize = 0;  // bytes read from the file
  int readPos = 0;   // position of the chunk walk in fileData
  std::vector<std::uint8_t> fileData;
  int fileCapacity = 0;
  int division = 960;  // ticks per quarter note
  std::unique_ptr<MidiTrack> melodyTrack;  // never missing after LoadSong
  std::vector<std::uint8_t> xfHeaderData;  // copy of the whole XFIH chunk
  int xfHeaderSize = 0;
  std::unique_ptr<MidiTrack> lyricTrack;     // XFKM, or none
  std::unique_ptr<MidiTrack> xfHeaderTrack;  // XFIH, or none
};

// The running status is one value for the whole process; a new track does not
// reset it. Exposed so that tests can set it.
int& RunningStatus();

std::unique_ptr<MidiTrack> NewTrack();
// A track from the chunk at base + offset; `limit` is the number of valid
// bytes from base. Empty (size 0) when the chunk is refused.
std::unique_ptr<MidiTrack> BuildTrack(int capacity, int limit, int offset, const std::uint8_t* base);
// Parses data[8 .. size) into events. A full list (kMaxEventsPerTrack) shows
// MDTK 0x0D000006 once and ends the parse.
void ParseTrackEvents(MidiTrack& track);
// Shows MDTK 0x0D00001A for each long event, then releases everything.
void FreeTrack(MidiTrack& track);

void InitEvent(MidiEvent& event);
void SetEventData(MidiEvent& event, const std::uint8_t* source, int count);
// Stores a byte at `index`; an index at or past length + 8 first grows data
// to index + 9 zero bytes keeping only the first `length` bytes. No data or a
// negative index: MUEV 0x06000002 and nothing is written.
void SetEventByte(MidiEvent& event, int index, std::uint8_t byte);
// The byte at `index`; 0 after MUEV 0x06000002 when the index is negative, at
// or past length + 8, or the event has no data.
std::uint8_t GetEventByte(const MidiEvent& event, int index);
// The address of data + index, or nullptr (after MUEV 0x06000002).
std::uint8_t* GetEventDataAt(MidiEvent& event, int index);
// Copies `length` bytes of data to `destination`, but never more than
// `capacity` bytes, and returns the number of bytes copied. No data: MUEV
// 0x06000002 and 0.
int CopyEventData(const MidiEvent& event, std::uint8_t* destination, int capacity);

}  // namespace lirabell
