/*
 * Cleans a song's credits into short one-line texts and puts them into already encoded audio: as
 * comments spliced into FLAC or Ogg Vorbis bytes, or as a separate ID3v2.4 tag. VorbisComments and
 * Id3v2Tag both draw on Fields, which runs TagText on each credit, so both kinds of tag carry the
 * same text. WithFlacComments and WithOggVorbisComments parse the input into blocks or pages, keep
 * the vendor text and build a new byte vector, leaving the input untouched. A length that runs
 * past the bytes left ends the parse with nullopt, not with a partial stream.
 */
#include "band/audio_tags.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/byte_order.h"
#include "platform/utf8.h"

namespace lirabell {
namespace {

using Bytes = std::vector<std::uint8_t>;

// TagText asks this before IsControl. Most of these are control characters too, and dropping them
// as such would join the words on either side.
bool IsBreak(char32_t c) {
  return c == U'\t' || c == U'\n' || c == U'\v' || c == U'\f' || c == U'\r' || c == 0x85 || c == 0x2028 ||
         c == 0x2029;
}

bool IsControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// The tags that are not empty after TagText, each with its two names.
struct TagField {
  const char* vorbis;  // the Vorbis comment's field name
  const char* id3;     // the ID3v2.4 text frame
  std::string text;    // TagText of the tag
};

std::vector<TagField> Fields(const AudioTags& tags) {
  std::vector<TagField> fields;
  // This order is the order of the comments and frames written. TagText runs before the test for
  // empty, so a credit of nothing but spaces or control characters is left out as well.
  const std::array<TagField, 4> all = {TagField{"TITLE", "TIT2", TagText(tags.title)},
                                       TagField{"ARTIST", "TPE1", TagText(tags.artist)},
                                       TagField{"COMPOSER", "TCOM", TagText(tags.composer)},
                                       TagField{"LYRICIST", "TEXT", TagText(tags.lyricist)}};
  for (const TagField& field : all)
    if (!field.text.empty()) fields.push_back(field);
  return fields;
}

// A 28-bit number in four bytes of seven bits (ID3v2's sizes).
void AppendSyncSafe(Bytes& out, std::uint32_t v) {
  // Highest seven bits first: 300 becomes 00 00 02 2C, as 2 * 128 + 44 = 300. Bits above the 28th
  // would be lost, but four texts of at most kMaxTagBytes stay far below that.
  for (int shift = 21; shift >= 0; shift -= 7) out.push_back(static_cast<std::uint8_t>((v >> shift) & 0x7F));
}

// A Vorbis comment structure: the vendor text, the count and the comments,
// each with its little-endian 32-bit length.
void AppendCommentList(Bytes& out, const std::string& vendor, const std::vector<std::string>& comments) {
  // The lengths count bytes, not characters. The framing bit that Ogg Vorbis wants after the list
  // is left to the caller, because FLAC's block has none.
  AppendLe32(out, static_cast<std::uint32_t>(vendor.size()));
  out.insert(out.end(), vendor.begin(), vendor.end());
  AppendLe32(out, static_cast<std::uint32_t>(comments.size()));
  for (const std::string& comment : comments) {
    AppendLe32(out, static_cast<std::uint32_t>(comment.size()));
    out.insert(out.end(), comment.begin(), comment.end());
  }
}

// The vendor text at the start of a comment structure of `size` bytes at
// `at`; nullopt when it does not fit.
std::optional<std::string> VendorOf(const std::uint8_t* at, std::size_t size) {
  // This test comes first so that size - 4 below cannot wrap. Comparing the length with what is
  // left, rather than adding 4 to it, keeps a huge stored length from overflowing.
  if (size < 4) return std::nullopt;
  const std::uint32_t length = GetLe32(at);
  if (length > size - 4) return std::nullopt;
  return std::string(reinterpret_cast<const char*>(at + 4), length);
}

// ---- FLAC ----

constexpr std::uint8_t kFlacLastBlock = 0x80;
constexpr std::uint8_t kFlacStreamInfo = 0;
constexpr std::uint8_t kFlacVorbisComment = 4;
constexpr std::uint32_t kFlacMaxBlockBytes = 0xFFFFFF;  // a block's length has 24 bits

// ---- Ogg ----

constexpr std::size_t kOggHeaderBytes = 27;
constexpr std::uint8_t kOggContinued = 0x01;
constexpr std::uint8_t kOggFirstPage = 0x02;
// The header counts segments in one byte, so a page's body holds at most 255 * 255 = 65025 bytes.
constexpr std::size_t kOggMaxSegments = 255;

struct OggPage {
  std::size_t offset = 0;  // of "OggS"
  std::size_t size = 0;    // header, segment table and body
  std::uint8_t type = 0;
  std::uint32_t serial = 0;
  // The segment table: a value of 255 means the packet goes on in the next segment, and a smaller
  // one, 0 included, ends it.
  std::vector<std::uint8_t> lacing;
  std::size_t body = 0;  // offset of the body
};

// The pages of the stream, each checked to lie within it; nullopt at the
// first that does not.
std::optional<std::vector<OggPage>> OggPages(const Bytes& ogg) {
  std::vector<OggPage> pages;
  std::size_t at = 0;
  while (at < ogg.size()) {
    // `at` never passes the end, so the subtraction cannot wrap. The byte after "OggS" is the
    // version, and only 0 is taken.
    if (ogg.size() - at < kOggHeaderBytes || std::memcmp(ogg.data() + at, "OggS", 4) != 0 || ogg[at + 4] != 0)
      return std::nullopt;
    OggPage page;
    page.offset = at;
    page.type = ogg[at + 5];
    page.serial = GetLe32(ogg.data() + at + 14);
    const std::size_t segments = ogg[at + 26];
    if (ogg.size() - at - kOggHeaderBytes < segments) return std::nullopt;
    page.lacing.assign(ogg.begin() + static_cast<std::ptrdiff_t>(at + kOggHeaderBytes),
                       ogg.begin() + static_cast<std::ptrdiff_t>(at + kOggHeaderBytes + segments));
    page.body = at + kOggHeaderBytes + segments;
    std::size_t bodySize = 0;
    for (const std::uint8_t lace : page.lacing) bodySize += lace;
    if (ogg.size() - page.body < bodySize) return std::nullopt;
    // With lacing values 255 and 45 the page is 27 + 2 + 300 = 329 bytes. A page is never smaller
    // than its header, so the walk always moves on.
    page.size = page.body + bodySize - at;
    at += page.size;
    pages.push_back(std::move(page));
  }
  return pages;
}

// Ogg's page checksum: CRC-32 of polynomial 0x04C11DB7, most significant
// bit first, from 0, over the page with its checksum field zero.
std::uint32_t OggChecksum(const std::uint8_t* page, std::size_t size) {
  // Built once, at the first call: entry i is what the byte i leaves after eight shifts, so the
  // loop below takes a whole byte at a time.
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t r = i << 24;
      for (int bit = 0; bit < 8; ++bit) r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : r << 1;
      t[i] = r;
    }
    return t;
  }();
  std::uint32_t crc = 0;
  for (std::size_t i = 0; i < size; ++i) {
    // The checksum field counts as zero whatever it holds, so a copied page can be summed again
    // without clearing its old value.
    const std::uint8_t byte = (i >= 22 && i < 26) ? 0 : page[i];
    crc = (crc << 8) ^ table[((crc >> 24) ^ byte) & 0xFF];
  }
  return crc;
}

