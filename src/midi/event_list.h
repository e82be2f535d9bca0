// The records through which the program sees a song: MidiSong, MidiTrack,
// MidiEvent, and the parser that turns one chunk into a list of events.
//
// Times are ticks. Every event stores its time as a delta from the previous
// event of the same list, so inserting or removing an event moves deltas to
// keep the absolute ticks of the others.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <type_traits>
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
inline constexpr int kMetaText = 0x01;
inline constexpr int kMetaSequenceName = 0x03;
inline constexpr int kMetaLyric = 5;
inline constexpr int kMetaEndOfTrack = 0x2F;
inline constexpr int kMetaTempo = 0x51;
inline constexpr int kMetaTimeSignature = 0x58;

// Microseconds per quarter note until a song's first tempo event (and for a
// tempo event that says 0).
inline constexpr int kDefaultTempo = 500000;

// A channel number that stands for every channel.
inline constexpr int kAnyChannel = 255;
// The melody of a karaoke song is sung from this channel.
inline constexpr int kMelodyChannel = 0;

// One event of a track. The event owns its bytes: a buffer that is
// zero-filled past what was stored, so a text read from it always ends at a
// zero byte, and `Length()`, the count of meaningful bytes the event was
// given. The two are kept in step by the writers below and by nothing else.
//
// Counts and positions here are bytes. Texts are code page 932 bytes, so a
// character is one or two of them.
class MidiEvent {
 public:
  int kind = 0;
  int delta = 0;     // ticks since the previous event of the list
  int note = 0;      // note number; first data byte of a pitch bend
  int duration = 0;  // ticks, for a paired note
  int velocity = 0;
  int subtype = 0;  // meta type, or controller number
  int value = 0;    // controller value, program, tempo (us per quarter), ...
  int channel = 255;  // 0..15 for channel messages, 255 otherwise

  bool IsLyric() const { return kind == kKindMeta && subtype == kMetaLyric; }
  bool IsTempo() const { return kind == kKindMeta && subtype == kMetaTempo; }
  bool IsEndOfTrack() const { return kind == kKindMeta && subtype == kMetaEndOfTrack; }
  // A paired note of `melodyChannel` (0..15), or of any channel for 255.
  bool IsMelodyNote(int melodyChannel) const {
    return kind == kKindPairedNote && (melodyChannel == kAnyChannel || channel == melodyChannel);
  }

  // --- Reading the bytes ---
  bool HasData() const { return !bytes_.empty(); }
  // Meaningful bytes, as stored with the data. A step that rewrites the
  // text in place may leave it as it was; Text() is what the text now is.
  int Length() const { return length_; }
  // Bytes in the buffer, the zero padding included.
  std::size_t BufferSize() const { return bytes_.size(); }
  // The text: the bytes up to the first zero byte (or the whole buffer when
  // none follows). Empty without data.
  std::string_view Text() const;
  // Bytes of the text that starts at byte `from` (0 past the buffer).
  std::size_t TextLengthFrom(std::size_t from) const;
  // The byte at `index`, 0 outside the buffer (like the padding).
  std::uint8_t ByteAt(std::int64_t index) const {
    return index < 0 || index >= static_cast<std::int64_t>(bytes_.size()) ? 0 : bytes_[static_cast<std::size_t>(index)];
  }

