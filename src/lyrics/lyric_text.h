// Small helpers shared by the lyric steps: writing an event's text with the
// event list's size warning, and bounded byte access to texts.
//
// Texts are code page 932 bytes. An event's text is its data up to the first
// zero byte, never beyond the end of its buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "midi/event_list.h"

namespace lirabell {

// Writes the text with its byte count (SetEventData), so Length() becomes the
// byte count.
void WriteEventText(MidiEvent& event, const std::string& text);

// The byte at `index`, or 0 outside the text (like the zero bytes that follow
// a text in its buffer).
inline unsigned char ByteAt(const std::string& text, long index) {
  if (index < 0 || index >= static_cast<long>(text.size())) return 0;
  return static_cast<unsigned char>(text[static_cast<std::size_t>(index)]);
}

// Appends `piece` to a text of at most `maxBytes` bytes. When it does not fit
// whole, appends the characters of it that fit and returns false: the text is
// full. Used to fill the fixed 2048-byte text buffers of the steps.
bool AppendBounded(std::string& text, const std::string& piece, std::size_t maxBytes);

}  // namespace lirabell
