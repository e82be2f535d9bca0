// The song's band under the voice, through the command line: its length and
// tail, the muted melody channel, the stems against the mix, the formats and
// their tags, how band notes end, and what a missing, broken or empty
// SoundFont, a song that asks much of the synthesizer or one with no sound,
// gives. Needs Debian's fluid-soundfont-gm.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <cmath>
#include <functional>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "band/band_render.h"
#include "band/loudness.h"
#include "cli_run.h"
#include "support/song_builder.h"
#include "support/tag_reader.h"
#include "support/wav_fixture.h"

namespace lirabell::test {
namespace {

constexpr int kRate = 44100;
using Bytes = std::vector<std::uint8_t>;

struct Decoded {
  bool read = false;
  std::vector<std::int16_t> samples;  // interleaved stereo
  std::string title, artist;
  std::size_t Frames() const { return samples.size() / 2; }
};

Decoded Decode(const std::string& path) {
  Decoded d;
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (!file) return d;
  d.samples.resize(static_cast<std::size_t>(info.frames) * static_cast<std::size_t>(info.channels));
  d.read = info.channels == 2 && info.samplerate == kRate &&
           sf_readf_short(file, d.samples.data(), info.frames) == info.frames;
  if (const char* t = sf_get_string(file, SF_STR_TITLE)) d.title = t;
  if (const char* a = sf_get_string(file, SF_STR_ARTIST)) d.artist = a;
  sf_close(file);
  return d;
}

int Peak(const std::vector<std::int16_t>& samples, std::size_t from = 0, std::size_t to = SIZE_MAX) {
  int peak = 0;
  for (std::size_t i = from; i < std::min(to, samples.size()); ++i) peak = std::max(peak, std::abs(int(samples[i])));
  return peak;
}

// A RIFF chunk: tag, 32-bit little-endian size, body.
Bytes RiffChunk(const char* tag, const Bytes& body) {
  Bytes out(tag, tag + 4);
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(body.size() >> shift));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

Bytes RiffList(const char* kind, const std::vector<Bytes>& chunks) {
  Bytes body(kind, kind + 4);
  for (const Bytes& chunk : chunks) body.insert(body.end(), chunk.begin(), chunk.end());
  return RiffChunk("LIST", body);
}

// A SoundFont whose lists hold only their terminal records (EOP, EOI, EOS)
// and whose sample data is empty.
Bytes EmptySoundFont() {
  auto named = [](const char* name, std::size_t size) {
    Bytes record(size, 0);
    std::copy(name, name + std::strlen(name), record.begin());
    return record;
  };
  Bytes body{'s', 'f', 'b', 'k'};
  for (const Bytes& list :
       {RiffList("INFO", {RiffChunk("ifil", {2, 0, 1, 0}), RiffChunk("isng", named("EMU8000", 8)),
                          RiffChunk("INAM", named("Empty", 8))}),
        RiffList("sdta", {RiffChunk("smpl", {})}),
        RiffList("pdta", {RiffChunk("phdr", named("EOP", 38)), RiffChunk("pbag", Bytes(4, 0)),
                          RiffChunk("pmod", Bytes(10, 0)), RiffChunk("pgen", Bytes(4, 0)),
                          RiffChunk("inst", named("EOI", 22)), RiffChunk("ibag", Bytes(4, 0)),
                          RiffChunk("imod", Bytes(10, 0)), RiffChunk("igen", Bytes(4, 0)),
                          RiffChunk("shdr", named("EOS", 46))})})
    body.insert(body.end(), list.begin(), list.end());
  return RiffChunk("RIFF", body);
}

class Accompaniment : public testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(kDefaultSoundFont)) GTEST_SKIP() << "fluid-soundfont-gm is not installed";
    WriteText(box_.Work() + "/kanji.csv", "");
    WriteText(box_.Work() + "/english.csv", "");
    box_.MakeLibrary("ka.wav," + J("か") + ",69\r\n");
    std::vector<std::int16_t> sine(kRate);
    for (std::size_t i = 0; i < sine.size(); ++i) sine[i] = std::int16_t(8000 * std::sin(2 * M_PI * 440 * i / kRate));
    WriteBytes(box_.VoiceFolder() + "/ka.wav", MakeWav(sine, 1, kRate));
    box_.WriteSettings();
  }

  // 120 per minute, 480 ticks a beat: four melody notes on channel 1 over
  // a bass line on channel 2; the song ends `end` ticks after the last
  // note (480: half a second, at 2.5 s).
  std::string Song(bool bass = true, bool melody = true, const std::string& xfln = "", std::uint32_t end = 480) {
    TrackBuilder track;
    track.Tempo(0, 500000).Program(0, 0, 0).Program(0, 1, 33).Control(0, 1, 7, 110);
    for (int n = 0; n < 4; ++n) {
      if (melody) track.NoteOn(0, 0, 69 + 2 * n, 100);
      if (bass) track.NoteOn(0, 1, 45, 110);
      if (melody) track.NoteOff(480, 0, 69 + 2 * n);
      if (bass) track.NoteOff(melody ? 0 : 480, 1, 45);
    }
    track.EndOfTrack(end);
    TrackBuilder lyrics;
    lyrics.Lyric(0, J("か")).Lyric(480, J("か")).Lyric(480, J("か")).Lyric(480, J("か")).EndOfTrack(960);
    TrackBuilder info;
    if (!xfln.empty()) info.Meta(0, 0x01, xfln);
    info.EndOfTrack(0);
    const std::string path = box_.dir().File("song" + std::to_string(songs_++) + ".mid");
    WriteSong(path, MakeSongFile(track.bytes(), info.bytes(), lyrics.bytes()));
    return path;
  }
  std::string Out(const std::string& name) const { return box_.dir().File(name); }

  // A song of `notes` sung notes of 480 ticks on channel 1 (a beat each at
  // `tempo` microseconds a beat), `events` (absolute ticks, the bytes of
  // each) beside them, a bass program on channel 2, the XF header texts
  // `header`; it ends half a beat after the last note.
  std::string TimedSong(const std::vector<std::pair<std::uint32_t, Bytes>>& events, int notes = 4,
                        const std::vector<std::string>& header = {}, std::uint32_t tempo = 500000) {
    std::vector<std::pair<std::uint32_t, Bytes>> all = events;
    for (int n = 0; n < notes; ++n) {
      const auto at = static_cast<std::uint32_t>(480 * n);
      all.push_back({at, {0x90, 69, 100}});
      all.push_back({at + 480, {0x80, 69, 0}});
    }
    std::stable_sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    TrackBuilder track;
    track.Tempo(0, tempo).Program(0, 0, 0).Program(0, 1, 33).Control(0, 1, 7, 110);
    std::uint32_t now = 0;
    for (const auto& [tick, bytes] : all) {
      track.Delta(tick - now).Raw(bytes);
      now = tick;
    }
    track.EndOfTrack(static_cast<std::uint32_t>(480 * notes + 240) - now);
    TrackBuilder lyrics;
    for (int n = 0; n < notes; ++n) lyrics.Lyric(n == 0 ? 0 : 480, J("か"));
    lyrics.EndOfTrack(480);
    TrackBuilder info;
    for (const std::string& text : header) info.Meta(0, 0x01, text);
    info.EndOfTrack(0);
    const std::string path = box_.dir().File("song" + std::to_string(songs_++) + ".mid");
    WriteSong(path, MakeSongFile(track.bytes(), info.bytes(), lyrics.bytes()));
    return path;
  }

  AppSandbox box_;
  int songs_ = 0;
};

