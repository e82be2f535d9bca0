// The song's title and credits as the audio formats carry them: Vorbis
// comments in FLAC and Ogg Vorbis, an ID3v2.4 tag in MP3. libsndfile writes
// only a title and an artist, and MP3's as an ID3v1 tag (Latin-1, 30
// bytes), so the comments and the ID3 tag are written here, into the
// encoded bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lirabell {

struct AudioTags {
  std::string title;     // UTF-8
  std::string artist;    // UTF-8: the singer
  std::string composer;  // UTF-8
  std::string lyricist;  // UTF-8

  bool operator==(const AudioTags&) const = default;
};

// The most bytes of UTF-8 a tag keeps (a damaged song can make a field as
// long as its header chunk; no player shows more).
inline constexpr std::size_t kMaxTagBytes = 1024;

// A text as a tag holds it: UTF-8 without control characters (C0, DEL, C1;
// a tab, a line break or a line or paragraph separator becomes one space,
// so that no tool lists a second tag line), without spaces at either end,
// and at most kMaxTagBytes bytes of whole characters.
std::string TagText(std::string_view utf8);

// "TITLE=...", "ARTIST=...", "COMPOSER=...", "LYRICIST=..." for the tags that
// are not empty after TagText.
std::vector<std::string> VorbisComments(const AudioTags& tags);

// An ID3v2.4 tag with a UTF-8 text frame for each tag that is not empty
// after TagText (TIT2, TPE1, TCOM, TEXT); no bytes when there is none.
std::vector<std::uint8_t> Id3v2Tag(const AudioTags& tags);

// The FLAC stream with its VORBIS_COMMENT block holding `comments` (the
// encoder's vendor text kept), every other block and the frames as they
// were. nullopt when the bytes are not a FLAC stream whose metadata blocks
// can be walked.
std::optional<std::vector<std::uint8_t>> WithFlacComments(const std::vector<std::uint8_t>& flac,
                                                          const std::vector<std::string>& comments);

// The Ogg Vorbis stream with its comment header holding `comments` (the
// vendor text kept): the header pages made anew, the pages after them
// renumbered (their checksums with them). nullopt when the bytes are not
// one Ogg Vorbis stream whose headers end a page, as libvorbis writes them.
std::optional<std::vector<std::uint8_t>> WithOggVorbisComments(const std::vector<std::uint8_t>& ogg,
                                                               const std::vector<std::string>& comments);

}  // namespace lirabell
