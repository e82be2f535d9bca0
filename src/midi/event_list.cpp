#include "midi/event_list.h"

#include <algorithm>
#include <cstring>

#include "midi/midi_messages.h"
#include "platform/limits.h"
#include "platform/memory.h"
#include "platform/messages.h"

namespace lirabell {

using namespace midi_messages;

namespace {

// Once-per-track warnings, re-armed by BuildTrack: a note number above 127,
// and an event of 256 bytes or more.
bool g_noteWarningShown = false;
bool g_oversizeWarningShown = false;

// The meta type of sequencer-specific events; those may be long without a
// warning.
constexpr int kMetaSequencerSpecific = 0x7F;
// An event whose data reaches this many bytes is reported as oversized.
constexpr int kOversizedEventBytes = 256;
// SetEventData warns above this many bytes.
constexpr int kLargeEventDataBytes = 256;
// 4/4 as a time-signature value (numerator * 256 + denominator).
constexpr int kFourFour = 0x404;

// The size of the track's buffer: its capacity, of which only the chunk copy
// is held (a track made by hand may hold more than it states).
std::int64_t BufferBytes(const MidiTrack& track) {
  return std::max<std::int64_t>(track.capacity, static_cast<std::int64_t>(track.data.size()));
}

// A byte of the track's buffer; 0 outside the chunk copy, as the rest of the
// buffer and everything past it read.
int ByteAt(const MidiTrack& track, std::int64_t pos) {
  if (pos < 0 || pos >= static_cast<std::int64_t>(track.data.size())) return 0;
  return track.data[static_cast<std::size_t>(pos)];
}

// `count` bytes of the track's buffer from `pos`, zeros where the buffer ends.
std::vector<std::uint8_t> BytesAt(const MidiTrack& track, std::int64_t pos, int count) {
  std::vector<std::uint8_t> out(static_cast<std::size_t>(std::max(count, 0)), 0);
  for (int i = 0; i < count; ++i) out[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(ByteAt(track, pos + i));
  return out;
}

// A variable-length quantity at `pos` (delta time or text length): 7 bits per
// byte while the top bit is set. A quantity that runs to the chunk's last byte
// is cut there with MDTK 0x0D000001. The value wraps at 32 bits like the int
// it is stored in; `pos` ends past the final byte.
int ReadVarLen(const MidiTrack& track, std::int64_t& pos) {
  std::uint32_t value = 0;
  while (ByteAt(track, pos) & 0x80) {
    value = (value + static_cast<std::uint32_t>(ByteAt(track, pos)) - 128u) * 128u;
    ++pos;
    if (pos >= track.size - 1) {
      ReportTrack(kTrackInternalError);
      break;
    }
  }
  value += static_cast<std::uint32_t>(ByteAt(track, pos));
  ++pos;
  return static_cast<int>(value);
}

void CheckNoteNumber(MidiEvent& event) {
  if (event.note > 127) {
    event.note = 0;
    event.velocity = 0;
    if (!g_noteWarningShown) {
      g_noteWarningShown = true;
      ReportTrack(kBadNoteNumber);
    }
  }
}

// A meta event in text form: the text length after the type is a
// variable-length quantity; data is the text plus a zero byte. Returns the
// bytes consumed from the status byte.
int DecodeMetaText(MidiTrack& track, MidiEvent& event, std::int64_t pos) {
  std::int64_t textPos = pos + 2;
  int textLength = ReadVarLen(track, textPos);
  // A length that would reach past the track buffer (or wrapped negative) is
  // cut at the buffer's end: the copy may never read outside it.
  const std::int64_t room = BufferBytes(track) - textPos;
  if (textLength < 0 || textLength > room) {
    ReportTrack(kTrackInternalError);
    textLength = static_cast<int>(std::max<std::int64_t>(room, 0));
  }
  if (textLength == 0) {
    const std::uint8_t zero = 0;
    SetEventData(event, &zero, 1);
  } else {
    std::vector<std::uint8_t> text = BytesAt(track, textPos, textLength);
    SetEventData(event, text.data(), textLength);
  }
  return static_cast<int>(textPos - pos) + textLength;
}

// Meta event at `pos` (status 0xFF). Fixed-size types are taken at their
// standard size whatever their length byte says.
int DecodeMeta(MidiTrack& track, MidiEvent& event, std::int64_t pos) {
  const int type = ByteAt(track, pos + 1);
  event.kind = kKindMeta;
  event.subtype = type;
  auto zeroData = [&event](int length) {
    std::vector<std::uint8_t> zeros(static_cast<std::size_t>(length), 0);
    SetEventData(event, zeros.data(), length);
  };
  switch (type) {
    case 0x00:  // sequence number
      zeroData(2);
      return 5;
    case 0x20:  // channel prefix
      zeroData(1);
      return 4;
    case kMetaEndOfTrack:
      event.AssignData(nullptr, 0);
      return 3;
    case kMetaTempo: {
      zeroData(3);
      int tempo = (ByteAt(track, pos + 3) << 16) | (ByteAt(track, pos + 4) << 8) | ByteAt(track, pos + 5);
      if (tempo == 0) {
        ReportTrack(kBadTempo);
        tempo = kDefaultTempo;
      }
      event.value = tempo;
      return 6;
    }
    case 0x54:  // SMPTE offset
      zeroData(5);
      return 8;
    case kMetaTimeSignature: {
      std::vector<std::uint8_t> bytes(4, 0);
      const int kept = std::min(ByteAt(track, pos + 2), 4);
      for (int i = 0; i < kept; ++i) bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(ByteAt(track, pos + 3 + i));
      SetEventData(event, bytes.data(), 4);
      const int numerator = ByteAt(track, pos + 3);
      const int exponent = ByteAt(track, pos + 4);
      if (numerator == 0 || exponent == 0) {
        ReportTrack(kBadTimeSignature);
        event.value = kFourFour;
      } else {
        // An exponent of 32 or more has no 32-bit power of two; it counts as 0.
        const std::uint32_t denominator = exponent < 32 ? (1u << exponent) : 0u;
        event.value = static_cast<int>(static_cast<std::uint32_t>(numerator) * 256u + denominator);
      }
      return 7;
    }
    case 0x59: {  // key signature
      std::vector<std::uint8_t> bytes = BytesAt(track, pos + 3, 2);
      SetEventData(event, bytes.data(), 2);
      return 5;
    }
    default:
      break;
  }
  const int consumed = DecodeMetaText(track, event, pos);
  if ((type >= 0x01 && type <= 0x07) || type == kMetaSequencerSpecific) return consumed;
  if (type == 0x09) {
    event.subtype = 4;
    return consumed;
  }
  event.kind = kKindDropped;  // a meta type nothing here uses
  return consumed;
}

// System exclusive at `pos`: runs to the first 0xF7 after the status byte,
// that byte included, or to the chunk's last byte.
int DecodeSysEx(MidiTrack& track, MidiEvent& event, std::int64_t pos) {
  event.kind = kKindSysEx;
  std::int64_t end = -1;
  for (std::int64_t j = pos + 1; j < track.size; ++j) {
    if (ByteAt(track, j) == 0xF7) {
      end = j;
      break;
    }
  }
  if (end < 0) {
    ReportTrack(kTrackInternalError);
    end = std::max<std::int64_t>(track.size - 1, pos);
  }
  const int length = static_cast<int>(end - pos + 1);
  std::vector<std::uint8_t> bytes = BytesAt(track, pos, length);
  SetEventData(event, bytes.data(), length);
  return length;
}

// Decodes the event whose status is `status` and whose data bytes follow
// `pos`. Returns the decoded length (the status position counted), 0 when the
// status means nothing.
int Decode(MidiTrack& track, MidiEvent& event, int status, std::int64_t pos) {
  const int d1 = ByteAt(track, pos + 1);
  const int d2 = ByteAt(track, pos + 2);
  const int high = status & 0xF0;
  const int channel = status & 0x0F;
  auto channelEvent = [&event, channel](int kind, int length) {
    event.kind = kind;
    event.channel = channel;
    event.AssignData(nullptr, length);
    return length;
  };
  if (status < 0x80) return 0;
  switch (high) {
    case 0x90:
      event.note = d1;
      if (d2 == 0) {
        event.velocity = 0;
        return channelEvent(kKindNoteOff, 3);
      }
      event.velocity = d2;
      CheckNoteNumber(event);
      return channelEvent(kKindNoteOn, 3);
    case 0x80:
      event.note = d1;
      event.velocity = d2;
      CheckNoteNumber(event);
      return channelEvent(kKindNoteOff, 3);
    case 0xA0:
      event.note = d1;
      event.value = d2;
      return channelEvent(kKindKeyPressure, 3);
    case 0xB0:
      event.subtype = d1;
      event.value = d2;
      return channelEvent(kKindControl, 3);
    case 0xC0:
      event.value = d1;
      if (event.value >= 128) {
        ReportTrack(kBadProgram);
        event.value = 0;
      }
      return channelEvent(kKindProgram, 2);
    case 0xD0:
      event.value = d1;
      return channelEvent(kKindChannelPressure, 2);
    case 0xE0:
      event.note = d1;
      event.value = d2;
      return channelEvent(kKindPitchBend, 3);
    default:
      break;
  }
  switch (status) {
    case 0xF0:
      return DecodeSysEx(track, event, pos);
    case 0xF7:
      event.kind = kKindEscape;
      event.AssignData(nullptr, d1 + 2);
      return event.Length();
    case 0xFF:
      return DecodeMeta(track, event, pos);
    default:
      return 0;
  }
}

// Parses the event at track.readPos and appends it. False when the list is
// full and nothing more may be parsed.
bool ParseOneEvent(MidiTrack& track) {
  if (track.count() >= kMaxEventsPerTrack) {
    ReportTrack(kTooManyEvents);
    return false;
  }
  auto owned = std::make_unique<MidiEvent>();
  MidiEvent& event = *owned;
  InitEvent(event);
  std::int64_t pos = track.readPos;
  event.delta = ReadVarLen(track, pos);
  track.events.push_back(std::move(owned));

  if (pos >= track.size) {
    ReportTrack(kTrackInternalError);
    track.readPos = static_cast<int>(std::min<std::int64_t>(pos, track.size));
    return true;
  }
  int status = ByteAt(track, pos);
  int length = Decode(track, event, status, pos);
  if (length == 0) {
    // No status byte here: the bytes are data of the running status, whose
    // copy starts one byte earlier (at the delta's last byte).
    --pos;
    status = RunningStatus();
    length = Decode(track, event, status, pos);
    if (length == 0) {
      ReportTrack(kUndefinedEvent);
      // Go on after the byte that decoded neither way.
      track.readPos = static_cast<int>(pos + 2);
      return true;
    }
  }
  if (event.Length() >= kOversizedEventBytes && event.subtype != kMetaSequencerSpecific && !g_oversizeWarningShown) {
    g_oversizeWarningShown = true;
    ReportTrack(kOversizedEvent);
  }
  if (event.kind != kKindMeta && event.Length() != 0) {
    std::vector<std::uint8_t> bytes = BytesAt(track, pos, event.Length());
    SetEventData(event, bytes.data(), event.Length());
  }
  const std::int64_t next = pos + length;
  track.readPos = static_cast<int>(std::min<std::int64_t>(next, track.size));
  if (status != 0xFF) RunningStatus() = status;
  return true;
}

}  // namespace

int& RunningStatus() {
  static int runningStatus = 0;
  return runningStatus;
}

std::unique_ptr<MidiTrack> NewTrack() {
  auto track = std::make_unique<MidiTrack>();
  track->capacity = kTrackCapacity;
  track->size = 0;
  track->readPos = 0;
  track->state = kTrackNew;
  return track;
}

std::unique_ptr<MidiTrack> BuildTrack(int capacity, int limit, int offset, const std::uint8_t* base) {
  auto track = std::make_unique<MidiTrack>();
  track->capacity = std::max(capacity, 0);
  track->readPos = 0;
  track->size = 0;
  g_noteWarningShown = false;
  g_oversizeWarningShown = false;

  const std::int64_t start = offset;
  const bool tagReadable = base != nullptr && start >= 0 && start + 4 <= limit;
  const std::uint8_t* chunk = tagReadable ? base + offset : nullptr;
  auto tagIs = [chunk](const char* tag) { return std::memcmp(chunk, tag, 4) == 0; };
  if (!tagReadable || !(tagIs("MTrk") || tagIs("XFKM") || tagIs("XFIH"))) {
    ReportTrack(kNotTrackChunk);
    return track;
  }
  // A chunk whose length field or body lies past the valid bytes, or that
  // would not fit the track buffer, is refused.
  std::int64_t size = 8;
  if (start + 8 <= limit) {
    const std::uint32_t stated = (std::uint32_t{chunk[4]} << 24) | (std::uint32_t{chunk[5]} << 16) |
                                 (std::uint32_t{chunk[6]} << 8) | std::uint32_t{chunk[7]};
    size = static_cast<std::int64_t>(stated) + 8;
  } else {
    size = std::int64_t{limit} - start + 1;
  }
  if (start + size > limit || size > track->capacity ||
      !AllocZeroed(track->data, static_cast<std::size_t>(std::max<std::int64_t>(size, 0)))) {
    ReportTrack(kTrackInternalError);
    track->size = 0;
    return track;
  }
  track->size = static_cast<int>(size);
  std::memcpy(track->data.data(), chunk, static_cast<std::size_t>(size));
  track->state = kTrackCopied;
  ParseTrackEvents(*track);
  return track;
}

void ParseTrackEvents(MidiTrack& track) {
  track.events.clear();
  track.parseRunningStatus = RunningStatus();
  track.readPos = 8;
  while (track.readPos < track.size) {
    if (!ParseOneEvent(track)) break;
  }
  track.state = kTrackParsed;
}

std::unique_ptr<MidiTrack> ParseAgain(const MidiTrack& track) {
  const int runningStatus = RunningStatus();
  const bool noteWarningShown = g_noteWarningShown;
  const bool oversizeWarningShown = g_oversizeWarningShown;
  DiscardSink quiet;
  std::unique_ptr<MidiTrack> again;
  {
    const ScopedThreadMessageSink quietHere(&quiet);
    RunningStatus() = track.parseRunningStatus;
    again = BuildTrack(track.capacity, static_cast<int>(track.data.size()), 0, track.data.data());
  }
  RunningStatus() = runningStatus;
  g_noteWarningShown = noteWarningShown;
  g_oversizeWarningShown = oversizeWarningShown;
  return again;
}

void FreeTrack(MidiTrack& track) {
  for (const auto& event : track.events) {
    if (event && event->Length() >= kOversizedEventBytes && event->subtype != kMetaSequencerSpecific)
      ReportTrack(kAddFailed);
  }
  track.events.clear();
  track.events.shrink_to_fit();
  track.data.clear();
  track.data.shrink_to_fit();
}

void InitEvent(MidiEvent& event) { event = MidiEvent{}; }

void SetEventData(MidiEvent& event, const std::uint8_t* source, int count) {
  event.AssignData(source, count);
  if (count > kLargeEventDataBytes) ReportEvent(kEventDataTooLarge);
}

void SetEventByte(MidiEvent& event, int index, std::uint8_t byte) {
  if (!event.HasData() || index < 0) {
    ReportEvent(kEventDataError);
    return;
  }
  auto& bytes = event.bytes_;
  const std::int64_t reach = std::int64_t{event.length_} + 8;
  if (index >= reach || static_cast<std::size_t>(index) >= bytes.size()) {
    // A grown buffer keeps only the event's Length() meaningful bytes.
    std::vector<std::uint8_t> grown(static_cast<std::size_t>(index) + 9, 0);
    const std::size_t keep =
        std::min(static_cast<std::size_t>(std::max(event.length_, 0)), std::min(bytes.size(), grown.size()));
    std::copy_n(bytes.begin(), keep, grown.begin());
    bytes = std::move(grown);
  }
  bytes[static_cast<std::size_t>(index)] = byte;
}

std::uint8_t GetEventByte(const MidiEvent& event, int index) {
  if (!event.HasData() || index < 0 || index >= std::int64_t{event.length_} + 8 ||
      static_cast<std::size_t>(index) >= event.bytes_.size()) {
    ReportEvent(kEventDataError);
    return 0;
  }
  return event.bytes_[static_cast<std::size_t>(index)];
}

int CopyEventData(const MidiEvent& event, std::uint8_t* destination, int capacity) {
  if (!event.HasData()) {
    ReportEvent(kEventDataError);
    return 0;
  }
  const int count = std::max(0, std::min({event.length_, capacity, static_cast<int>(event.bytes_.size())}));
  if (destination != nullptr && count > 0) std::memcpy(destination, event.bytes_.data(), static_cast<std::size_t>(count));
  return count;
}

std::vector<std::int64_t> AbsoluteTicks(const MidiTrack& track) {
  std::vector<std::int64_t> ticks;
  ticks.reserve(track.events.size());
  WalkTicks(track, [&ticks](const MidiEvent&, std::int64_t tick) { ticks.push_back(tick); });
  return ticks;
}

// --- MidiEvent ---

std::string_view MidiEvent::Text() const {
  if (bytes_.empty()) return {};
  const auto end = std::find(bytes_.begin(), bytes_.end(), std::uint8_t{0});
  return {reinterpret_cast<const char*>(bytes_.data()), static_cast<std::size_t>(end - bytes_.begin())};
}

std::size_t MidiEvent::TextLengthFrom(std::size_t from) const {
  std::size_t n = 0;
  for (std::size_t i = from; i < bytes_.size() && bytes_[i] != 0; ++i) ++n;
  return n;
}

void MidiEvent::AssignData(const std::uint8_t* source, int count) {
  count = std::max(count, 0);
  bytes_.assign(static_cast<std::size_t>(count) + 8, 0);
  if (source != nullptr && count > 0) std::memcpy(bytes_.data(), source, static_cast<std::size_t>(count));
  length_ = count;
}

void MidiEvent::ClearData() {
  bytes_.clear();
  length_ = 0;
}

void MidiEvent::SetText(std::string_view text) {
  if (bytes_.size() < text.size() + 1) bytes_.resize(text.size() + 8, 0);
  std::copy(text.begin(), text.end(), bytes_.begin());
  bytes_[text.size()] = 0;
  length_ = static_cast<int>(text.size());
}

void MidiEvent::CutText(std::size_t size) {
  EnsureBufferSize(size + 1);
  bytes_[size] = 0;
  length_ = static_cast<int>(size);
}

void MidiEvent::WriteBytes(std::size_t position, std::string_view bytes) {
  EnsureBufferSize(position + bytes.size());
  std::copy(bytes.begin(), bytes.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(position));
}

void MidiEvent::MoveTextTowardsEnd(std::size_t position, std::size_t shift) {
  const std::size_t moved = TextLengthFrom(position) + 1;  // the text and its zero
  EnsureBufferSize(position + shift + moved);
  std::memmove(bytes_.data() + position + shift, bytes_.data() + position, moved);
}

bool MidiEvent::PutByte(std::size_t index, std::uint8_t byte) {
  if (index >= bytes_.size()) return false;
  bytes_[index] = byte;
  return true;
}

bool MidiEvent::RebuildBuffer(std::size_t minimumSize) {
  const std::size_t keep = static_cast<std::size_t>(std::clamp(length_, 0, static_cast<int>(bytes_.size())));
  const std::size_t size = std::max(minimumSize, static_cast<std::size_t>(std::max(length_, 0)) + 8);
  std::vector<std::uint8_t> fresh;
  if (!AllocZeroed(fresh, size)) return false;
  std::copy_n(bytes_.begin(), keep, fresh.begin());
  bytes_.swap(fresh);
  return true;
}

void MidiEvent::EnsureBufferSize(std::size_t size) {
  if (size > bytes_.size()) bytes_.resize(size, 0);
}

void MidiEvent::SetLength(int length) { length_ = std::clamp(length, 0, static_cast<int>(bytes_.size())); }

}  // namespace lirabell
