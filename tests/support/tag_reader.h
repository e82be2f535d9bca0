// The tags of FLAC, Ogg Vorbis and MP3 files read straight from their bytes,
// written for the tests apart from the program's writer: what a player's
// tag reader would find, and whether the stream around the tags holds
// together (FLAC blocks and first frame, Ogg page checksums and numbers, an
// MPEG frame after the ID3 tag).
#pragma once

#include <cctype>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace lirabell::test {

using TagMap = std::multimap<std::string, std::string>;  // field name -> value, in order

struct ReadTags {
  bool streamOk = false;   // the container holds together (see each reader)
  std::string problem;     // why not, for the failure message
  std::string vendor;      // Vorbis comments: the encoder's vendor text
  TagMap tags;             // Vorbis: upper-case names; ID3: frame ids
  bool id3v1 = false;      // MP3: a 128-byte "TAG" block at the end
  std::uint64_t samples = 0;  // FLAC: total samples of STREAMINFO
};

namespace tag_reader_detail {

inline std::uint32_t Le32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return std::uint32_t{b[at]} | std::uint32_t{b[at + 1]} << 8 | std::uint32_t{b[at + 2]} << 16 |
         std::uint32_t{b[at + 3]} << 24;
}

// A Vorbis comment list from `at` to `end`; false when it runs past the end.
inline bool CommentList(const std::vector<std::uint8_t>& b, std::size_t at, std::size_t end, ReadTags& out) {
  auto text = [&](std::string& into) {
    if (end - at < 4) return false;
    const std::uint32_t n = Le32(b, at);
    at += 4;
    if (end - at < n) return false;
    into.assign(reinterpret_cast<const char*>(b.data() + at), n);
    at += n;
    return true;
  };
  if (!text(out.vendor) || end - at < 4) return false;
  const std::uint32_t count = Le32(b, at);
  at += 4;
  for (std::uint32_t i = 0; i < count; ++i) {
    std::string comment;
    if (!text(comment)) return false;
    const std::size_t eq = comment.find('=');
    if (eq == std::string::npos) return false;
    std::string name = comment.substr(0, eq);
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    out.tags.emplace(name, comment.substr(eq + 1));
  }
  return true;
}

// Ogg's CRC, bit by bit (polynomial 0x04C11DB7, no reflection, from 0).
inline std::uint32_t OggCrc(const std::vector<std::uint8_t>& b, std::size_t at, std::size_t size) {
  std::uint32_t crc = 0;
  for (std::size_t i = 0; i < size; ++i) {
    const std::uint8_t byte = (i >= 22 && i < 26) ? 0 : b[at + i];
    crc ^= std::uint32_t{byte} << 24;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
  }
  return crc;
}

}  // namespace tag_reader_detail

// FLAC: "fLaC", STREAMINFO first, the last block marked, a frame's sync code
// right after the blocks; the comments of its VORBIS_COMMENT block.
inline ReadTags ReadFlacTags(const std::vector<std::uint8_t>& b) {
  using namespace tag_reader_detail;
  ReadTags out;
  if (b.size() < 4 || std::memcmp(b.data(), "fLaC", 4) != 0) {
    out.problem = "no fLaC";
    return out;
  }
  std::size_t at = 4;
  int comments = 0;
  for (bool first = true, last = false; !last; first = false) {
    if (b.size() - at < 4) {
      out.problem = "blocks run past the end";
      return out;
    }
    last = (b[at] & 0x80) != 0;
    const int type = b[at] & 0x7F;
    const std::size_t size = std::size_t{b[at + 1]} << 16 | std::size_t{b[at + 2]} << 8 | b[at + 3];
    at += 4;
    if (b.size() - at < size || (first && (type != 0 || size != 34))) {
      out.problem = "bad block";
      return out;
    }
    if (type == 0) {
      // 20 bits rate, 3 channels, 5 bits per sample, then 36 bits of samples.
      out.samples = (std::uint64_t{b[at + 13]} & 0x0F) << 32 | std::uint64_t{b[at + 14]} << 24 |
                    std::uint64_t{b[at + 15]} << 16 | std::uint64_t{b[at + 16]} << 8 | b[at + 17];
    }
    if (type == 4) {
      ++comments;
      if (!CommentList(b, at, at + size, out)) {
        out.problem = "bad comment block";
        return out;
      }
    }
    at += size;
  }
  if (comments > 1) out.problem = "two comment blocks";
  else if (b.size() - at < 2 || b[at] != 0xFF || (b[at + 1] & 0xFE) != 0xF8) out.problem = "no frame after the blocks";
  else out.streamOk = true;
  return out;
}

