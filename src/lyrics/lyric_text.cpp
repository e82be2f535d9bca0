#include "lyrics/lyric_text.h"

#include "platform/cp932.h"

namespace lirabell {

void WriteEventText(MidiEvent& event, const std::string& text) {
  SetEventData(event, reinterpret_cast<const std::uint8_t*>(text.data()), static_cast<int>(text.size()));
}

void TruncateText(std::string& text, std::size_t maxBytes) {
  if (text.size() <= maxBytes) return;
  std::size_t i = 0;
  while (i < maxBytes) {
    const std::size_t step = IsLeadByte(text[i]) && i + 1 < text.size() ? 2 : 1;
    if (i + step > maxBytes) break;
    i += step;
  }
  text.resize(i);
}

bool AppendBounded(std::string& text, const std::string& piece, std::size_t maxBytes) {
  if (text.size() + piece.size() <= maxBytes) {
    text += piece;
    return true;
  }
  std::string part = piece;
  TruncateText(part, maxBytes > text.size() ? maxBytes - text.size() : 0);
  text += part;
  return false;
}

}  // namespace lirabell
