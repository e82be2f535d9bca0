// The title and credits of a song from its XF information header: the
// fields in the order of XFln and XFhd, without the "/" that ends each name,
// each cut at its own zero byte, without control characters.
#include "midi/song_info.h"

#include <gtest/gtest.h>

#include "midi/song_reader.h"
#include "midi_test_util.h"

namespace lirabell {

// Failures show the fields as UTF-8.
void PrintTo(const SongInfo& info, std::ostream* out) {
  *out << "{" << Cp932ToUtf8Lossy(info.title) << " | " << Cp932ToUtf8Lossy(info.artist) << " | "
       << Cp932ToUtf8Lossy(info.composer) << " | " << Cp932ToUtf8Lossy(info.lyricist) << "}";
}

namespace test {
namespace {

struct Case {
  const char* name;
  std::vector<std::string> header;  // XFIH text events (code page 932)
  std::string sequenceName;         // FF 03 of the melody track, when not empty
  SongInfo info;
};

TEST(SongInfo, ReadsTitleAndCreditsFromTheXfHeader) {
  const std::string nul(1, '\0');
  const std::vector<Case> cases = {
      {"names end with their separator",
       {"XFhd:1996/02/19:JP:" + J("ポップス") + ":::::::::",
        "XFln:JP:" + J("春よ、来い(はるよこい)/:松任谷由実/:松任谷由実/:編曲者/:松任谷由実/:打込者/:")},
       "",
       {J("春よ、来い(はるよこい)"), J("松任谷由実"), J("松任谷由実"), J("松任谷由実")}},
      {"XFhd fills what XFln leaves empty",
       {"XFhd:2020/07/24:JP:" + J("バラード") + ":::M:Composer:Lyricist:Arranger:Singer:PJS:key:",
        "XFln:JP:" + J("ソ") + ":::::PJS:"},
       "",
       {J("ソ"), "Singer", "Composer", "Lyricist"}},
      {"several names in one field",
       {"XFln:JP:Duet/:A/B/:C/:/:Singer A/Singer B/:"},
       "",
       {"Duet", "Singer A/Singer B", "A/B", "C"}},
      {"a zero byte ends its own field only",
       {"XFln:JP:Ti" + nul + "tle:Comp" + nul + "x:Lyr::Singer:"},
       "",
       {"Ti", "Singer", "Comp", "Lyr"}},
      {"control characters go, line breaks part words",
       {"XFln:JP:Ti\x1btle\x07:\tComposer\r\n:Lyricist:" + std::string("\x0b\x0c:") + "Title\nARTIST=forged:"},
       "",
       {"Title", "Title ARTIST=forged", "Composer", "Lyricist"}},
      {"the first XFln that names the song",
       {"XFln:EN:::::", "XFln:JP:" + J("二つ目") + "::::" + J("歌手") + ":"},
       "",
       {J("二つ目"), J("歌手"), "", ""}},
      {"no XF title: the sequence name", {"XFhd:::::::C:L::P::"}, "Sequence/", {"Sequence", "P", "C", "L"}},
      {"no header at all", {}, "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TrackBuilder melody;
    if (!c.sequenceName.empty()) melody.Meta(0, 0x03, c.sequenceName);
    melody.NoteOn(0, 0, 60, 100).NoteOff(480, 0, 60).EndOfTrack(0);
    TrackBuilder header;
    for (const std::string& text : c.header) header.Meta(0, 0x01, text);
    header.EndOfTrack(0);
    TempDir dir;
    WriteSong(dir.File("song.mid"), MakeSongFile(melody.bytes(), header.bytes(),
                                                 TrackBuilder().Lyric(0, J("か")).EndOfTrack(0).bytes()));
    MidiSong song;
    LoadSong(song, dir.File("song.mid"));
    EXPECT_EQ(ReadSongInfo(song), c.info);
    FreeSong(song);
  }
}

TEST(SongInfo, CutsWholeCharactersOnly) {
  // "ソ" is 0x83 0x5C and "表" 0x95 0x5C: their second bytes are no
  // separators. A lead byte before a line break is not joined to it.
  EXPECT_EQ(CleanInfoField(J("ソ表/ ")), J("ソ表"));
  EXPECT_EQ(CleanInfoField(J("　名前　")), J("名前"));
  EXPECT_EQ(CleanInfoField(std::string("A\x83\nB")), std::string("A\x83 B"));
}

}  // namespace
}  // namespace test
}  // namespace lirabell