void SetPageSequence(std::uint8_t* page, std::size_t size, std::uint32_t sequence) {
  // The number goes in first, because the checksum covers it.
  PutLe32(page + 18, sequence);
  PutLe32(page + 22, OggChecksum(page, size));
}

// Pages holding `packets` whole, from page number `sequence` on; the
// granule position is 0 where a packet ends (header packets come before
// any sample) and -1 on a page where none does.
Bytes HeaderPages(const std::vector<Bytes>& packets, std::uint32_t serial, std::uint32_t& sequence) {
  // Every packet's lacing values, and at each value whether it ends a packet.
  std::vector<std::pair<std::uint8_t, bool>> laces;
  for (const Bytes& packet : packets) {
    std::size_t left = packet.size();
    // A packet of 600 bytes gives 255, 255, 90, and one of 510 gives 255, 255, 0. Without that
    // closing 0 the reader would run the packet on into the next one.
    while (left >= 255) {
      laces.emplace_back(255, false);
      left -= 255;
    }
    laces.emplace_back(static_cast<std::uint8_t>(left), true);
  }
  Bytes out;
  std::size_t lace = 0;
  std::size_t packet = 0;
  std::size_t packetAt = 0;  // bytes of packets[packet] already paged
  bool continued = false;
  while (lace < laces.size()) {
    const std::size_t count = std::min(kOggMaxSegments, laces.size() - lace);
    bool packetEnds = false;
    for (std::size_t i = 0; i < count; ++i) packetEnds = packetEnds || laces[lace + i].second;
    const std::size_t start = out.size();
    AppendTag(out, "OggS");
    out.push_back(0);
    out.push_back(continued ? kOggContinued : 0);
    const std::uint64_t granule = packetEnds ? 0 : ~std::uint64_t{0};
    AppendLe32(out, static_cast<std::uint32_t>(granule));
    AppendLe32(out, static_cast<std::uint32_t>(granule >> 32));
    AppendLe32(out, serial);
    AppendLe32(out, 0);  // sequence and checksum, set below
    AppendLe32(out, 0);
    out.push_back(static_cast<std::uint8_t>(count));
    for (std::size_t i = 0; i < count; ++i) out.push_back(laces[lace + i].first);
    // The segments are consumed in the order they were made, so packet and packetAt keep pace with
    // the lacing values and carry over when a packet spans pages.
    for (std::size_t i = 0; i < count; ++i) {
      const std::size_t n = laces[lace + i].first;
      const Bytes& bytes = packets[packet];
      out.insert(out.end(), bytes.begin() + static_cast<std::ptrdiff_t>(packetAt),
                 bytes.begin() + static_cast<std::ptrdiff_t>(packetAt + n));
      packetAt += n;
      if (laces[lace + i].second) {
        ++packet;
        packetAt = 0;
      }
    }
    continued = !laces[lace + count - 1].second;
    lace += count;
    // Done only once the page is complete, since the checksum covers the body and appending may
    // move the buffer. `sequence` is the caller's, left at the number the next page must take.
    SetPageSequence(out.data() + start, out.size() - start, sequence++);
  }
  return out;
}

}  // namespace

