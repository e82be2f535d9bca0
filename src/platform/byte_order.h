// Numbers as they stand in files: little-endian in WAV files and the
// settings record, big-endian in song (MIDI) files. The Get/Put forms work on
// a buffer the caller has checked to be long enough; the Append forms grow a
// byte string (std::vector<std::uint8_t> or std::string) that a file is being
// built in.
#pragma once

#include <cstdint>

namespace lirabell {

inline std::uint16_t GetLe16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

inline std::uint32_t GetLe32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

inline std::uint32_t GetBe32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
         static_cast<std::uint32_t>(p[2]) << 8 | static_cast<std::uint32_t>(p[3]);
}

inline void PutLe16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v & 0xFF);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}

inline void PutLe32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>((v >> (8 * i)) & 0xFF);
}

// 16-bit samples as they stand in a WAV buffer: little-endian, two's
// complement.
inline std::int16_t GetSample(const std::uint8_t* p) { return static_cast<std::int16_t>(GetLe16(p)); }
inline void PutSample(std::uint8_t* p, std::int16_t value) { PutLe16(p, static_cast<std::uint16_t>(value)); }

template <typename Bytes>
void AppendLe16(Bytes& out, std::uint32_t v) {
  for (int shift = 0; shift < 16; shift += 8) out.push_back(static_cast<typename Bytes::value_type>((v >> shift) & 0xFF));
}

template <typename Bytes>
void AppendLe32(Bytes& out, std::uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<typename Bytes::value_type>((v >> shift) & 0xFF));
}

template <typename Bytes>
void AppendBe16(Bytes& out, std::uint32_t v) {
  for (int shift = 8; shift >= 0; shift -= 8) out.push_back(static_cast<typename Bytes::value_type>((v >> shift) & 0xFF));
}

template <typename Bytes>
void AppendBe32(Bytes& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<typename Bytes::value_type>((v >> shift) & 0xFF));
}

// The four characters of a chunk tag ("RIFF", "MTrk").
template <typename Bytes>
void AppendTag(Bytes& out, const char* tag) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<typename Bytes::value_type>(tag[i]));
}

}  // namespace lirabell
