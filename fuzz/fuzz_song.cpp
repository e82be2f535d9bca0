// The song path: a song file from the bytes, its title and credits read as
// the tags take them and its events as the band takes them, its lyrics
// converted with small fixed dictionaries and no reading service, then the
// melody walked as the conversion does it: every note timed, its syllable
// and sample chosen, and
// the sample read, shifted, stretched and mixed into an output held in
// memory. The output is sized from the song as the conversion sizes it but
// never beyond kOutputCap bytes (notes past its end are dropped as the
// renderer drops notes past the end of any output), and the echo runs on it
// at the end. The voice is a tiny generated library: 16-bit mono, 16-bit
// stereo and 8-bit stereo at another rate, a row whose file is missing and
// rows with extreme recorded note numbers.
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "band/audio_tags.h"
#include "band/band_render.h"
#include "sing/melody_plan.h"
#include "fuzz_support.h"
#include "list/list_file.h"
#include "lyrics/lyrics.h"
#include "midi/song_info.h"
#include "midi/song_reader.h"
#include "midi/tempo.h"
#include "platform/byte_order.h"
#include "platform/cp932.h"
#include "platform/limits.h"
#include "render/note_render.h"
#include "render/reverb.h"
#include "support/wav_fixture.h"

namespace {

// About 0.37 seconds of output.
constexpr std::int64_t kOutputCap = 1 << 16;
// Every rendered note reads and converts a sample file; keep hostile songs
// bounded.
constexpr int kMaxRenderedNotes = 16;

// A canonical PCM WAV file around `data` (no pad byte after odd data).
std::string Wav(int channels, int rate, int bits, const std::string& data) {
  const std::vector<std::uint8_t> body(data.begin(), data.end());
  const auto bytes = lirabell::test::WavBuilder().Fmt(channels, rate, bits).Chunk("data", body, false).Build();
  return std::string(bytes.begin(), bytes.end());
}

// A tone with rising zero crossings every `period` frames, so that the time
// stretch finds segments to repeat or drop.
std::string Tone(int frames, int channels, int bits, int period) {
  std::string data;
  for (int i = 0; i < frames; ++i) {
    const double v = std::sin(2.0 * 3.14159265358979 * i / period);
    for (int c = 0; c < channels; ++c) {
      if (bits == 16) {
        lirabell::AppendLe16(data, static_cast<std::uint16_t>(static_cast<std::int16_t>(v * (c ? 12000 : 30000))));
      } else {
        data.push_back(static_cast<char>(128 + static_cast<int>(v * 100)));
      }
    }
  }
  return data;
}

struct Fixture {
  std::string dictionaries;
  std::string voiceFolder;
  std::unique_ptr<lirabell::CListFile> samples;
  Fixture() {
    using lirabell::Sjis;
    dictionaries = lirabell::fuzz::ScratchFolder() + "/dict";
    mkdir(dictionaries.c_str(), 0700);
    voiceFolder = lirabell::fuzz::ScratchFolder() + "/voice";
    mkdir(voiceFolder.c_str(), 0700);
    lirabell::fuzz::Put(dictionaries + "/kanji.csv", Sjis("漢,かん\r\n漢字,かんじ\r\n日本語,にほんご\r\n楽しい,たのしい\r\n空,そら\r\n"));
    lirabell::fuzz::Put(dictionaries + "/english.csv", "love," + Sjis("らぶ") + "\r\nyou," + Sjis("ゆう") + "\r\nsky,\r\n");
    lirabell::fuzz::Put(voiceFolder + "/a.wav", Wav(1, 44100, 16, Tone(3000, 1, 16, 210)));
    lirabell::fuzz::Put(voiceFolder + "/ka.wav", Wav(2, 44100, 16, Tone(2500, 2, 16, 330)));
    lirabell::fuzz::Put(voiceFolder + "/sa.wav", Wav(2, 22050, 8, Tone(1200, 2, 8, 100)));
    const std::string rows = "a.wav," + Sjis("あ") + ",60\r\nka.wav," + Sjis("か") + ",64\r\nsa.wav," +
                             Sjis("さ") + ",72\r\nka.wav," + Sjis("ら") + ",-2147483648\r\na.wav," + Sjis("ぶ") +
                             ",9999999999\r\nmissing.wav," + Sjis("ん") + ",60\r\na.wav,,40\r\n";
    lirabell::fuzz::Put(voiceFolder + "/samples.txt", rows);
    samples = lirabell::CListFile::Load(voiceFolder + "/samples.txt", 3);
    lirabell::SetReadingServiceEnabled(false);
  }
};

std::int64_t OutputBytes(const lirabell::MidiSong& song) {
  using namespace lirabell;
  const MidiTrack& melody = *song.melodyTrack;
  std::int64_t lengthTicks = -1;
  std::int64_t tick = 0;
  for (const auto& event : melody.events) {
    tick += event->delta;
    if (event->IsEndOfTrack()) {
      lengthTicks = tick;
      break;
    }
  }
  const std::int64_t us = TicksToMicroseconds(melody, lengthTicks, song.division, 0);
  if (us < 0) return 0;
  const std::int64_t bytes = us > INT64_MAX / kOutputByteRate ? INT64_MAX : us * kOutputByteRate / 1000 / 1000;
  return std::min(bytes, kOutputCap) / 4 * 4;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lirabell;
  fuzz::SilenceMessages();
  static Fixture fixture;
  std::string path = fuzz::WriteInput("song.mid", data, size);
  MidiSong song;
  const bool loaded = LoadSong(song, path);
  // The tags and the band read the song as it was loaded: the XF header's
  // fields, and the melody chunk parsed again.
  const SongInfo info = ReadSongInfo(song);
  for (const std::string* field : {&info.title, &info.artist, &info.composer, &info.lyricist}) {
    const std::string tag = TagText(Cp932ToUtf8Lossy(*field));
    if (tag.size() > kMaxTagBytes) std::abort();
  }
  if (song.melodyTrack) BandEventsOf(*song.melodyTrack);
  if (loaded && song.division != 0) {
    ConvertLyrics(song, fixture.dictionaries);
    WaveData output;
    CreateSilentOutput(output, static_cast<std::uint32_t>(OutputBytes(song) / 4));
    const std::uint32_t outputLength = output.length;
    int attempts = 0;
    for (const PlannedLine& note : PlanMelody(song, fixture.samples.get())) {
      if (++attempts > kMaxRenderedNotes) break;
      RenderNote(note, output, fixture.voiceFolder);
      // Mixing changes samples only.
      if (output.length != outputLength || output.data.size() != outputLength) std::abort();
    }
    // The echo with settings from the song's last bytes.
    const int repeats = size > 0 ? data[size - 1] % 8 : 0;
    const int delay = size > 1 ? data[size - 2] % 101 : 0;
    if (output.HasSamples() && delay != 0) ApplyReverb(output, repeats, delay / 100.0, 0.5);
  }
  FreeSong(song);
  return 0;
}
