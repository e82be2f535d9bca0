// The coded messages of the MIDI input: "MDTK" for track data, "MUEV" for
// event data. Internal to src/midi.
#pragma once

#include <cstdint>

namespace lirabell::midi_messages {

inline constexpr std::uint32_t kTrackInternalError = 0x0D000001;
inline constexpr std::uint32_t kUndefinedEvent = 0x0D000002;
inline constexpr std::uint32_t kBadTempo = 0x0D000005;
inline constexpr std::uint32_t kTooManyEvents = 0x0D000006;
inline constexpr std::uint32_t kNotTrackChunk = 0x0D000007;
inline constexpr std::uint32_t kOversizedEvent = 0x0D00000B;
inline constexpr std::uint32_t kBadProgram = 0x0D00000C;
inline constexpr std::uint32_t kBadNoteNumber = 0x0D000017;
inline constexpr std::uint32_t kAddFailed = 0x0D00001A;
inline constexpr std::uint32_t kBadTimeSignature = 0x0D000027;

inline constexpr std::uint32_t kEventDataTooLarge = 0x06000001;
inline constexpr std::uint32_t kEventDataError = 0x06000002;

// Shows "MDTK%08X <text>" for one of the track codes above.
void ReportTrack(std::uint32_t code);
// Shows "MUEV%08X <text>" for one of the event codes above.
void ReportEvent(std::uint32_t code);

}  // namespace lirabell::midi_messages
