#include "midi/song_info.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "platform/cp932.h"

namespace lirabell {
namespace {


// Field positions after the "XFhd:" and "XFln:" marks.
constexpr std::size_t kXfhdComposer = 6;
constexpr std::size_t kXfhdLyricist = 7;
constexpr std::size_t kXfhdPerformer = 9;
constexpr std::size_t kXflnSongName = 1;
constexpr std::size_t kXflnComposer = 2;
constexpr std::size_t kXflnLyricist = 3;
constexpr std::size_t kXflnPerformer = 5;

// The second byte of a double-byte character of code page 932.
bool IsTrailByte(unsigned char b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC); }

// What separates a field's names, and spaces, ASCII and full-width.
bool IsEdge(std::string_view character) {
  return character == "/" || character == " " || character == "\x81\x40";
}

// The event's stored bytes, zero bytes included (Text() would end at the first).
std::string StoredBytes(const MidiEvent& event) {
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(std::max(event.Length(), 0)));
  for (int i = 0; i < event.Length(); ++i) bytes += static_cast<char>(event.ByteAt(i));
  return bytes;
}

std::vector<std::string_view> SplitFields(std::string_view text) {
  std::vector<std::string_view> fields;
  while (true) {
    const std::size_t colon = text.find(':');
    fields.push_back(text.substr(0, colon));
    if (colon == std::string_view::npos) return fields;
    text.remove_prefix(colon + 1);
  }
}

// Fills `into` from field `index` when it is still empty and the field is not.
void Fill(std::string& into, const std::vector<std::string_view>& fields, std::size_t index) {
  if (into.empty() && index < fields.size()) into = CleanInfoField(fields[index]);
}

}  // namespace

std::string CleanInfoField(std::string_view cp932) {
  cp932 = cp932.substr(0, cp932.find('\0'));
  // Whole characters, so that a control byte is never taken for the second
  // byte of a character, and a trailing "/" never for the end of one.
  std::vector<std::string_view> characters;
  bool breakPending = false;
  for (std::size_t i = 0; i < cp932.size(); ++i) {
    const auto b = static_cast<unsigned char>(cp932[i]);
    if (IsLeadByte(b) && i + 1 < cp932.size() && IsTrailByte(static_cast<unsigned char>(cp932[i + 1]))) {
      if (breakPending) characters.push_back(" ");
      breakPending = false;
      characters.push_back(cp932.substr(i, 2));
      ++i;
      continue;
    }
    if (b < 0x20 || b == 0x7F) {
      // Tabs and line breaks part words; other control characters go.
      if (b == '\t' || b == '\n' || b == '\v' || b == '\f' || b == '\r') breakPending = true;
      continue;
    }
    if (breakPending) characters.push_back(" ");
    breakPending = false;
    characters.push_back(cp932.substr(i, 1));
  }
  std::size_t begin = 0;
  std::size_t end = characters.size();
  while (begin < end && IsEdge(characters[begin])) ++begin;
  while (end > begin && IsEdge(characters[end - 1])) --end;
  std::string out;
  for (std::size_t i = begin; i < end; ++i) out += characters[i];
  return out;
}

SongInfo ReadSongInfo(const MidiSong& song) {
  SongInfo info;
  if (song.xfHeaderTrack) {
    // XFln first (the names in the song's language), then XFhd.
    for (const std::string_view mark : {"XFln:", "XFhd:"}) {
      WalkTicks(*song.xfHeaderTrack, [&](const MidiEvent& event, std::int64_t) {
        if (event.kind != kKindMeta || event.subtype != kMetaText) return;
        const std::string text = StoredBytes(event);
        if (text.rfind(mark, 0) != 0) return;
        const std::vector<std::string_view> fields = SplitFields(std::string_view(text).substr(mark.size()));
        if (mark == "XFln:") {
          Fill(info.title, fields, kXflnSongName);
          Fill(info.artist, fields, kXflnPerformer);
          Fill(info.composer, fields, kXflnComposer);
          Fill(info.lyricist, fields, kXflnLyricist);
        } else {
          Fill(info.artist, fields, kXfhdPerformer);
          Fill(info.composer, fields, kXfhdComposer);
          Fill(info.lyricist, fields, kXfhdLyricist);
        }
      });
    }
  }
  if (info.title.empty() && song.melodyTrack) {
    WalkTicks(*song.melodyTrack, [&info](const MidiEvent& event, std::int64_t) {
      if (event.kind != kKindMeta || event.subtype != kMetaSequenceName) return true;
      info.title = CleanInfoField(StoredBytes(event));
      return info.title.empty();
    });
  }
  return info;
}

}  // namespace lirabell
