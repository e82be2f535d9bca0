#include "midi/song_reader.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <utility>

#include "midi/track_edit.h"
#include "platform/byte_order.h"
#include "platform/files.h"
#include "platform/limits.h"
#include "platform/messages.h"

namespace lirabell {

namespace {

// A MacBinary header in front of the song takes this many bytes.
constexpr int kMacBinaryHeaderSize = 128;
// MThd, its length field and the three 16-bit header values.
constexpr int kSongHeaderSize = 14;
// Tag and 32-bit length in front of every chunk.
constexpr int kChunkHeaderSize = 8;

void ReportNotKaraoke() {
  ShowCodedMessage(msg::kNotKaraokeSong);
}

// The four bytes at `pos` of the file buffer are `tag`. Positions past the
// buffer hold no tag.
bool TagAt(const MidiSong& song, std::int64_t pos, const char* tag) {
  if (pos < 0 || pos + 4 > static_cast<std::int64_t>(song.fileData.size())) return false;
  return std::memcmp(song.fileData.data() + pos, tag, 4) == 0;
}

int FileByte(const MidiSong& song, std::int64_t pos) {
  if (pos < 0 || pos >= static_cast<std::int64_t>(song.fileData.size())) return 0;
  return song.fileData[static_cast<std::size_t>(pos)];
}

std::uint32_t BigEndian32(const MidiSong& song, std::int64_t pos) {
  std::array<std::uint8_t, 4> bytes{};
  for (int i = 0; i < 4; ++i) bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(FileByte(song, pos + i));
  return GetBe32(bytes.data());
}

// The chunk at `pos` as a track; the file's bytes read are the limit.
std::unique_ptr<MidiTrack> BuildChunkTrack(const MidiSong& song, std::int64_t pos) {
  return BuildTrack(kTrackCapacity, song.fileSize, static_cast<int>(pos), song.fileData.data());
}

void SetReadPos(MidiSong& song, std::int64_t pos) {
  song.readPos = static_cast<int>(std::clamp<std::int64_t>(pos, 0, INT_MAX));
}

}  // namespace

bool ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& buffer, int limit, int& countRead) {
  countRead = 0;
  const std::size_t room = static_cast<std::size_t>(std::max(limit, 0));
  std::optional<std::vector<std::uint8_t>> bytes = ReadFileOrStreamBytes(path, room);
  if (!bytes) {
    ShowMessage(path, MessageStyle::Plain);
    ShowCodedMessage(msg::kOpenFailed);
    return false;
  }
  const std::size_t count = std::min(bytes->size(), room);
  if (buffer.size() <= count) {
    // No room to spare in the buffer: the bytes read become it.
    bytes->resize(count);
    buffer = std::move(*bytes);
  } else {
    std::copy_n(bytes->begin(), count, buffer.begin());
  }
  countRead = static_cast<int>(count);
  return true;
}

bool CheckSongHeader(MidiSong& song) {
  if (!TagAt(song, 0, "MThd")) {
    ShowCodedMessage(msg::kNotMidiFile);
    return false;
  }
  song.readPos = 8;  // the header length field is not used: the header is 6 bytes
  const int trackCount = (FileByte(song, 10) << 8) | FileByte(song, 11);
  if (trackCount != 1) {
    ShowCodedMessage(msg::kBadTrackCount);
    return false;
  }
  song.division = (FileByte(song, 12) << 8) | FileByte(song, 13);
  song.readPos = kSongHeaderSize;
  return true;
}

bool ReadSongChunks(MidiSong& song) {
  // MacBinary: drop the 128-byte header. fileSize stays as read, so the last
  // 128 bytes counted keep what stood there before the move.
  if (!TagAt(song, 0, "MThd") && TagAt(song, kMacBinaryHeaderSize, "MThd") && song.fileSize > kMacBinaryHeaderSize) {
    const std::size_t moved = static_cast<std::size_t>(song.fileSize - kMacBinaryHeaderSize);
    std::memmove(song.fileData.data(), song.fileData.data() + kMacBinaryHeaderSize, moved);
  }
  if (FileByte(song, 8) != 0 || FileByte(song, 9) != 0) {
    ReportNotKaraoke();
    return false;
  }
  if (!CheckSongHeader(song)) return false;

  // Positions are 64-bit: a chunk length near 4 GiB must not wrap.
  std::int64_t pos = song.readPos;
  if (TagAt(song, pos, "MTrk")) {
    const std::uint32_t length = BigEndian32(song, pos + 4);
    if (song.melodyTrack) FreeTrack(*song.melodyTrack);
    song.melodyTrack = BuildChunkTrack(song, pos);
    PairNoteEvents(*song.melodyTrack);
    pos += kChunkHeaderSize + static_cast<std::int64_t>(length);
    SetReadPos(song, pos);
  } else {
    ReportNotKaraoke();  // and look for XFIH at the same place
  }

  if (!TagAt(song, pos, "XFIH")) {
    ReportNotKaraoke();
    return false;
  }
  {
    const std::uint32_t length = BigEndian32(song, pos + 4);
    const std::int64_t chunkSize = kChunkHeaderSize + static_cast<std::int64_t>(length);
    // The copy is kept only when the whole chunk lies in the bytes read.
    if (pos + chunkSize <= song.fileSize) {
      song.xfHeaderData.assign(song.fileData.begin() + pos, song.fileData.begin() + pos + chunkSize);
      song.xfHeaderSize = static_cast<int>(chunkSize);
    }
    song.xfHeaderTrack = BuildChunkTrack(song, pos);
    pos += chunkSize;
    SetReadPos(song, pos);
  }

  if (!TagAt(song, pos, "XFKM")) {
    ReportNotKaraoke();
    return false;
  }
  song.lyricTrack = BuildChunkTrack(song, pos);
  return true;
}

bool LoadSong(MidiSong& song, const std::string& path) {
  // The file's bytes are held as read; past them the file buffer reads as
  // zero, up to its capacity.
  song.fileData.clear();
  song.fileCapacity = kSongFileCapacity;
  song.fileSize = 0;
  song.readPos = 0;
  song.division = 960;
  song.melodyTrack = NewTrack();
  song.melodyTrack->state = kTrackPaired;
  song.lyricTrack.reset();
  song.xfHeaderTrack.reset();
  song.xfHeaderData.clear();
  song.xfHeaderSize = 0;

  if (!ReadWholeFile(path, song.fileData, kSongFileCapacity, song.fileSize)) return false;
  if (song.fileSize != 0) ReadSongChunks(song);
  return song.melodyTrack && song.melodyTrack->count() > 0 && song.lyricTrack;
}

void FreeSong(MidiSong& song) {
  song.xfHeaderData.clear();
  song.xfHeaderData.shrink_to_fit();
  song.xfHeaderSize = 0;
  for (std::unique_ptr<MidiTrack>* track : {&song.lyricTrack, &song.xfHeaderTrack, &song.melodyTrack}) {
    if (*track) {
      FreeTrack(**track);
      track->reset();
    }
  }
  song.fileData.clear();
  song.fileData.shrink_to_fit();
}

}  // namespace lirabell
