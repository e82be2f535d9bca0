/*
 * Stores lyric bytes in events through SetEventData and joins texts under a byte limit.
 */
#include "lyrics/lyric_text.h"

#include "platform/cp932.h"

namespace lirabell {

void WriteEventText(MidiEvent& event, const std::string& text) {
  SetEventData(event, reinterpret_cast<const std::uint8_t*>(text.data()), static_cast<int>(text.size()));
}

bool AppendBounded(std::string& text, const std::string& piece, std::size_t maxBytes) {
  if (text.size() + piece.size() <= maxBytes) {
    text += piece;
    return true;
  }
  // The sizes are unsigned, so a text already longer than maxBytes must get room 0; the bare
  // subtraction would wrap to a huge limit.
  text += CutCp932(piece, maxBytes > text.size() ? maxBytes - text.size() : 0);
  return false;
}

}  // namespace lirabell