  // --- Writing the bytes ---
  // `count` bytes from `source` (zeros when null) followed by 8 zero bytes;
  // Length() becomes `count` (negative counts as 0).
  void AssignData(const std::uint8_t* source, int count);
  // No data at all (Length() 0).
  void ClearData();
  // Replaces the text at the start of the buffer: the buffer grows (to the
  // text's size + 8) only when the text and its zero do not fit; bytes after
  // that zero stay as they were. Length() becomes the text's size.
  void SetText(std::string_view text);
  // Ends the text after `size` bytes (a zero byte there, the buffer grown when
  // needed); Length() becomes `size`.
  void CutText(std::size_t size);
  // Writes `bytes` at byte `position`, growing the buffer with zero bytes as
  // needed; no zero is added after them and Length() is left as it was.
  void WriteBytes(std::size_t position, std::string_view bytes);
  // Moves the text that starts at `position`, its zero included, `shift`
  // bytes towards the end (the buffer grows as needed); the bytes it leaves
  // keep their values. Length() is left as it was.
  void MoveTextTowardsEnd(std::size_t position, std::size_t shift);
  // Writes one byte inside the buffer; false (nothing written) outside it.
  bool PutByte(std::size_t index, std::uint8_t byte);
  // A fresh zero-filled buffer of at least `minimumSize` bytes (and at least
  // Length() + 8) that keeps only the first Length() bytes. False when it
  // cannot be had (the event is left as it was).
  bool RebuildBuffer(std::size_t minimumSize);
  // Grows the buffer with zero bytes to at least `size`.
  void EnsureBufferSize(std::size_t size);
  // Length() becomes the size of the text now in the buffer.
  void SyncLengthToText() { length_ = static_cast<int>(Text().size()); }
  // States the count of meaningful bytes without touching the buffer
  // (clamped to 0..BufferSize()).
  void SetLength(int length);

  // The checked byte access of the event list (with their messages).
  friend void SetEventByte(MidiEvent& event, int index, std::uint8_t byte);
  friend std::uint8_t GetEventByte(const MidiEvent& event, int index);
  friend int CopyEventData(const MidiEvent& event, std::uint8_t* destination, int capacity);

 private:
  int length_ = 0;
  std::vector<std::uint8_t> bytes_;
};

struct MidiTrack {
  int size = 0;     // bytes of the chunk copy, its 8-byte header included
  int readPos = 0;  // parse position in data
  // The chunk copy at the start of a track buffer of `capacity` bytes; only
  // the copy is held, the rest of the buffer reads as zero.
  std::vector<std::uint8_t> data;
  int capacity = 0;
  int state = kTrackNew;
  int parseRunningStatus = 0;  // the running status its events were parsed from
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
// The events of the track's chunk copy as they stand in the file, parsed
// again from the running status the first parse started from: nothing paired
// or removed, whatever was edited since. Quiet (its messages were shown by
// the first parse), and the process's running status and once-per-track
// warnings stay as they were.
std::unique_ptr<MidiTrack> ParseAgain(const MidiTrack& track);
// Shows MDTK 0x0D00001A for each long event, then releases everything.
void FreeTrack(MidiTrack& track);

void InitEvent(MidiEvent& event);
// AssignData, then MUEV 0x06000001 when more than 256 bytes were stored.
void SetEventData(MidiEvent& event, const std::uint8_t* source, int count);
// Stores a byte at `index`; an index at or past length + 8 first grows data
// to index + 9 zero bytes keeping only the first `length` bytes. No data or a
// negative index: MUEV 0x06000002 and nothing is written.
void SetEventByte(MidiEvent& event, int index, std::uint8_t byte);
// The byte at `index`; 0 after MUEV 0x06000002 when the index is negative, at
// or past length + 8, or the event has no data.
std::uint8_t GetEventByte(const MidiEvent& event, int index);
// Copies `length` bytes of data to `destination`, but never more than
// `capacity` bytes, and returns the number of bytes copied. No data: MUEV
// 0x06000002 and 0.
int CopyEventData(const MidiEvent& event, std::uint8_t* destination, int capacity);

// Visits the events of a list in order with their absolute ticks (the sum of
// the deltas up to and including the event, 64-bit, so they never wrap):
// visit(event, tick). A visit that returns bool ends the walk by returning
// false.
template <typename Track, typename Visit>
void WalkTicks(Track& track, Visit&& visit) {
  std::int64_t tick = 0;
  for (auto& event : track.events) {
    tick += event->delta;
    if constexpr (std::is_same_v<decltype(visit(*event, tick)), bool>) {
      if (!visit(*event, tick)) return;
    } else {
      visit(*event, tick);
    }
  }
}

// The absolute tick of every event of the list, in order.
std::vector<std::int64_t> AbsoluteTicks(const MidiTrack& track);

}  // namespace lirabell
