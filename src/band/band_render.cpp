#include "band/band_render.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "band/band_messages.h"
#include "midi/tempo.h"
#include "platform/byte_order.h"
#include "platform/cp932.h"
#include "platform/files.h"
#include "platform/limits.h"
#include "platform/messages.h"

#if LIRABELL_HAVE_BAND
#include <fluidsynth.h>

#include "band/optional_library.h"
#endif

namespace lirabell {
namespace {

// A SoundFont larger than this is not loaded (the General MIDI ones are
// 30-150 MB; the samples of what a song plays are loaded, not the whole file).
constexpr std::uint64_t kMaxSoundFontBytes = std::uint64_t{2} * 1024 * 1024 * 1024;

[[maybe_unused]] std::string Shown(const std::string& cp932Path) {
  if (auto native = NativePath(cp932Path)) return *native;
  return Cp932ToUtf8Lossy(cp932Path);
}

[[maybe_unused]] void ReportSoundFont(const std::string& cp932Path, const char* text) {
  ShowUtf8Message(FillMessage(text, {Shown(cp932Path)}));
}

// A system-exclusive message as stored (F0, its length, the bytes, F7)
// without its frame, as the synthesizer takes it.
std::vector<char> SysExBody(const MidiEvent& event) {
  std::vector<char> body;
  const int length = event.Length();
  if (length < 2 || event.ByteAt(0) != 0xF0) return body;
  int pos = 1;
  // The stored length, a variable-length number.
  while (pos < length && (event.ByteAt(pos) & 0x80)) ++pos;
  ++pos;
  int end = length;
  if (end > pos && event.ByteAt(end - 1) == 0xF7) --end;
  for (int i = pos; i < end; ++i) body.push_back(static_cast<char>(event.ByteAt(i)));
  return body;
}

}  // namespace

std::vector<BandEvent> BandEventsOf(const MidiTrack& track) {
  // The events as the file has them: the song's pairing keeps only the notes
  // the voice can sing, and drops those that a note-off does not end (ended
  // by "all notes off", or never) and those ended at their own tick.
  const std::unique_ptr<MidiTrack> played = ParseAgain(track);
  std::vector<BandEvent> events;
  WalkTicks(*played, [&events](const MidiEvent& e, std::int64_t tick) {
    int kind = e.kind;
    if (kind == kKindNoteOn && e.velocity == 0) kind = kKindNoteOff;
    const bool wanted = kind == kKindNoteOn || kind == kKindNoteOff || kind == kKindControl ||
                        kind == kKindProgram || kind == kKindPitchBend || kind == kKindChannelPressure ||
                        kind == kKindKeyPressure || kind == kKindSysEx;
    if (!wanted) return;
    BandEvent event{tick, kind, e.channel, e.note, e.velocity, e.subtype, e.value, {}};
    if (kind == kKindSysEx) event.sysex = SysExBody(e);
    events.push_back(std::move(event));
  });
  return events;
}

std::string SoundFontPath(const std::string& chosen) {
  if (!chosen.empty()) return chosen;
  return Utf8ToCp932Lossy(kDefaultSoundFont);
}

#if LIRABELL_HAVE_BAND
namespace {

// FluidSynth is loaded when an accompaniment is first asked for, not with
// the program: it brings some sixty libraries of its own (sound servers,
// SDL, X11, GLib), and loading them would add about 20 ms to the start of
// every conversion. Its functions are the library's own, by their names.
#define LIRABELL_FLUID_FUNCTIONS(X)                                                                             \
  X(new_fluid_settings) X(delete_fluid_settings) X(fluid_settings_setint) X(fluid_settings_setnum)            \
  X(fluid_settings_setstr) X(new_fluid_synth) X(delete_fluid_synth) X(fluid_set_log_function)                 \
  X(fluid_is_soundfont) X(fluid_synth_sfload) X(fluid_synth_sysex) X(fluid_synth_noteon) X(fluid_synth_noteoff) \
  X(fluid_synth_cc) X(fluid_synth_program_change) X(fluid_synth_pitch_bend) X(fluid_synth_channel_pressure)   \
  X(fluid_synth_key_pressure) X(fluid_synth_all_notes_off) X(fluid_synth_write_float)

struct FluidLibrary {
#define LIRABELL_FLUID_MEMBER(name) decltype(&::name) name = nullptr;
  LIRABELL_FLUID_FUNCTIONS(LIRABELL_FLUID_MEMBER)
#undef LIRABELL_FLUID_MEMBER
  std::string error;  // why it could not be loaded; empty when it was
};

const FluidLibrary& Fluid() {
  static const FluidLibrary library = [] {
    FluidLibrary loaded;
    OptionalLibrary library(LIRABELL_FLUIDSYNTH_LIBRARY);
#define LIRABELL_FLUID_FIND(name) library.Find(loaded.name, #name);
    LIRABELL_FLUID_FUNCTIONS(LIRABELL_FLUID_FIND)
#undef LIRABELL_FLUID_FIND
    loaded.error = library.error();
    return loaded;
  }();
  return library;
}

// False (with the synthesizer's message) when FluidSynth cannot be loaded.
bool FluidLoaded() {
  if (Fluid().error.empty()) return true;
  ShowUtf8Message(std::string(band_msg::kSynthFailed) + " (" + Fluid().error + ")");
  return false;
}

// What FluidSynth says goes nowhere (it would print on standard error); its
// last error is kept for the message of a failed load.
std::string& LastSynthError() {
  static std::string error;
  return error;
}

void KeepSynthLog(int level, const char* message, void*) {
  if (level <= FLUID_ERR && message) LastSynthError() = message;
}

void QuietSynthLog() {
  for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
    Fluid().fluid_set_log_function(level, KeepSynthLog, nullptr);
}

struct SettingsDeleter {
  void operator()(fluid_settings_t* s) const { Fluid().delete_fluid_settings(s); }
};
struct SynthDeleter {
  void operator()(fluid_synth_t* s) const { Fluid().delete_fluid_synth(s); }
};

// One event of the band at a frame of the output.
struct Cue {
  std::int64_t frame = 0;
  const BandEvent* event = nullptr;
};

// Frames of the output at `microseconds`, as the voice places its notes
// (bytes at the output's byte rate, whole frames).
std::int64_t FrameAt(std::int64_t microseconds) {
  if (microseconds < 0) return 0;
  if (microseconds > INT64_MAX / kOutputByteRate) return INT64_MAX;
  return microseconds * kOutputByteRate / 1000 / 1000 / 4;
}

// Times on the sung track's tempo map: a tick where the track has an event
// is timed as the voice times it; any other from the last event before it.
class SongClock {
 public:
  SongClock(const MidiTrack& track, int division) : map_(track, division), ticks_(AbsoluteTicks(track)) {}
  std::int64_t Microseconds(std::int64_t tick, std::int64_t extra) const {
    const auto after = std::upper_bound(ticks_.begin(), ticks_.end(), tick);
    if (after == ticks_.begin()) return map_.Microseconds(ticks_.empty() ? 0 : ticks_.front(), tick + extra);
    const std::int64_t at = *(after - 1);
    return map_.Microseconds(at, tick - at + extra);
  }

