// Natural singing from arbitrary song bytes, as a conversion sings it
// (sing/natural_singing.h): the song is read, its lyrics go through the
// natural text steps (small fixed dictionaries, a reading service that reads
// every kanji カン), their morae are aligned to the melody and the song is
// planned; songs of a few notes are also sung by the singer into an output
// held in memory with a tiny generated voice whose rows lack most syllables
// (so the fallbacks run), spell some in katakana, and whose joins file
// gives some syllables a recorded join (so the VCV choices run).
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "fuzz_support.h"
#include "list/list_file.h"
#include "lyrics/ime_reading.h"
#include "midi/song_reader.h"
#include "platform/cp932.h"
#include "render/wave_data.h"
#include "sing/natural_plan.h"
#include "sing/natural_singing.h"
#include "singer/singer.h"
#include "support/wav_fixture.h"

namespace {

// About 0.37 seconds of output.
constexpr std::uint32_t kOutputFrames = 1 << 14;
// Planning is linear in the song, but keep hostile songs' runs short.
constexpr std::size_t kMaxPlannedNotes = 400;
constexpr std::size_t kMaxRenderedNotes = 16;

// A canonical 16-bit PCM WAV file of a tone.
std::string Wav(int channels, int frames, int period) {
  std::vector<std::int16_t> samples;
  for (int i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c)
      samples.push_back(static_cast<std::int16_t>(30000 * std::sin(6.2831853 * i / period)));
  const auto bytes = lirabell::test::MakeWav(samples, channels, 44100);
  return std::string(bytes.begin(), bytes.end());
}

// A reading service that reads each kanji (U+4E00..U+9FFF) as カン and
// gives back everything else as it is: the lines' readings are split back
// over their events.
struct KanjiAsKan : lirabell::ReadingService {
  bool Read(const std::string& text, std::string& reading) override {
    reading.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
      const unsigned char lead = static_cast<unsigned char>(text[i]);
      if (lead >= 0xE4 && lead <= 0xE9 && i + 2 < text.size()) {
        reading += "\xE3\x82\xAB\xE3\x83\xB3";  // カン
        i += 2;
        continue;
      }
      reading += text[i];
    }
    return true;
  }
};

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
    lirabell::fuzz::Put(dictionaries + "/kanji.csv", Sjis("漢字,かんじ\r\n光,ひかり\r\n"));
    lirabell::fuzz::Put(dictionaries + "/english.csv", "love," + Sjis("らぶ") + "\r\n");
    lirabell::fuzz::Put(voiceFolder + "/a.wav", Wav(1, 3000, 210));
    lirabell::fuzz::Put(voiceFolder + "/ka.wav", Wav(2, 2500, 330));
    const std::string rows = "a.wav," + Sjis("あ") + ",60\r\nka.wav," + Sjis("カ") + ",64\r\nka.wav," +
                             Sjis("きょ") + ",-2147483648\r\nmissing.wav," + Sjis("ん") + ",60\r\na.wav,,40\r\n";
    lirabell::fuzz::Put(voiceFolder + "/samples.txt", rows);
    // UTF-8: a join into か after a and one after a rest, both in ka.wav.
    lirabell::fuzz::Put(voiceFolder + "/joins.txt",
                        "a,\xE3\x81\x8B,ka.wav,2,10,-30,8,3,64\n-,\xE3\x81\x8B,ka.wav,0,12,-20,6,2,60\n");
    samples = lirabell::CListFile::Load(voiceFolder + "/samples.txt", 3);
    lirabell::SetReadingServiceFactory([] { return std::make_unique<KanjiAsKan>(); });
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lirabell;
  fuzz::SilenceMessages();
  static Fixture fixture;
  std::string path = fuzz::WriteInput("song.mid", data, size);
  MidiSong song;
  LoadSong(song, path);
  if (song.melodyTrack && song.melodyTrack->count() > 0 && song.lyricTrack && song.division != 0) {
    const NaturalSinging singing;
    const NaturalLyricsReport lyrics = singing.ReadLyrics(song, fixture.dictionaries);
    const std::size_t notes = MelodyNotesOf(song).size();
    if (notes <= kMaxPlannedNotes) {
      const Voice voice{fixture.samples.get(), fixture.voiceFolder, fixture.voiceFolder};
      SongPlan plan = singing.Plan(song, voice, lyrics);
      if (notes <= kMaxRenderedNotes) {
        WaveData output;
        CreateSilentOutput(output, kOutputFrames);
        ConvertOptions options;
        options.jobs = 2;
        singing.Sing(plan, song, output, voice, options);
        // The singer only adds samples, and lengthens the output by at most
        // the tail its last notes may ring on for, in whole stereo frames.
        const std::uint64_t most = std::uint64_t{kOutputFrames} * 4 +
                                   static_cast<std::uint64_t>(singer::kMaxTailSeconds * 44100) * 4 + 4;
        if (output.length != output.data.size() || output.data.size() < std::uint64_t{kOutputFrames} * 4 ||
            output.data.size() > most || output.data.size() % 4 != 0)
          std::abort();
      }
      SummarizeNaturalPlan(plan);
    }
  }
  FreeSong(song);
  return 0;
}
