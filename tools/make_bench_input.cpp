// Writes the input of the conversion benchmark into a folder:
//   song.mid                   about five minutes, 1000 notes, two tempo changes
//   library/voice.csv          one voice
//   library/v/samples.txt      20 syllables at three note numbers each
//   library/v/*.wav            0.5-0.8 s of a steady harmonic tone, 44.1 kHz mono
//
// usage: make_bench_input [--varied | --many] DIR
//
// --varied: the notes have lengths of 60 to 600 ticks (a fixed pseudo-random
// sequence, about five minutes in all) and every sample is 0.46 s long, so
// that few notes share a length and the sample cache is rarely hit.
// --many: notes of 60 to 600 ticks as with --varied, each singing a kana of
// 71 (a pseudo-random sequence) at a note of 48 to 79, and a voice of every
// one of those kana at three note numbers (213 recordings of 0.46-0.66 s):
// nearly every note shifts and stretches a recording of its own.
#include <sys/stat.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/byte_order.h"
#include "platform/cp932.h"
#include "support/wav_fixture.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

void VarLen(Bytes& b, std::uint32_t v) {
  std::uint8_t g[5];
  int n = 0;
  do {
    g[n++] = static_cast<std::uint8_t>(v & 0x7F);
    v >>= 7;
  } while (v);
  while (n--) b.push_back(static_cast<std::uint8_t>(g[n] | (n ? 0x80 : 0)));
}
void Chunk(Bytes& out, const char* tag, const Bytes& body) {
  out.insert(out.end(), tag, tag + 4);
  lirabell::AppendBe32(out, static_cast<std::uint32_t>(body.size()));
  out.insert(out.end(), body.begin(), body.end());
}
bool Write(const std::string& path, const Bytes& bytes) {
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(f);
}

const char* const kSyllables[] = {"あ", "い", "う", "え", "お", "か", "き", "く", "け", "こ",
                                  "さ", "し", "す", "せ", "そ", "た", "ち", "つ", "て", "と"};
const int kSampleNotes[] = {57, 64, 71};

// Every kana a syllable of one is sung from (--many).
const char* const kAllKana[] = {
    "あ", "い", "う", "え", "お", "か", "き", "く", "け", "こ", "さ", "し", "す", "せ", "そ", "た", "ち", "つ",
    "て", "と", "な", "に", "ぬ", "ね", "の", "は", "ひ", "ふ", "へ", "ほ", "ま", "み", "む", "め", "も", "や",
    "ゆ", "よ", "ら", "り", "る", "れ", "ろ", "わ", "を", "ん", "が", "ぎ", "ぐ", "げ", "ご", "ざ", "じ", "ず",
    "ぜ", "ぞ", "だ", "ぢ", "づ", "で", "ど", "ば", "び", "ぶ", "べ", "ぼ", "ぱ", "ぴ", "ぷ", "ぺ", "ぽ"};

}  // namespace

