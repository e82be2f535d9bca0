// Small helpers shared by the lyric steps: which events are lyrics and melody
// notes, reading and writing an event's zero-terminated text, and bounded
// byte access to texts.
//
// Texts are code page 932 bytes. An event's text is its data up to the first
// zero byte, never beyond the end of its buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "midi/event_list.h"

namespace lirabell {

// A lyric event: a meta event of type 5.
inline bool IsLyricEvent(const MidiEvent& event) { return event.kind == kKindMeta && event.subtype == kMetaLyric; }

// A melody note: a paired note on the melody channel.
inline bool IsMelodyNote(const MidiEvent& event, int channel) {
  return event.kind == kKindPairedNote && event.channel == channel;
}

// The event's text: its data up to the first zero byte (or the whole buffer
// when no zero follows).
std::string EventText(const MidiEvent& event);

// Writes the text with its byte count (SetEventData), so `length` becomes the
// byte count.
void WriteEventText(MidiEvent& event, const std::string& text);

// The byte at `index`, or 0 outside the text (like the zero bytes that follow
// a text in its buffer).
inline unsigned char ByteAt(const std::string& text, long index) {
  if (index < 0 || index >= static_cast<long>(text.size())) return 0;
  return static_cast<unsigned char>(text[static_cast<std::size_t>(index)]);
}

// Cuts the text to at most `maxBytes` bytes without splitting a double-byte
// character.
void TruncateText(std::string& text, std::size_t maxBytes);

// Appends `piece` to a text of at most `maxBytes` bytes. When it does not fit
// whole, appends the characters of it that fit and returns false: the text is
// full. Used to fill the fixed 2048-byte text buffers of the steps.
bool AppendBounded(std::string& text, const std::string& piece, std::size_t maxBytes);

}  // namespace lirabell