std::string TagText(std::string_view utf8) {
  std::u32string text;
  bool breakPending = false;
  for (const char32_t c : DecodeUtf8(std::string(utf8))) {
    if (IsBreak(c)) {
      // The space is written only when another character is kept, so a run of breaks such as
      // "\r\n" gives one space and a break at the end gives none.
      breakPending = true;
      continue;
    }
    if (IsControl(c)) continue;
    if (breakPending) text += U' ';
    breakPending = false;
    text += c;
  }
  const std::size_t begin = text.find_first_not_of(U' ');
  if (begin == std::u32string::npos) return std::string();
  text = text.substr(begin, text.find_last_not_of(U' ') - begin + 1);
  std::string out;
  for (const char32_t c : text) {
    const std::string character = EncodeUtf8(std::u32string(1, c));
    // Stops at the first character that does not fit: after 1023 bytes a three-byte character
    // would make 1026, so the text ends at 1023. The cut can fall just after a space, hence the
    // second trim below.
    if (out.size() + character.size() > kMaxTagBytes) break;
    out += character;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

std::vector<std::string> VorbisComments(const AudioTags& tags) {
  std::vector<std::string> comments;
  for (const TagField& field : Fields(tags)) comments.push_back(std::string(field.vorbis) + "=" + field.text);
  return comments;
}

std::vector<std::uint8_t> Id3v2Tag(const AudioTags& tags) {
  const std::vector<TagField> fields = Fields(tags);
  if (fields.empty()) return {};
  Bytes frames;
  for (const TagField& field : fields) {
    AppendTag(frames, field.id3);
    // One more than the text, for the encoding byte in front of it. Version 2.4 stores frame sizes
    // in seven-bit bytes, like the tag's own size.
    AppendSyncSafe(frames, static_cast<std::uint32_t>(field.text.size() + 1));
    AppendBe16(frames, 0);  // no frame flags
    frames.push_back(3);    // UTF-8
    frames.insert(frames.end(), field.text.begin(), field.text.end());
  }
  // Version 2.4.0; no flags (no unsynchronisation, no extended header).
  Bytes tag = {'I', 'D', '3', 4, 0, 0};
  // Counts the frames only, without the tag's ten-byte header.
  AppendSyncSafe(tag, static_cast<std::uint32_t>(frames.size()));
  tag.insert(tag.end(), frames.begin(), frames.end());
  return tag;
}

std::optional<std::vector<std::uint8_t>> WithFlacComments(const std::vector<std::uint8_t>& flac,
                                                          const std::vector<std::string>& comments) {
  if (flac.size() < 4 || std::memcmp(flac.data(), "fLaC", 4) != 0) return std::nullopt;
  struct Block {
    std::uint8_t type;
    std::size_t body;
    std::size_t size;
  };
  std::vector<Block> blocks;
  std::size_t at = 4;
  bool last = false;
  while (!last) {
    if (flac.size() - at < 4) return std::nullopt;
    last = (flac[at] & kFlacLastBlock) != 0;
    // The length is big-endian and leaves out the block's four-byte header: 00 01 2C is 300.
    const std::size_t size = (std::size_t{flac[at + 1]} << 16) | (std::size_t{flac[at + 2]} << 8) | flac[at + 3];
    if (flac.size() - at - 4 < size) return std::nullopt;
    blocks.push_back({static_cast<std::uint8_t>(flac[at] & 0x7F), at + 4, size});
    at += 4 + size;
  }
  // The walk has stored at least one block by now, so front() is valid.
  if (blocks.front().type != kFlacStreamInfo) return std::nullopt;
  // Stays when there is no comment block, or none whose vendor text fits. With several such blocks
  // the last one's text is used.
  std::string vendor = "lirabell-conv";
  for (const Block& block : blocks) {
    if (block.type != kFlacVorbisComment) continue;
    if (const auto found = VendorOf(flac.data() + block.body, block.size)) vendor = *found;
  }
  Bytes comment;
  AppendCommentList(comment, vendor, comments);
  if (comment.size() > kFlacMaxBlockBytes) return std::nullopt;
  // STREAMINFO, the comments, then the other blocks as they were.
  std::vector<std::pair<std::uint8_t, Bytes>> kept;
  kept.emplace_back(kFlacStreamInfo, Bytes(flac.begin() + static_cast<std::ptrdiff_t>(blocks.front().body),
                                           flac.begin() + static_cast<std::ptrdiff_t>(blocks.front().body +
                                                                                      blocks.front().size)));
  kept.emplace_back(kFlacVorbisComment, std::move(comment));
  for (std::size_t i = 1; i < blocks.size(); ++i) {
    // The old comments are dropped here, since the new block already stands in second place.
    if (blocks[i].type == kFlacVorbisComment) continue;
    const auto from = flac.begin() + static_cast<std::ptrdiff_t>(blocks[i].body);
    kept.emplace_back(blocks[i].type, Bytes(from, from + static_cast<std::ptrdiff_t>(blocks[i].size)));
  }
  Bytes out;
  out.reserve(flac.size() + 1024);
  AppendTag(out, "fLaC");
  for (std::size_t i = 0; i < kept.size(); ++i) {
    const auto& [type, body] = kept[i];
    // The last-block flag is set anew, because the block that carried it may have been the dropped
    // comment block. The stored types have it masked off.
    out.push_back(static_cast<std::uint8_t>(type | (i + 1 == kept.size() ? kFlacLastBlock : 0)));
    out.push_back(static_cast<std::uint8_t>(body.size() >> 16));
    out.push_back(static_cast<std::uint8_t>(body.size() >> 8));
    out.push_back(static_cast<std::uint8_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
  }
  // `at` still points just past the input's last metadata block, where the audio frames begin.
  // Seek points count from the first frame, so they hold although the metadata changed size.
  out.insert(out.end(), flac.begin() + static_cast<std::ptrdiff_t>(at), flac.end());
  return out;
}

std::optional<std::vector<std::uint8_t>> WithOggVorbisComments(const std::vector<std::uint8_t>& ogg,
                                                               const std::vector<std::string>& comments) {
  const auto pages = OggPages(ogg);
  if (!pages || pages->size() < 2) return std::nullopt;
  const std::uint32_t serial = pages->front().serial;
  for (const OggPage& page : *pages)
    if (page.serial != serial) return std::nullopt;  // one logical stream only
  // The first page holds the identification header alone; the comment and
  // setup headers follow from the second page on, the last of them ending
  // a page.
  if (!(pages->front().type & kOggFirstPage) || pages->front().lacing.size() != 1) return std::nullopt;
  // The last element is the packet being gathered. Three elements therefore mean that the comment
  // and setup headers are both complete and a new, empty packet has been opened.
  std::vector<Bytes> packets(1);
  std::size_t page = 1;
  for (; page < pages->size() && packets.size() <= 2; ++page) {
    const OggPage& p = (*pages)[page];
    // A page must be marked as continued exactly when the page before it left a packet unfinished.
    if (((p.type & kOggContinued) != 0) != !packets.back().empty()) return std::nullopt;
    std::size_t at = p.body;
    for (std::size_t i = 0; i < p.lacing.size(); ++i) {
      // These pages are replaced by ones holding the two headers alone, so a further packet here
      // would be lost.
      if (packets.size() > 2) return std::nullopt;  // a packet after the setup header on its page
      packets.back().insert(packets.back().end(), ogg.begin() + static_cast<std::ptrdiff_t>(at),
                            ogg.begin() + static_cast<std::ptrdiff_t>(at + p.lacing[i]));
      at += p.lacing[i];
      if (p.lacing[i] < 255) packets.emplace_back();
    }
  }
  // Fewer than three means the pages ran out before both headers ended.
  if (packets.size() != 3 || !packets.back().empty()) return std::nullopt;
  packets.pop_back();
  Bytes& comment = packets[0];
  constexpr std::string_view kCommentHeader = "\x03vorbis";
  if (comment.size() < kCommentHeader.size() ||
      std::memcmp(comment.data(), kCommentHeader.data(), kCommentHeader.size()) != 0)
    return std::nullopt;
  const auto vendor = VendorOf(comment.data() + kCommentHeader.size(), comment.size() - kCommentHeader.size());
  if (!vendor) return std::nullopt;
  Bytes newComment(kCommentHeader.begin(), kCommentHeader.end());
  AppendCommentList(newComment, *vendor, comments);
  newComment.push_back(1);  // the framing bit
  comment = std::move(newComment);

  const OggPage& first = pages->front();
  Bytes out(ogg.begin(), ogg.begin() + static_cast<std::ptrdiff_t>(first.size));
  // Numbering goes on from the first page, which is copied as it is. If that is page 0 and the
  // headers now fill two pages, they become 1 and 2 and the audio starts at 3.
  std::uint32_t sequence = GetLe32(ogg.data() + 18) + 1;
  const Bytes headers = HeaderPages(packets, serial, sequence);
  out.insert(out.end(), headers.begin(), headers.end());
  // `page` was left at the first page after the headers. From here on only the sequence number and
  // checksum change; bodies and granule positions stay as they were.
  for (; page < pages->size(); ++page) {
    const OggPage& p = (*pages)[page];
    const std::size_t start = out.size();
    out.insert(out.end(), ogg.begin() + static_cast<std::ptrdiff_t>(p.offset),
               ogg.begin() + static_cast<std::ptrdiff_t>(p.offset + p.size));
    SetPageSequence(out.data() + start, p.size, sequence++);
  }
  return out;
}

}  // namespace lirabell