int main(int argc, char** argv) {
  const bool many = argc == 3 && std::string(argv[1]) == "--many";
  const bool varied = many || (argc == 3 && std::string(argv[1]) == "--varied");
  if ((argc != 2 && !varied) || argv[argc - 1][0] == '-') {
    std::fprintf(stderr, "usage: make_bench_input [--varied | --many] DIR\n");
    return 2;
  }
  std::string dir = argv[argc - 1];
  mkdir(dir.c_str(), 0777);
  mkdir((dir + "/library").c_str(), 0777);
  mkdir((dir + "/library/v").c_str(), 0777);

  // The song: division 480; 1000 notes of 300 ticks each, every one with its
  // syllable; tempo 500,000 us, then 450,000 after a third, 550,000 after two
  // thirds (about 5 minutes in all).
  const int kNotes = 1000, kTicks = 300;
  std::uint32_t seed = 12345;
  auto lengthOf = [&]() -> std::uint32_t {
    if (!varied) return kTicks;
    seed = seed * 1103515245u + 12345u;
    return 60 + (seed >> 16) % 541;
  };
  Bytes melody, lyrics;
  VarLen(melody, 0);
  melody.insert(melody.end(), {0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20});
  std::uint32_t pendingLyricDelta = 0;
  for (int i = 0; i < kNotes; ++i) {
    if (i == kNotes / 3 || i == 2 * kNotes / 3) {
      std::uint32_t tempo = i == kNotes / 3 ? 450000 : 550000;
      VarLen(melody, 0);
      melody.insert(melody.end(), {0xFF, 0x51, 0x03, static_cast<std::uint8_t>(tempo >> 16),
                                   static_cast<std::uint8_t>(tempo >> 8), static_cast<std::uint8_t>(tempo)});
    }
    int note = 55 + (i * 7) % 20;
    std::uint32_t pick = 0;
    if (many) {
      seed = seed * 1103515245u + 12345u;
      pick = (seed >> 16) % 71;
      seed = seed * 1103515245u + 12345u;
      note = 48 + static_cast<int>((seed >> 16) % 32);
    }
    VarLen(melody, 0);
    melody.insert(melody.end(), {0x90, static_cast<std::uint8_t>(note), 100});
    const std::uint32_t ticks = lengthOf();
    VarLen(melody, ticks);
    melody.insert(melody.end(), {0x80, static_cast<std::uint8_t>(note), 64});
    std::string text = lirabell::Sjis(many ? kAllKana[pick] : kSyllables[(i * 3) % 20]);
    VarLen(lyrics, pendingLyricDelta);
    lyrics.push_back(0xFF);
    lyrics.push_back(0x05);
    VarLen(lyrics, static_cast<std::uint32_t>(text.size()));
    lyrics.insert(lyrics.end(), text.begin(), text.end());
    pendingLyricDelta = ticks;
  }
  VarLen(melody, 480);
  melody.insert(melody.end(), {0xFF, 0x2F, 0x00});
  VarLen(lyrics, pendingLyricDelta);
  lyrics.insert(lyrics.end(), {0xFF, 0x2F, 0x00});
  Bytes song = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xE0};
  Chunk(song, "MTrk", melody);
  Chunk(song, "XFIH", Bytes{0x00, 0xFF, 0x2F, 0x00});
  Chunk(song, "XFKM", lyrics);
  if (!Write(dir + "/song.mid", song)) return 1;

  std::string voiceList = lirabell::Sjis("ベンチ") + ",v\r\n";
  if (!Write(dir + "/library/voice.csv", Bytes(voiceList.begin(), voiceList.end()))) return 1;
  std::string rows;
  int index = 0;
  const std::vector<const char*> voiced =
      many ? std::vector<const char*>(std::begin(kAllKana), std::end(kAllKana))
           : std::vector<const char*>(std::begin(kSyllables), std::end(kSyllables));
  for (const char* syllable : voiced) {
    for (int note : kSampleNotes) {
      std::string name = "s" + std::to_string(index) + "_" + std::to_string(note) + ".wav";
      rows += name + "," + lirabell::Sjis(syllable) + "," + std::to_string(note) + "\r\n";
      // 0.5 to 0.8 s (0.46 s; 0.46 to 0.66 s) of a tone with a few harmonics at the note's pitch.
      int frames = many     ? 20286 + (index * 3 + note) * 1543 % 8820
                   : varied ? 20286
                            : 22050 + (index * 1543) % 13230;
      double f0 = 440.0 * std::pow(2.0, (note - 69) / 12.0);
      std::vector<std::int16_t> samples;
      for (int i = 0; i < frames; ++i) {
        double t = i / 44100.0, v = 0;
        for (int h = 1; h <= 5; ++h) v += std::sin(2 * M_PI * f0 * h * t + index) / h;
        samples.push_back(static_cast<std::int16_t>(v * 6000));
      }
      if (!Write(dir + "/library/v/" + name, lirabell::test::MakeWav(samples, 1, 44100))) return 1;
    }
    ++index;
  }
  if (!Write(dir + "/library/v/samples.txt", Bytes(rows.begin(), rows.end()))) return 1;
  return 0;
}