// Ogg Vorbis: every page's checksum right and its number the one after the
// page before; the comment header (the second packet).
inline ReadTags ReadOggTags(const std::vector<std::uint8_t>& b) {
  using namespace tag_reader_detail;
  ReadTags out;
  std::vector<std::vector<std::uint8_t>> packets(1);
  std::uint32_t expected = 0;
  for (std::size_t at = 0; at < b.size();) {
    if (b.size() - at < 27 || std::memcmp(b.data() + at, "OggS", 4) != 0) {
      out.problem = "no page at " + std::to_string(at);
      return out;
    }
    const std::size_t segments = b[at + 26];
    std::size_t body = 0;
    for (std::size_t i = 0; i < segments; ++i) body += b[at + 27 + i];
    const std::size_t size = 27 + segments + body;
    if (b.size() - at < size) {
      out.problem = "page past the end";
      return out;
    }
    if (Le32(b, at + 22) != OggCrc(b, at, size)) {
      out.problem = "bad checksum on page " + std::to_string(expected);
      return out;
    }
    if (Le32(b, at + 18) != expected++) {
      out.problem = "page numbers skip at " + std::to_string(expected - 1);
      return out;
    }
    std::size_t data = at + 27 + segments;
    for (std::size_t i = 0; i < segments && packets.size() < 3; ++i) {
      const std::uint8_t lace = b[at + 27 + i];
      packets.back().insert(packets.back().end(), b.begin() + static_cast<std::ptrdiff_t>(data),
                            b.begin() + static_cast<std::ptrdiff_t>(data + lace));
      data += lace;
      if (lace < 255) packets.emplace_back();
    }
    at += size;
  }
  if (packets.size() < 3 || packets[1].size() < 8 || std::memcmp(packets[1].data(), "\x03vorbis", 7) != 0) {
    out.problem = "no comment header";
    return out;
  }
  const std::vector<std::uint8_t>& comment = packets[1];
  if (!CommentList(comment, 7, comment.size() - 1, out) || comment.back() != 1) {
    out.problem = "bad comment header";
    return out;
  }
  out.streamOk = true;
  return out;
}

// MP3: an ID3v2.4 tag of UTF-8 text frames, then an MPEG audio frame's sync.
inline ReadTags ReadMp3Tags(const std::vector<std::uint8_t>& b) {
  ReadTags out;
  auto syncSafe = [&b](std::size_t at) {
    return std::size_t{b[at]} << 21 | std::size_t{b[at + 1]} << 14 | std::size_t{b[at + 2]} << 7 | b[at + 3];
  };
  std::size_t audio = 0;
  if (b.size() >= 10 && std::memcmp(b.data(), "ID3", 3) == 0) {
    if (b[3] != 4 || b[5] != 0) {
      out.problem = "not a plain ID3v2.4 tag";
      return out;
    }
    const std::size_t end = 10 + syncSafe(6);
    if (end > b.size()) {
      out.problem = "tag past the end";
      return out;
    }
    for (std::size_t at = 10; at + 10 <= end && b[at] != 0;) {
      const std::string id(reinterpret_cast<const char*>(b.data() + at), 4);
      const std::size_t size = syncSafe(at + 4);
      if (end - at - 10 < size || size < 1 || b[at + 10] != 3) {
        out.problem = "bad frame " + id;
        return out;
      }
      out.tags.emplace(id, std::string(reinterpret_cast<const char*>(b.data() + at + 11), size - 1));
      at += 10 + size;
    }
    audio = end;
  }
  out.id3v1 = b.size() >= 128 && std::memcmp(b.data() + b.size() - 128, "TAG", 3) == 0;
  if (b.size() - audio < 2 || b[audio] != 0xFF || (b[audio + 1] & 0xE0) != 0xE0) out.problem = "no MPEG frame after the tag";
  else out.streamOk = true;
  return out;
}

}  // namespace lirabell::test
