// Builders of karaoke song file bytes for tests (header only).
//
//   TrackBuilder          the event bytes of one chunk: delta times (ticks) and
//                         events, appended in order; also raw bytes for
//                         damaged input
//   Chunk(tag, body)      tag + 32-bit big-endian length + body
//   MakeSongFile(...)     MThd (format 0, 1 track, division) then the MTrk,
//                         XFIH and XFKM chunks, each optional
//   WriteSong(path, ...)  writes the bytes to a UTF-8 path
//
// All multi-byte numbers are big-endian as in a Standard MIDI File. Texts are
// code page 932 bytes (build them with J("...")).
//
// Example: a song with two notes and their lyrics
//
//   TrackBuilder melody;
//   melody.NoteOn(0, 0, 60, 100).NoteOff(480, 0, 60).EndOfTrack(0);
//   TrackBuilder lyrics;
//   lyrics.Lyric(0, J("か")).EndOfTrack(480);
//   auto bytes = MakeSongFile(melody.bytes(), TrackBuilder().EndOfTrack(0).bytes(),
//                             lyrics.bytes());
#pragma once

#include <cstdint>
#include <fstream>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/byte_order.h"

namespace lirabell::test {

using Bytes = std::vector<std::uint8_t>;

// A variable-length quantity: 7 bits per byte, most significant first, the
// top bit set on every byte but the last.
inline void PutVarLen(Bytes& out, std::uint32_t v) {
  std::uint8_t groups[5];
  int n = 0;
  do {
    groups[n++] = static_cast<std::uint8_t>(v & 0x7F);
    v >>= 7;
  } while (v != 0 && n < 5);
  for (int i = n - 1; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(groups[i] | (i > 0 ? 0x80 : 0)));
}

// tag + 32-bit big-endian length of body + body. `statedLength` replaces the
// true length (for chunks that lie about their size).
inline Bytes Chunk(const char* tag, const Bytes& body, std::optional<std::uint32_t> statedLength = std::nullopt) {
  Bytes out;
  AppendTag(out, tag);
  AppendBe32(out, statedLength ? *statedLength : static_cast<std::uint32_t>(body.size()));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

// The event bytes of one chunk. Each event method takes its delta time in
// ticks first and writes it as a variable-length quantity; channels are 0..15.
class TrackBuilder {
 public:
  TrackBuilder& Delta(std::uint32_t ticks) {
    PutVarLen(bytes_, ticks);
    return *this;
  }
  // Bytes exactly as given (no delta): running status, damaged data, ...
  TrackBuilder& Raw(std::initializer_list<std::uint8_t> raw) {
    bytes_.insert(bytes_.end(), raw.begin(), raw.end());
    return *this;
  }
  TrackBuilder& Raw(const Bytes& raw) {
    bytes_.insert(bytes_.end(), raw.begin(), raw.end());
    return *this;
  }
  // A delta time followed by the event's bytes as given.
  TrackBuilder& Event(std::uint32_t delta, std::initializer_list<std::uint8_t> raw) { return Delta(delta).Raw(raw); }

  TrackBuilder& NoteOn(std::uint32_t delta, int channel, int note, int velocity) {
    return Event(delta, {Status(0x90, channel), Byte(note), Byte(velocity)});
  }
  TrackBuilder& NoteOff(std::uint32_t delta, int channel, int note, int velocity = 0x40) {
    return Event(delta, {Status(0x80, channel), Byte(note), Byte(velocity)});
  }
  TrackBuilder& Control(std::uint32_t delta, int channel, int controller, int value) {
    return Event(delta, {Status(0xB0, channel), Byte(controller), Byte(value)});
  }
  TrackBuilder& Program(std::uint32_t delta, int channel, int program) {
    return Event(delta, {Status(0xC0, channel), Byte(program)});
  }
  // FF 51 03 tt tt tt: microseconds per quarter note.
  TrackBuilder& Tempo(std::uint32_t delta, std::uint32_t microsecondsPerQuarter) {
    return Event(delta, {0xFF, 0x51, 0x03, Byte(microsecondsPerQuarter >> 16), Byte(microsecondsPerQuarter >> 8),
                         Byte(microsecondsPerQuarter)});
  }
  // FF 58 04 nn dd cc bb; dd is the exponent of the denominator (8 = 2^3).
  TrackBuilder& TimeSignature(std::uint32_t delta, int numerator, int denominatorExponent) {
    return Event(delta, {0xFF, 0x58, 0x04, Byte(numerator), Byte(denominatorExponent), 0x18, 0x08});
  }
  // FF type len text: a meta event in text form (variable-length length).
  TrackBuilder& Meta(std::uint32_t delta, int type, const std::string& text) {
    Delta(delta);
    bytes_.push_back(0xFF);
    bytes_.push_back(Byte(type));
    PutVarLen(bytes_, static_cast<std::uint32_t>(text.size()));
    bytes_.insert(bytes_.end(), text.begin(), text.end());
    return *this;
  }
  // FF 05 len text: a lyric, `cp932Text` in code page 932.
  TrackBuilder& Lyric(std::uint32_t delta, const std::string& cp932Text) { return Meta(delta, 0x05, cp932Text); }
  // FF 2F 00.
  TrackBuilder& EndOfTrack(std::uint32_t delta) { return Event(delta, {0xFF, 0x2F, 0x00}); }

  const Bytes& bytes() const { return bytes_; }
  // The whole chunk: tag + length + the event bytes.
  Bytes ChunkBytes(const char* tag) const { return Chunk(tag, bytes_); }

 private:
  static std::uint8_t Byte(std::uint32_t v) { return static_cast<std::uint8_t>(v & 0xFF); }
  static std::uint8_t Status(int high, int channel) { return static_cast<std::uint8_t>(high | (channel & 0x0F)); }
  Bytes bytes_;
};

struct SongOptions {
  int format = 0;
  int trackCount = 1;
  int division = 480;            // ticks per quarter note
  std::uint32_t headerLength = 6;  // the MThd length field (the reader ignores it)
  bool macBinary = false;          // 128 bytes of MacBinary header in front
  Bytes trailing;                  // bytes after the last chunk
};

// MThd + the chunks that are given, in the order MTrk, XFIH, XFKM. Each body
// is the event bytes only (TrackBuilder::bytes()); std::nullopt leaves the
// chunk out.
inline Bytes MakeSongFile(const std::optional<Bytes>& melody, const std::optional<Bytes>& xfih,
                          const std::optional<Bytes>& xfkm, const SongOptions& options = {}) {
  Bytes out;
  if (options.macBinary) {
    out.assign(128, 0);
    out[1] = 5;
    const char* name = "SONG";
    for (int i = 0; i < 4; ++i) out[2 + i] = static_cast<std::uint8_t>(name[i]);
  }
  AppendTag(out, "MThd");
  AppendBe32(out, options.headerLength);
  AppendBe16(out, static_cast<std::uint32_t>(options.format));
  AppendBe16(out, static_cast<std::uint32_t>(options.trackCount));
  AppendBe16(out, static_cast<std::uint32_t>(options.division));
  auto add = [&out](const char* tag, const std::optional<Bytes>& body) {
    if (!body) return;
    Bytes chunk = Chunk(tag, *body);
    out.insert(out.end(), chunk.begin(), chunk.end());
  };
  add("MTrk", melody);
  add("XFIH", xfih);
  add("XFKM", xfkm);
  out.insert(out.end(), options.trailing.begin(), options.trailing.end());
  return out;
}

// The smallest XF information chunk body: an end of track.
inline Bytes MinimalXfih() { return TrackBuilder().EndOfTrack(0).bytes(); }

// Writes the bytes as a file (UTF-8 path); throws when it cannot.
inline void WriteSong(const std::string& utf8Path, const Bytes& bytes) {
  std::ofstream file(utf8Path, std::ios::binary | std::ios::trunc);
  if (!file) throw std::runtime_error("cannot write " + utf8Path);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!file) throw std::runtime_error("cannot write " + utf8Path);
}

}  // namespace lirabell::test