 private:
  TempoMap map_;
  std::vector<std::int64_t> ticks_;
};

void Play(fluid_synth_t* synth, const BandEvent& e, const BandRender& request) {
  const int channel = e.channel;
  if (e.kind == kKindSysEx) {
    if (!e.sysex.empty())
      Fluid().fluid_synth_sysex(synth, e.sysex.data(), static_cast<int>(e.sysex.size()), nullptr, nullptr, nullptr, 0);
    return;
  }
  if (channel < 0 || channel > 15) return;
  const bool muted = channel == request.melodyChannel && !request.keepMelody;
  switch (e.kind) {
    case kKindNoteOn:
      if (!muted) Fluid().fluid_synth_noteon(synth, channel, e.note & 0x7F, std::clamp(e.velocity, 1, 127));
      return;
    case kKindNoteOff:
      if (!muted) Fluid().fluid_synth_noteoff(synth, channel, e.note & 0x7F);
      return;
    case kKindControl:
      Fluid().fluid_synth_cc(synth, channel, e.subtype & 0x7F, e.value & 0x7F);
      return;
    case kKindProgram:
      Fluid().fluid_synth_program_change(synth, channel, e.value & 0x7F);
      return;
    case kKindPitchBend:
      Fluid().fluid_synth_pitch_bend(synth, channel, ((e.value & 0x7F) << 7) | (e.note & 0x7F));
      return;
    case kKindChannelPressure:
      Fluid().fluid_synth_channel_pressure(synth, channel, e.value & 0x7F);
      return;
    case kKindKeyPressure:
      if (!muted) Fluid().fluid_synth_key_pressure(synth, channel, e.note & 0x7F, e.value & 0x7F);
      return;
    default:
      return;
  }
}

// The cues in time order (events of one frame in the file's order), none
// after the song's end: what still sounds there is let go at the end.
std::vector<Cue> CuesOf(const std::vector<BandEvent>& events, const MidiSong& song, std::int64_t songFrames) {
  std::vector<Cue> cues;
  const SongClock clock(*song.melodyTrack, song.division);
  for (const BandEvent& event : events) {
    const std::int64_t frame = FrameAt(clock.Microseconds(event.tick, 0));
    if (frame <= songFrames) cues.push_back({frame, &event});
  }
  std::stable_sort(cues.begin(), cues.end(), [](const Cue& a, const Cue& b) { return a.frame < b.frame; });
  return cues;
}

// What a SoundFont's chunks hold, read from their headers only: the sample
// data (sdta/smpl), and the presets and samples it lists (pdta/phdr,
// pdta/shdr; each list ends with a terminal record that names none). A
// SoundFont without them loads, and plays nothing.
enum class SoundFontContent { kUnreadable, kNoSounds, kSounds };

constexpr std::uint32_t kPresetRecordBytes = 38;
constexpr std::uint32_t kSampleRecordBytes = 46;

SoundFontContent ReadSoundFontContent(const std::string& nativePath) {
  std::ifstream in(nativePath, std::ios::binary);
  if (!in) return SoundFontContent::kUnreadable;
  in.seekg(0, std::ios::end);
  const auto fileEnd = static_cast<std::uint64_t>(std::max<std::streamoff>(in.tellg(), 0));
  // The four-character id at `at` and the size that follows it.
  struct Header {
    std::string id;
    std::uint32_t size = 0;
  };
  auto read = [&in, fileEnd](std::uint64_t at, std::size_t count) -> std::optional<std::string> {
    if (at > fileEnd || fileEnd - at < count) return std::nullopt;
    std::string bytes(count, '\0');
    in.seekg(static_cast<std::streamoff>(at));
    if (!in.read(bytes.data(), static_cast<std::streamsize>(count))) return std::nullopt;
    return bytes;
  };
  auto header = [&read](std::uint64_t at) -> std::optional<Header> {
    const auto bytes = read(at, 8);
    if (!bytes) return std::nullopt;
    return Header{bytes->substr(0, 4), GetLe32(reinterpret_cast<const std::uint8_t*>(bytes->data() + 4))};
  };
  const auto riff = header(0);
  const auto form = read(8, 4);
  if (!riff || riff->id != "RIFF" || !form || *form != "sfbk" || std::uint64_t{riff->size} + 8 > fileEnd)
    return SoundFontContent::kUnreadable;
  std::uint64_t sampleBytes = 0, presetBytes = 0, sampleRecordBytes = 0;
  const std::uint64_t end = std::uint64_t{riff->size} + 8;
  for (std::uint64_t at = 12; at < end;) {
    const auto chunk = end - at >= 8 ? header(at) : std::nullopt;
    if (!chunk || end - at - 8 < chunk->size) return SoundFontContent::kUnreadable;
    const std::uint64_t chunkEnd = at + 8 + chunk->size;
    const auto list = chunk->id == "LIST" && chunk->size >= 4 ? read(at + 8, 4) : std::nullopt;
    if (list && (*list == "sdta" || *list == "pdta")) {
      for (std::uint64_t sub = at + 12; sub < chunkEnd;) {
        const auto part = chunkEnd - sub >= 8 ? header(sub) : std::nullopt;
        if (!part || chunkEnd - sub - 8 < part->size) return SoundFontContent::kUnreadable;
        if (part->id == "smpl") sampleBytes = part->size;
        if (part->id == "phdr") presetBytes = part->size;
        if (part->id == "shdr") sampleRecordBytes = part->size;
        sub += 8 + part->size;
      }
    }
    at = chunkEnd;
  }
  const bool sounds = sampleBytes > 0 && presetBytes / kPresetRecordBytes >= 2 &&
                      sampleRecordBytes / kSampleRecordBytes >= 2;
  return sounds ? SoundFontContent::kSounds : SoundFontContent::kNoSounds;
}

// Renders frames [from, to) of the output.
void RenderFrames(fluid_synth_t* synth, std::vector<float>& out, std::int64_t from, std::int64_t to) {
  constexpr std::int64_t kBlock = 4096;
  while (from < to) {
    const int n = static_cast<int>(std::min(kBlock, to - from));
    float* at = out.data() + 2 * from;
    Fluid().fluid_synth_write_float(synth, n, at, 0, 2, at, 1, 2);
    from += n;
  }
}

}  // namespace

bool SoundFontUsable(const std::string& cp932Path) {
  switch (KindOfFile(cp932Path)) {
    case FileKind::kMissing:
      ReportSoundFont(cp932Path, band_msg::kNoSoundFont);
      return false;
    case FileKind::kRegular:
      break;
    default:
      ReportSoundFont(cp932Path, band_msg::kSoundFontNotAFile);
      return false;
  }
  const auto size = FileSize(cp932Path);
  if (size && *size > kMaxSoundFontBytes) {
    ReportSoundFont(cp932Path, band_msg::kSoundFontTooLarge);
    return false;
  }
  const auto native = NativePath(cp932Path);
  if (!FluidLoaded()) return false;
  if (!native || !Fluid().fluid_is_soundfont(native->c_str())) {
    ReportSoundFont(cp932Path, band_msg::kSoundFontBroken);
    return false;
  }
  switch (ReadSoundFontContent(*native)) {
    case SoundFontContent::kUnreadable:
      ReportSoundFont(cp932Path, band_msg::kSoundFontBroken);
      return false;
    case SoundFontContent::kNoSounds:
      ReportSoundFont(cp932Path, band_msg::kSoundFontSilent);
      return false;
    case SoundFontContent::kSounds:
      break;
  }
  return true;
}

std::optional<std::vector<float>> RenderBand(const std::vector<BandEvent>& events, const MidiSong& song,
                                             std::int64_t songFrames, const BandRender& request) {
  if (songFrames < 0 || songFrames > kMaxBandFrames) {
    ShowUtf8Message(band_msg::kSongTooLongForBand);
    return std::nullopt;
  }
  if (!FluidLoaded()) return std::nullopt;
  QuietSynthLog();
  std::unique_ptr<fluid_settings_t, SettingsDeleter> settings(Fluid().new_fluid_settings());
  if (!settings) {
    ShowUtf8Message(band_msg::kSynthFailed);
    return std::nullopt;
  }
  Fluid().fluid_settings_setnum(settings.get(), "synth.sample-rate", kOutputSampleRate);
  // XG and GS songs choose their drum kits with bank select MSB 127 (XG) or
  // on channel 10; "xg" reads the bank MSB as XG defines it.
  Fluid().fluid_settings_setstr(settings.get(), "synth.midi-bank-select", "xg");
  Fluid().fluid_settings_setint(settings.get(), "synth.cpu-cores", std::clamp(request.threads, 1, 256));
  // Only the samples of the presets the song chooses are loaded.
  Fluid().fluid_settings_setint(settings.get(), "synth.dynamic-sample-loading", 1);
  Fluid().fluid_settings_setint(settings.get(), "synth.reverb.active", 1);
  Fluid().fluid_settings_setint(settings.get(), "synth.chorus.active", 1);
  std::unique_ptr<fluid_synth_t, SynthDeleter> synth(Fluid().new_fluid_synth(settings.get()));
  if (!synth) {
    ShowUtf8Message(band_msg::kSynthFailed);
    return std::nullopt;
  }
  const auto native = NativePath(request.soundfont);
  LastSynthError().clear();
  if (!native || Fluid().fluid_synth_sfload(synth.get(), native->c_str(), 1) == FLUID_FAILED) {
    std::string why = LastSynthError().empty() ? std::string() : " (" + LastSynthError() + ")";
    ShowUtf8Message(FillMessage(band_msg::kSoundFontBroken, {Shown(request.soundfont)}) + why);
    return std::nullopt;
  }

  std::vector<float> out;
  out.assign(static_cast<std::size_t>(2 * (songFrames + kMaxTailFrames)), 0.0f);
  std::int64_t now = 0;
  BeginStage(request.progress, WorkProgress::Stage::kBand, songFrames);
  for (const Cue& cue : CuesOf(events, song, songFrames)) {
    if (StopRequested(request.progress)) return std::nullopt;
    RenderFrames(synth.get(), out, now, cue.frame);
    now = std::max(now, cue.frame);
    TellProgress(request.progress, now);
    Play(synth.get(), *cue.event, request);
  }
  RenderFrames(synth.get(), out, now, songFrames);
  TellProgress(request.progress, songFrames);
  // The end of the song lets go of the pedals and every note; the tail is
  // rendered until a tenth of a second stays under -80 dBFS.
  for (int channel = 0; channel < 16; ++channel) {
    Fluid().fluid_synth_cc(synth.get(), channel, 64, 0);
    Fluid().fluid_synth_all_notes_off(synth.get(), channel);
  }
  constexpr std::int64_t kQuietRun = 4410;
  constexpr float kSilence = 1e-4f;
  std::int64_t end = songFrames;
  std::int64_t quietSince = songFrames;
  while (end < songFrames + kMaxTailFrames && end - quietSince < kQuietRun) {
    const std::int64_t next = std::min(end + 441, songFrames + kMaxTailFrames);
    RenderFrames(synth.get(), out, end, next);
    for (std::int64_t f = end; f < next; ++f) {
      if (std::fabs(out[2 * f]) > kSilence || std::fabs(out[2 * f + 1]) > kSilence) quietSince = f + 1;
    }
    end = next;
  }
  out.resize(static_cast<std::size_t>(2 * quietSince));
  return out;
}

#else

bool SoundFontUsable(const std::string&) {
  ShowUtf8Message(band_msg::kBandUnavailable);
  return false;
}

std::optional<std::vector<float>> RenderBand(const std::vector<BandEvent>&, const MidiSong&, std::int64_t,
                                             const BandRender&) {
  ShowUtf8Message(band_msg::kBandUnavailable);
  return std::nullopt;
}

#endif

}  // namespace lirabell