TEST_F(Accompaniment, MixIsTheSongAndItsTailAndTheStemsSumToIt) {
  // The song ends with its last notes (at 2 s): what sounds after is the tail.
  const std::string song = Song(true, true, "", 0);
  constexpr std::size_t kSongFrames = std::size_t{2} * kRate;
  const CliRun run = Cli({"--accompaniment", "--stems", "--quiet", song, Out("mix.wav")});
  ASSERT_EQ(run.status, 0) << run.err;
  const Decoded mix = Decode(Out("mix.wav"));
  const Decoded voice = Decode(Out("mix.voice.wav"));
  const Decoded band = Decode(Out("mix.band.wav"));
  ASSERT_TRUE(mix.read && voice.read && band.read);
  // The band's release and reverb run past the song's end, not for ever.
  EXPECT_GT(mix.Frames(), kSongFrames + kRate / 10);
  EXPECT_LT(mix.Frames(), kSongFrames + 6 * kRate);
  EXPECT_EQ(voice.Frames(), mix.Frames());
  EXPECT_EQ(band.Frames(), mix.Frames());
  EXPECT_GT(Peak(band.samples, 2 * kSongFrames), 0) << "no tail after the song's end";
  EXPECT_GT(Peak(voice.samples), 1000);
  EXPECT_GT(Peak(band.samples), 1000);
  int worst = 0;
  for (std::size_t i = 0; i < mix.samples.size(); ++i)
    worst = std::max(worst, std::abs(int(voice.samples[i]) + band.samples[i] - mix.samples[i]));
  EXPECT_LE(worst, 2);
  // The limiter keeps the mix under -1 dBFS.
  EXPECT_LE(Peak(mix.samples), 29300);
  // The voice 4 dB of loudness over the band, as measured.
  const auto loudness = [](const Decoded& d) {
    std::vector<float> f(d.samples.begin(), d.samples.end());
    for (float& s : f) s /= 32768.0f;
    return IntegratedLoudness(f).value_or(-100.0);
  };
  EXPECT_NEAR(loudness(voice) - loudness(band), 4.0, 0.3);
}

