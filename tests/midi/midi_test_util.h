// Shared fixtures of the MIDI tests: the expected message texts and a track
// built straight from event bytes.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "midi/event_list.h"
#include "platform/limits.h"
#include "platform/messages.h"
#include "support/song_builder.h"
#include "support/test_support.h"

namespace lirabell::test {

inline std::string Mdtk(std::uint32_t code, const char* utf8) { return FormatCodedMessage("MDTK", code, J(utf8)); }
inline std::string Muev(std::uint32_t code, const char* utf8) { return FormatCodedMessage("MUEV", code, J(utf8)); }

inline std::string InternalError() { return Mdtk(0x0D000001, "Midiのトラックデータで内部エラーが発生しました。"); }
inline std::string UndefinedEvent() { return Mdtk(0x0D000002, "未定義のMIDIイベントが含まれていました。"); }
inline std::string BadTempo() { return Mdtk(0x0D000005, "テンポに誤りがあります。"); }
inline std::string TooManyEvents() { return Mdtk(0x0D000006, "データの量が多すぎます。"); }
inline std::string NotTrackChunk() {
  return Mdtk(0x0D000007, "MIDIファイルではないか、マックバイナリがついているファイルです。");
}
inline std::string OversizedEvent() { return Mdtk(0x0D00000B, "サイズが大きすぎるイベントが含まれています。"); }
inline std::string BadProgram() {
  return Mdtk(0x0D00000C, "プログラム・チェンジで不正な番号がありました。0に調整しました。");
}
inline std::string BadNoteNumber() {
  return Mdtk(0x0D000017, "内部処理のエラーでノートナンバーが異常になりましたので０に修正しました。");
}
inline std::string AddFailed() { return Mdtk(0x0D00001A, "データの追加に失敗しました。"); }
inline std::string BadTimeSignature() { return Mdtk(0x0D000027, "拍子に異常が発生しました。"); }
inline std::string DataTooLarge() {
  return Muev(0x06000001,
              "イベントのデータサイズが大きすぎます。MFiの機種依存の音色設定が含まれている場合は問題ありません。");
}
inline std::string EventDataError() { return Muev(0x06000002, "イベントのデータでエラーが発生しました。"); }

// A track parsed from a chunk whose body is `body`.
// The first `count` bytes of an event's buffer (0 past its end).
inline Bytes StoredBytes(const MidiEvent& event, std::size_t count) {
  Bytes bytes;
  for (std::size_t i = 0; i < count; ++i) bytes.push_back(event.ByteAt(static_cast<std::int64_t>(i)));
  return bytes;
}

inline std::unique_ptr<MidiTrack> ParseBody(const Bytes& body, const char* tag = "MTrk") {
  Bytes chunk = Chunk(tag, body);
  return BuildTrack(kTrackCapacity, static_cast<int>(chunk.size()), 0, chunk.data());
}

// Absolute ticks of a track's events.
inline std::vector<long long> Ticks(const MidiTrack& track) {
  std::vector<long long> out;
  long long tick = 0;
  for (int i = 0; i < track.count(); ++i) out.push_back(tick += track.at(i).delta);
  return out;
}

// An event of the given kind at a delta, for edits built by hand.
inline std::unique_ptr<MidiEvent> MakeEvent(int kind, int delta, int note = 0, int duration = 0, int channel = 0) {
  auto event = std::make_unique<MidiEvent>();
  event->kind = kind;
  event->delta = delta;
  event->note = note;
  event->duration = duration;
  event->channel = channel;
  event->AssignData(nullptr, 0);
  return event;
}

inline std::unique_ptr<MidiEvent> TempoEvent(int delta, int microseconds) {
  auto event = MakeEvent(kKindMeta, delta);
  event->subtype = kMetaTempo;
  event->value = microseconds;
  event->channel = 255;
  return event;
}

inline std::unique_ptr<MidiEvent> EndEvent(int delta) {
  auto event = MakeEvent(kKindMeta, delta);
  event->subtype = kMetaEndOfTrack;
  event->channel = 255;
  return event;
}

// A lyric event (meta type 5) holding a code-page-932 text.
inline std::unique_ptr<MidiEvent> LyricEvent(int delta, const std::string& cp932) {
  auto event = MakeEvent(kKindMeta, delta);
  event->subtype = kMetaLyric;
  event->channel = 255;
  SetEventData(*event, reinterpret_cast<const std::uint8_t*>(cp932.data()), static_cast<int>(cp932.size()));
  return event;
}

}  // namespace lirabell::test
