// The coded messages of the MIDI input ("MDTK" for track data, "MUEV" for
// event data) under the names the reader and the track editor use; codes and
// texts are in the message catalogue. Internal to src/midi.
#pragma once

#include "platform/message_catalog.h"
#include "platform/messages.h"

namespace lirabell::midi_messages {

inline constexpr const CodedMessage& kTrackInternalError = msg::kTrackInternalError;
inline constexpr const CodedMessage& kUndefinedEvent = msg::kUndefinedEvent;
inline constexpr const CodedMessage& kBadTempo = msg::kBadTempo;
inline constexpr const CodedMessage& kTooManyEvents = msg::kTooManyEvents;
inline constexpr const CodedMessage& kNotTrackChunk = msg::kNotTrackChunk;
inline constexpr const CodedMessage& kOversizedEvent = msg::kOversizedEvent;
inline constexpr const CodedMessage& kBadProgram = msg::kBadProgram;
inline constexpr const CodedMessage& kBadNoteNumber = msg::kBadNoteNumber;
inline constexpr const CodedMessage& kAddFailed = msg::kAddFailed;
inline constexpr const CodedMessage& kBadTimeSignature = msg::kBadTimeSignature;

inline constexpr const CodedMessage& kEventDataTooLarge = msg::kEventDataTooLarge;
inline constexpr const CodedMessage& kEventDataError = msg::kEventDataError;

// Shows "MDTK%08X <text>" for one of the track messages above.
inline void ReportTrack(const CodedMessage& message) { ShowCodedMessage(message); }
// Shows "MUEV%08X <text>" for one of the event messages above.
inline void ReportEvent(const CodedMessage& message) { ShowCodedMessage(message); }

}  // namespace lirabell::midi_messages