TEST_F(Accompaniment, EveryFileOfTheRunIsCheckedAndNoneIsReplacedUnlessAllAreWritten) {
  // The mix x.flac and its stems x.voice.wav, x.band.wav in a folder of
  // their own, the mix and the band stem "OLD" before the run; what stands
  // in the voice stem's place, and what is expected of the run. A refused
  // run, or one whose stem cannot be written, leaves every old file as it
  // was and no temporary file.
  namespace fs = std::filesystem;
  const std::string song = Song();
  const std::string other = Song();  // another song file, not converted
  const Bytes songBytes = ReadBytes(song);
  const Bytes otherBytes = ReadBytes(other);
  const Bytes old = {'O', 'L', 'D'};
  struct Case {
    const char* name;
    std::function<void(const std::string& stem, const std::string& mix)> place;
    int status;
    std::string says;
    bool sizeLimit = false;  // a file-size limit the FLAC mix fits under, a WAV stem not
  };
  // That limit: between the sizes of the mix and a stem of a run written whole.
  ASSERT_EQ(Cli({"--accompaniment", "--stems", "--quiet", song, Out("probe.flac")}).status, 0);
  const auto mixSize = std::filesystem::file_size(Out("probe.flac"));
  const auto stemSize = std::filesystem::file_size(Out("probe.voice.wav"));
  ASSERT_LT(mixSize, stemSize);
  const std::vector<Case> cases = {
      {"the song itself, through a link", [&](auto& stem, auto&) { fs::create_symlink(song, stem); }, 1,
       "曲のファイルそのもの"},
      {"another song file", [&](auto& stem, auto&) { fs::copy_file(other, stem); }, 2,
       "is a song file (a Standard MIDI file)"},
      {"a link to another song file", [&](auto& stem, auto&) { fs::create_symlink(other, stem); }, 2,
       "is a song file (a Standard MIDI file)"},
      {"a folder", [](auto& stem, auto&) { fs::create_directory(stem); }, 1, "ふつうのファイルではない"},
      {"a FIFO", [](auto& stem, auto&) { ASSERT_EQ(mkfifo(stem.c_str(), 0600), 0); }, 1, "ふつうのファイルではない"},
      {"a link to /dev/null", [](auto& stem, auto&) { fs::create_symlink("/dev/null", stem); }, 1,
       "ふつうのファイルではない"},
      {"a read-only file",
       [&](auto& stem, auto&) {
         WriteBytes(stem, old);
         fs::permissions(stem, fs::perms::owner_read);
       },
       1, "読み取り専用"},
      {"a link to the mix", [](auto& stem, auto& mix) { fs::create_symlink(mix, stem); }, 1, "同じファイル"},
      {"a file, and a disk too small for it", [&](auto& stem, auto&) { WriteBytes(stem, old); }, 1, "x.voice.wav",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string folder = box_.dir().File("run" + std::to_string(&c - cases.data()));
    fs::create_directory(folder);
    const std::string mix = folder + "/x.flac";
    const std::string voice = folder + "/x.voice.wav";
    const std::string band = folder + "/x.band.wav";
    WriteBytes(mix, old);
    WriteBytes(band, old);
    c.place(voice, mix);
    struct rlimit before {};
    getrlimit(RLIMIT_FSIZE, &before);
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    if (c.sizeLimit) {
      struct rlimit small = before;
      small.rlim_cur = (mixSize + stemSize) / 2;
      setrlimit(RLIMIT_FSIZE, &small);
    }
    const CliRun run = Cli({"--accompaniment", "--stems", "--quiet", song, mix});
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    EXPECT_EQ(ReadBytes(song), songBytes);
    EXPECT_EQ(ReadBytes(other), otherBytes);
    EXPECT_EQ(ReadBytes(mix), old);
    EXPECT_EQ(ReadBytes(band), old);
    if (fs::is_regular_file(voice) && !fs::is_symlink(voice)) {
      fs::permissions(voice, fs::perms::owner_all);
      EXPECT_EQ(ReadBytes(voice), c.status == 2 ? otherBytes : old);
    }
    for (const auto& entry : fs::directory_iterator(folder))
      EXPECT_NE(entry.path().filename().string().rfind(".lirabell-", 0), 0u) << "left behind: " << entry.path();
  }
}

TEST_F(Accompaniment, ACataloguePlansEveryFileOfEverySongBeforeAnyIsWritten) {
  // Songs a.mid, a.voice.mid, b.mid; each case in a folder of its own,
  // converted with the band and the stems, and what it must keep.
  namespace fs = std::filesystem;
  const std::string song = Song();
  for (const char* name : {"a.mid", "a.voice.mid", "b.mid"}) fs::copy_file(song, Out(name));
  const Bytes songBytes = ReadBytes(song);
  const Bytes user = {'U', 'S', 'E', 'R'};
  struct Case {
    const char* name;
    std::vector<std::string> files;  // before the song files: --overwrite, --jobs N
    std::vector<std::string> songs;  // "DIR/" stands for the case's folder
    std::function<void(const std::string& dir)> before;
    std::string says;
    std::string summary;
    std::vector<std::pair<std::string, Bytes>> kept;  // in the folder
  };
  const std::vector<Case> cases = {
      {"a stem exists, no --overwrite", {}, {"a.mid"}, [&](auto& dir) { WriteBytes(dir + "/a.voice.wav", user); },
       "exists already; remove it, or give --overwrite", "written: 0 of 1", {{"a.voice.wav", user}}},
      {"a stem is a song of the catalogue", {"--overwrite"}, {"b.mid", "DIR/b.voice.wav"},
       [&](auto& dir) { fs::copy_file(song, dir + "/b.voice.wav"); }, "a song of this catalogue; it is not written over",
       "written: 0 of 2", {{"b.voice.wav", songBytes}}},
      {"a stem is another song's output", {"--jobs", "2"}, {"a.mid", "a.voice.mid"}, [](auto&) {},
       "a.voice.wav\" is that of \"" + Out("a.mid") + "\" already", "written: 1 of 2", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string dir = box_.dir().File("cat" + std::to_string(&c - cases.data()));
    fs::create_directory(dir);
    c.before(dir);
    std::vector<std::string> args = {"--accompaniment", "--stems", "--out-dir", dir};
    args.insert(args.end(), c.files.begin(), c.files.end());
    for (const std::string& name : c.songs)
      args.push_back(name.rfind("DIR/", 0) == 0 ? dir + name.substr(3) : Out(name));
    const CliRun run = Cli(args);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    EXPECT_EQ(run.out.rfind(c.summary, 0), 0u) << run.out;
    for (const auto& [name, bytes] : c.kept) EXPECT_EQ(ReadBytes(dir + "/" + name), bytes) << name;
    if (c.summary == "written: 1 of 2") {
      // a.voice.wav is a.mid's voice stem, as long as its mix.
      EXPECT_EQ(Decode(dir + "/a.voice.wav").Frames(), Decode(dir + "/a.wav").Frames());
      EXPECT_FALSE(Exists(dir + "/a.voice.voice.wav"));
    }
  }
}

TEST_F(Accompaniment, MelodyChannelIsSilentInTheBandUnlessKept) {
  const std::string song = Song(/*bass=*/false);
  struct Case {
    std::vector<std::string> extra;
    bool heard;
  };
  for (const Case& c : {Case{{}, false}, Case{{"--keep-melody"}, true}}) {
    std::vector<std::string> args = {"--accompaniment", "--stems", "--quiet", song, Out("melody.wav")};
    args.insert(args.begin(), c.extra.begin(), c.extra.end());
    const CliRun run = Cli(args);
    ASSERT_EQ(run.status, 0) << run.err;
    const Decoded band = Decode(Out("melody.band.wav"));
    ASSERT_TRUE(band.read);
    EXPECT_EQ(Peak(band.samples) > 100, c.heard) << (c.heard ? "kept" : "muted") << ": " << Peak(band.samples);
  }
}

TEST_F(Accompaniment, VoiceLevelMovesTheBand) {
  const std::string song = Song();
  ASSERT_EQ(Cli({"--accompaniment", "--stems", "--quiet", song, Out("a.wav")}).status, 0);
  ASSERT_EQ(Cli({"--accompaniment", "--stems", "--voice-level", "16", "--quiet", song, Out("b.wav")}).status, 0);
  const double louder = Peak(Decode(Out("a.band.wav")).samples);
  const double quieter = Peak(Decode(Out("b.band.wav")).samples);
  // 12 dB more voice over the band: the band a quarter as loud (the voice stays).
  EXPECT_NEAR(quieter / louder, 0.25, 0.03);
}

TEST_F(Accompaniment, FormatsDecodeToTheWavSamplesAndCarryTheTags) {
  const std::string song = Song(true, true, J("XFln:JP:さくら:作曲者:::歌手:"));
  ASSERT_EQ(Cli({"--accompaniment", "--quiet", song, Out("s.wav")}).status, 0);
  const Decoded wav = Decode(Out("s.wav"));
  ASSERT_TRUE(wav.read);
  struct Case {
    std::vector<std::string> args;
    std::string file;
  };
  for (const Case& c : {Case{{"--accompaniment", song, Out("s.flac")}, "s.flac"},
                        Case{{"--accompaniment", "--format", "flac", song, Out("s.audio")}, "s.audio"}}) {
    std::vector<std::string> args = c.args;
    args.insert(args.begin(), "--quiet");
    ASSERT_EQ(Cli(args).status, 0);
    const Decoded flac = Decode(Out(c.file));
    ASSERT_TRUE(flac.read) << c.file;
    EXPECT_EQ(flac.samples, wav.samples) << c.file;
    EXPECT_EQ(flac.title, "さくら");
    EXPECT_EQ(flac.artist, "歌手");
  }
  // The lossy formats: as long as the song, tagged, and the song's sound
  // (the difference at least 20 dB under it, in either channel).
  for (const char* name : {"s.ogg", "s.mp3"}) {
    ASSERT_EQ(Cli({"--accompaniment", "--quiet", song, Out(name)}).status, 0) << name;
    const Decoded lossy = Decode(Out(name));
    ASSERT_TRUE(lossy.read) << name;
    EXPECT_NEAR(double(lossy.Frames()), double(wav.Frames()), kRate / 10.0) << name;
    EXPECT_EQ(lossy.title, "さくら") << name;
    for (std::size_t channel = 0; channel < 2; ++channel) {
      double signal = 0, error = 0;
      for (std::size_t i = channel; i < std::min(lossy.samples.size(), wav.samples.size()); i += 2) {
        signal += double(wav.samples[i]) * wav.samples[i];
        error += (double(lossy.samples[i]) - wav.samples[i]) * (double(lossy.samples[i]) - wav.samples[i]);
      }
      EXPECT_LT(error, signal / 100) << name << " channel " << channel;
    }
  }
  // Without the band, FLAC holds the default conversion's samples.
  ASSERT_EQ(Cli({"--quiet", song, Out("voice.wav")}).status, 0);
  ASSERT_EQ(Cli({"--quiet", song, Out("voice.flac")}).status, 0);
  EXPECT_EQ(Decode(Out("voice.flac")).samples, Decode(Out("voice.wav")).samples);
}

TEST_F(Accompaniment, TagsHoldTheXfHeadersCreditsWholeInEveryFormat) {
  // As real files write the header: every name ended by "/", the singer
  // in the performer field, composer and lyricist beside it.
  const std::vector<std::string> haruyoko = {
      "XFhd:1994/10/24:JP:" + J("ポップス") + ":4/4::F:Yumi Matsutoya:Yumi Matsutoya::Yumi Matsutoya:PG:key:",
      J("XFln:JP:春よ、来い(はるよこい)/:松任谷由実/:作詞者/:編曲者/:歌手の名前/:打込者/:")};
  // A zero byte in the title, an escape sequence, a bell and a forged line.
  const std::string nul(1, '\0');
  const std::vector<std::string> hostile = {"XFln:JP:Ti" + nul + "tle\x1b[2J:Comp\x07oser:Lyr::Singer\nARTIST=forged:"};
  struct Case {
    std::vector<std::string> header;
    std::string title, artist, composer, lyricist;  // UTF-8
  };
  for (const Case& c : {Case{haruyoko, "春よ、来い(はるよこい)", "歌手の名前", "松任谷由実", "作詞者"},
                        Case{hostile, "Ti", "Singer ARTIST=forged", "Composer", "Lyr"}}) {
    const std::string song = TimedSong({}, 2, c.header);
    for (const char* format : {"flac", "ogg", "mp3"}) {
      SCOPED_TRACE(std::string(format) + " " + c.title);
      const std::string out = Out(std::string("tagged.") + format);
      ASSERT_EQ(Cli({"--quiet", song, out}).status, 0);
      const std::vector<std::uint8_t> bytes = ReadBytes(out);
      const bool id3 = std::string(format) == "mp3";
      const ReadTags read = id3 ? ReadMp3Tags(bytes) : std::string(format) == "flac" ? ReadFlacTags(bytes)
                                                                                      : ReadOggTags(bytes);
      EXPECT_TRUE(read.streamOk) << read.problem;
      EXPECT_FALSE(read.id3v1);
      const TagMap expected = {{id3 ? "TIT2" : "TITLE", c.title},
                               {id3 ? "TPE1" : "ARTIST", c.artist},
                               {id3 ? "TCOM" : "COMPOSER", c.composer},
                               {id3 ? "TEXT" : "LYRICIST", c.lyricist}};
      EXPECT_EQ(read.tags, expected);
    }
  }
}

TEST_F(Accompaniment, SongWithNoSoundStillGivesAFileOfItsFormat) {
  // One microsecond a beat: every note is too short to be sung, the song
  // lasts no frame. The file it replaces was whole, and so is the new one.
  const std::string silent = TimedSong({}, 4, {J("XFln:JP:さくら:::::")}, 1);
  const std::string sung = TimedSong({}, 2);
  for (const char* format : {"flac", "mp3", "ogg"}) {
    SCOPED_TRACE(format);
    const std::string out = Out(std::string("silent.") + format);
    ASSERT_EQ(Cli({"--quiet", sung, out}).status, 0);
    ASSERT_TRUE(Decode(out).read);
    const CliRun run = Cli({"--quiet", silent, out});
    EXPECT_EQ(run.status, 0) << run.err;
    const std::vector<std::uint8_t> bytes = ReadBytes(out);
    const ReadTags read = std::string(format) == "flac"  ? ReadFlacTags(bytes)
                          : std::string(format) == "mp3" ? ReadMp3Tags(bytes)
                                                         : ReadOggTags(bytes);
    EXPECT_TRUE(read.streamOk) << read.problem;
    const Decoded decoded = Decode(out);
    EXPECT_TRUE(decoded.read);
    EXPECT_LT(decoded.Frames(), std::size_t{kRate / 20});
    EXPECT_EQ(Peak(decoded.samples), 0);
  }
}

TEST_F(Accompaniment, BandNotesEndAsTheirChannelEndsThem) {
  // A bass note on channel 2 from the start, the song four beats (2 s) of
  // melody: ended by its note-off, by "all notes off" or "all sound off"
  // after a beat, or never; muted by expression 0 until "reset all
  // controllers"; and a note held after one that "all notes off" cut, its
  // note-off late (the song's pairing gave that note-off to the cut note
  // and dropped the held one).
  const Bytes on = {0x91, 45, 110};
  const Bytes off = {0x81, 45, 0};
  const Bytes allNotesOff = {0xB1, 123, 0};
  const Bytes allSoundOff = {0xB1, 120, 0};
  struct Span {
    double from, to;  // seconds
  };
  struct Case {
    const char* name;
    std::vector<std::pair<std::uint32_t, Bytes>> events;
    std::vector<Span> sounding;  // the band is heard all through
    std::vector<Span> silent;    // the band is not heard at all
  };
  const std::vector<Case> cases = {
      {"note-off", {{0, on}, {480, off}}, {{0.05, 0.45}}, {{1.2, 2.0}}},
      {"all notes off", {{0, on}, {480, allNotesOff}}, {{0.05, 0.45}}, {{1.2, 2.0}}},
      {"all sound off", {{0, on}, {480, allSoundOff}}, {{0.05, 0.45}}, {{1.0, 2.0}}},
      {"never ended", {{0, on}}, {{0.05, 2.0}}, {}},
      {"reset all controllers", {{0, {0xB1, 11, 0}}, {0, on}, {480, {0xB1, 121, 0}}, {1440, off}},
       {{0.6, 1.4}}, {{0.05, 0.45}}},
      {"held after a cut note", {{0, on}, {240, allNotesOff}, {480, on}, {1920, off}}, {{0.55, 1.9}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string song = TimedSong(c.events);
    const CliRun run = Cli({"--accompaniment", "--stems", "--quiet", song, Out("notes.wav")});
    ASSERT_EQ(run.status, 0) << run.err;
    const Decoded band = Decode(Out("notes.band.wav"));
    ASSERT_TRUE(band.read);
    const int loudest = Peak(band.samples);
    EXPECT_GT(loudest, 1000) << "the band is silent";
    if (loudest <= 1000) continue;
    // Each tenth of a second of a span, against the band's loudest sample.
    for (const Span& span : c.sounding)
      for (double t = span.from; t + 0.1 <= span.to + 1e-9; t += 0.1)
        EXPECT_GT(Peak(band.samples, 2 * std::size_t(t * kRate), 2 * std::size_t((t + 0.1) * kRate)), loudest / 20)
            << "silent at " << t << " s";
    for (const Span& span : c.silent)
      EXPECT_LT(Peak(band.samples, 2 * std::size_t(span.from * kRate), 2 * std::size_t(span.to * kRate)),
                loudest / 200)
          << "heard between " << span.from << " and " << span.to << " s";
    // Whatever sounds at the song's end is let go there: the file ends
    // with the release and the reverb, not seconds later.
    EXPECT_LT(band.Frames(), std::size_t(4.5 * kRate));
  }
}

TEST_F(Accompaniment, UnusableSoundFontIsNamedAndNothingIsWritten) {
  const std::string song = Song();
  const std::string folder = box_.dir().File("folder.sf2");
  std::filesystem::create_directory(folder);
  const std::string fifo = box_.dir().File("fifo.sf2");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string garbage = box_.dir().File("garbage.sf2");
  WriteText(garbage, std::string(4096, 'x'));
  // A real SoundFont's start: its header is right, its samples are missing.
  const std::string cut = box_.dir().File("cut.sf2");
  {
    std::ifstream in(kDefaultSoundFont, std::ios::binary);
    std::string head(1 << 20, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    WriteText(cut, head);
  }
  // A whole SoundFont of 314 bytes that lists no preset and no sample and
  // holds no sample data: it loads, and plays nothing.
  const std::string empty = box_.dir().File("empty.sf2");
  WriteBytes(empty, EmptySoundFont());
  struct Case {
    std::string soundfont;
    std::string says;
  };
  for (const Case& c : {Case{box_.dir().File("missing.sf2"), "fluid-soundfont-gm"}, Case{folder, "ふつうのファイル"},
                        Case{fifo, "ふつうのファイル"}, Case{garbage, "SoundFont（SF2）として読めない"},
                        Case{cut, "SoundFont（SF2）として読めない"},
                        Case{empty, "音色（プリセット）か波形（サンプル）がない"}}) {
    const CliRun run = Cli({"--accompaniment", "--stems", "--soundfont", c.soundfont, song, Out("never.flac")});
    EXPECT_EQ(run.status, 1) << c.soundfont;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << c.soundfont << ": " << run.err;
    EXPECT_FALSE(Exists(Out("never.flac")));
    EXPECT_FALSE(Exists(Out("never.voice.wav")));
    EXPECT_FALSE(Exists(Out("never.band.wav")));
  }
}

TEST_F(Accompaniment, DemandingSongsGiveAResult) {
  // Sixteen channels of dense notes (a chord of eight on every channel every
  // 30 ticks) with thousands of program changes, and a song whose sung channel
  // has no notes.
  TrackBuilder dense;
  dense.Tempo(0, 500000);
  for (int step = 0; step < 60; ++step) {
    for (int ch = 0; ch < 16; ++ch) {
      dense.Program(0, ch, (step * 7 + ch) % 128);
      for (int k = 0; k < 8; ++k) dense.NoteOn(0, ch, 40 + k * 5 + ch, 100);
    }
    for (int ch = 0; ch < 16; ++ch)
      for (int k = 0; k < 8; ++k) dense.NoteOff(ch == 0 && k == 0 ? 30 : 0, ch, 40 + k * 5 + ch);
  }
  dense.EndOfTrack(480);
  TrackBuilder lyrics;
  lyrics.Lyric(0, J("か")).EndOfTrack(0);
  const std::string denseSong = box_.dir().File("dense.mid");
  WriteSong(denseSong, MakeSongFile(dense.bytes(), MinimalXfih(), lyrics.bytes()));
  const CliRun run = Cli({"--accompaniment", "--quiet", denseSong, Out("dense.flac")});
  EXPECT_EQ(run.status, 0) << run.err;
  const Decoded decoded = Decode(Out("dense.flac"));
  EXPECT_TRUE(decoded.read);
  EXPECT_LE(Peak(decoded.samples), 29300);

  const CliRun bandOnly = Cli({"--accompaniment", "--quiet", Song(true, false), Out("bandonly.wav")});
  EXPECT_TRUE(bandOnly.status == 0 || !bandOnly.err.empty()) << "neither a result nor a message";
}

}  // namespace
}  // namespace lirabell::test
