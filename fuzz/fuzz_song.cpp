// The song path: a song file from the bytes, its lyrics converted with small
// fixed dictionaries and no reading service, then the melody walked as the
// conversion does it, every note timed and its syllable and sample chosen.
#include <sys/stat.h>

#include "app/driver.h"
#include "fuzz_support.h"
#include "list/list_file.h"
#include "lyrics/lyrics.h"
#include "midi/song_reader.h"
#include "midi/tempo.h"
#include "platform/cp932.h"
#include "render/note_render.h"

namespace {

struct Fixture {
  std::string dictionaries;
  std::unique_ptr<lirabell::CListFile> samples;
  Fixture() {
    using lirabell::Sjis;
    dictionaries = lirabell::fuzz::ScratchFolder() + "/dict";
    mkdir(dictionaries.c_str(), 0700);
    std::string kanji = Sjis("漢,かん\r\n漢字,かんじ\r\n日本語,にほんご\r\n楽しい,たのしい\r\n空,そら\r\n");
    std::string english = "love," + Sjis("らぶ") + "\r\nyou," + Sjis("ゆう") + "\r\nsky,\r\n";
    std::string rows = "a.wav," + Sjis("あ") + ",60\r\nka.wav," + Sjis("か") + ",64\r\n";
    auto put = [](const std::string& path, const std::string& text) {
      FILE* f = std::fopen(path.c_str(), "wb");
      std::fwrite(text.data(), 1, text.size(), f);
      std::fclose(f);
    };
    put(dictionaries + "/kanji.csv", kanji);
    put(dictionaries + "/english.csv", english);
    put(dictionaries + "/samples.txt", rows);
    samples = lirabell::CListFile::Load(dictionaries + "/samples.txt", 3);
    lirabell::SetReadingServiceEnabled(false);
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
    ConvertLyrics(song, fixture.dictionaries);
    const MidiTrack& melody = *song.melodyTrack;
    WaveData output;  // not rendered into: only choices and times
    std::int64_t tick = 0;
    int timed = 0;
    for (const auto& event : melody.events) {
      tick += event->delta;
      if (event->kind != kKindPairedNote || event->channel != 0) continue;
      // Timing walks the whole track per note; keep hostile songs bounded.
      if (++timed > 2000) break;
      NoteReport report;
      RenderNote(FindLyricForNote(song, tick), output, fixture.samples.get(), fixture.dictionaries, song, tick,
                 event->note, event->duration, report, false);
    }
  }
  FreeSong(song);
  return 0;
}
