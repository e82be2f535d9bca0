#include "band/audio_file.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>

#include "band/band_messages.h"
#include "platform/cp932.h"
#include "platform/files.h"
#include "platform/limits.h"
#include "platform/messages.h"

#if LIRABELL_HAVE_BAND
#include <sndfile.h>

#include "band/optional_library.h"
#endif

namespace lirabell {

std::vector<std::int16_t> ToPcm16(const std::vector<float>& samples) {
  std::vector<std::int16_t> pcm(samples.size());
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const float scaled = std::nearbyint(samples[i] * 32768.0f);
    pcm[i] = static_cast<std::int16_t>(std::clamp(scaled, -32768.0f, 32767.0f));
  }
  return pcm;
}

#if LIRABELL_HAVE_BAND
namespace {

// libsndfile is loaded when a file is first written or measured with it, not
// with the program: it brings the FLAC, Vorbis, Opus and MP3 libraries, and
// loading them would add to the start of every conversion. Its functions are
// the library's own, by their names.
#define LIRABELL_SNDFILE_FUNCTIONS(X) \
  X(sf_open_virtual) X(sf_open) X(sf_close) X(sf_strerror) X(sf_command) X(sf_set_string) X(sf_writef_short) \
  X(sf_writef_float)

struct SndfileLibrary {
#define LIRABELL_SNDFILE_MEMBER(name) decltype(&::name) name = nullptr;
  LIRABELL_SNDFILE_FUNCTIONS(LIRABELL_SNDFILE_MEMBER)
#undef LIRABELL_SNDFILE_MEMBER
  std::string error;  // why it could not be loaded; empty when it was
};

const SndfileLibrary& Sndfile() {
  static const SndfileLibrary library = [] {
    SndfileLibrary loaded;
    OptionalLibrary library(LIRABELL_SNDFILE_LIBRARY);
#define LIRABELL_SNDFILE_FIND(name) library.Find(loaded.name, #name);
    LIRABELL_SNDFILE_FUNCTIONS(LIRABELL_SNDFILE_FIND)
#undef LIRABELL_SNDFILE_FIND
    loaded.error = library.error();
    return loaded;
  }();
  return library;
}

// The encoded file in memory: libsndfile writes through these calls, and the
// bytes then go to the file in one piece.
struct MemoryFile {
  std::vector<std::uint8_t> bytes;
  sf_count_t position = 0;
};

sf_count_t MemoryLength(void* user) { return static_cast<sf_count_t>(static_cast<MemoryFile*>(user)->bytes.size()); }

sf_count_t MemorySeek(sf_count_t offset, int whence, void* user) {
  auto* file = static_cast<MemoryFile*>(user);
  sf_count_t base = 0;
  if (whence == SEEK_CUR) base = file->position;
  else if (whence == SEEK_END) base = static_cast<sf_count_t>(file->bytes.size());
  if (base + offset < 0) return -1;
  file->position = base + offset;
  return file->position;
}

sf_count_t MemoryRead(void* out, sf_count_t count, void* user) {
  auto* file = static_cast<MemoryFile*>(user);
  const sf_count_t size = static_cast<sf_count_t>(file->bytes.size());
  if (count <= 0 || file->position >= size) return 0;
  const sf_count_t n = std::min(count, size - file->position);
  std::memcpy(out, file->bytes.data() + file->position, static_cast<std::size_t>(n));
  file->position += n;
  return n;
}

sf_count_t MemoryWrite(const void* in, sf_count_t count, void* user) {
  auto* file = static_cast<MemoryFile*>(user);
  if (count <= 0) return 0;
  const std::size_t end = static_cast<std::size_t>(file->position + count);
  if (end > file->bytes.size()) file->bytes.resize(end);
  std::memcpy(file->bytes.data() + file->position, in, static_cast<std::size_t>(count));
  file->position += count;
  return count;
}

sf_count_t MemoryTell(void* user) { return static_cast<MemoryFile*>(user)->position; }

int SndfileFormat(AudioFormat format) {
  switch (format) {
    case AudioFormat::kWav: return SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    case AudioFormat::kFlac: return SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
    case AudioFormat::kOgg: return SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    case AudioFormat::kMp3: return SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
  }
  return SF_FORMAT_WAV | SF_FORMAT_PCM_16;
}

std::string Shown(const std::string& cp932Path) {
  if (auto native = NativePath(cp932Path)) return *native;
  return Cp932ToUtf8Lossy(cp932Path);
}

void ReportNotWritten(const std::string& cp932Path, const std::string& why) {
  ShowUtf8Message(FillMessage(band_msg::kNotWritten, {Shown(cp932Path), why}));
}

}  // namespace

namespace {

// The file's bytes, or nullopt after the message naming `cp932Path`.
std::optional<std::vector<std::uint8_t>> EncodeAudioFile(const std::string& cp932Path,
                                                         const std::vector<std::int16_t>& samples, AudioFormat format,
                                                         const AudioTags& tags) {
  const SndfileLibrary& sndfile = Sndfile();
  if (!sndfile.error.empty()) {
    ReportNotWritten(cp932Path, sndfile.error);
    return std::nullopt;
  }
  MemoryFile memory;
  SF_VIRTUAL_IO io{MemoryLength, MemorySeek, MemoryRead, MemoryWrite, MemoryTell};
  SF_INFO info{};
  info.samplerate = kOutputSampleRate;
  info.channels = 2;
  info.format = SndfileFormat(format);
  SNDFILE* file = sndfile.sf_open_virtual(&io, SFM_WRITE, &info, &memory);
  if (!file) {
    ReportNotWritten(cp932Path, sndfile.sf_strerror(nullptr));
    return std::nullopt;
  }
  if (format != AudioFormat::kWav) {
    // Lossy encoders at a high quality; the ratio is libsndfile's 0..1 scale.
    double quality = 0.9;
    if (format == AudioFormat::kOgg || format == AudioFormat::kMp3)
      sndfile.sf_command(file, SFC_SET_VBR_ENCODING_QUALITY, &quality, sizeof quality);
  }
  if (format == AudioFormat::kWav) {
    // The other formats' tags go into the encoded bytes below: given to
    // libsndfile, MP3's would become an ID3v1 tag.
    const std::string title = TagText(tags.title);
    const std::string artist = TagText(tags.artist);
    if (!title.empty()) sndfile.sf_set_string(file, SF_STR_TITLE, title.c_str());
    if (!artist.empty()) sndfile.sf_set_string(file, SF_STR_ARTIST, artist.c_str());
  }
  // The FLAC and MP3 encoders start their stream with the first samples:
  // without any there is no file, so they get one silent frame.
  constexpr std::array<std::int16_t, 2> kSilentFrame{};
  const bool noSamples = samples.size() < 2;
  const std::int16_t* pcm = noSamples ? kSilentFrame.data() : samples.data();
  const sf_count_t frames =
      noSamples ? (format == AudioFormat::kFlac || format == AudioFormat::kMp3 ? 1 : 0)
                : static_cast<sf_count_t>(samples.size() / 2);
  // In pieces: the Vorbis encoder takes a buffer of the size of each write.
  // MP3 takes floats: libsndfile's MP3 encoder copies only half the bytes
  // of each piece of stereo 16-bit samples, and the rest of its buffer
  // becomes noise.
  constexpr sf_count_t kPiece = 4096;
  std::vector<float> floats;
  std::string error;
  for (sf_count_t at = 0; at < frames && error.empty(); at += kPiece) {
    const sf_count_t n = std::min(kPiece, frames - at);
    sf_count_t written = 0;
    if (format == AudioFormat::kMp3) {
      floats.resize(static_cast<std::size_t>(2 * n));
      for (std::size_t i = 0; i < floats.size(); ++i) floats[i] = static_cast<float>(pcm[2 * at + i]) / 32768.0f;
      written = sndfile.sf_writef_float(file, floats.data(), n);
    } else {
      written = sndfile.sf_writef_short(file, pcm + 2 * at, n);
    }
    if (written != n) error = sndfile.sf_strerror(file);
  }
  if (sndfile.sf_close(file) != 0 && error.empty()) error = "the encoder did not finish";
  if (error.empty() && memory.bytes.empty()) error = "the encoder wrote nothing";
  if (error.empty()) {
    std::optional<std::vector<std::uint8_t>> tagged;
    switch (format) {
      case AudioFormat::kWav: tagged = std::move(memory.bytes); break;
      case AudioFormat::kFlac: tagged = WithFlacComments(memory.bytes, VorbisComments(tags)); break;
      case AudioFormat::kOgg: tagged = WithOggVorbisComments(memory.bytes, VorbisComments(tags)); break;
      case AudioFormat::kMp3:
        tagged = Id3v2Tag(tags);
        tagged->insert(tagged->end(), memory.bytes.begin(), memory.bytes.end());
        break;
    }
    if (tagged) memory.bytes = std::move(*tagged);
    else error = "the encoder's stream has no place for the tags";
  }
  if (!error.empty()) {
    ReportNotWritten(cp932Path, error);
    return std::nullopt;
  }
  return std::move(memory.bytes);
}

}  // namespace

bool WriteAudioFile(const std::string& cp932Path, const std::vector<std::int16_t>& samples, AudioFormat format,
                    const AudioTags& tags) {
  const auto bytes = EncodeAudioFile(cp932Path, samples, format, tags);
  if (!bytes) return false;
  if (!WriteFileReplacing(cp932Path, bytes->data(), bytes->size())) {
    ReportNotWritten(cp932Path, band_msg::kCannotWriteFile);
    return false;
  }
  return true;
}

bool AddAudioFile(FilesWrittenTogether& files, const std::string& cp932Path, const std::vector<std::int16_t>& samples,
                  AudioFormat format, const AudioTags& tags) {
  const auto bytes = EncodeAudioFile(cp932Path, samples, format, tags);
  if (!bytes) return false;
  if (!files.Add(cp932Path, bytes->data(), bytes->size())) {
    ReportNotWritten(cp932Path, band_msg::kCannotWriteFile);
    return false;
  }
  return true;
}

std::optional<double> AudioFileSeconds(const std::string& cp932Path) {
  const auto native = NativePath(cp932Path);
  if (!native) return std::nullopt;
  const SndfileLibrary& sndfile = Sndfile();
  if (!sndfile.error.empty()) return std::nullopt;
  SF_INFO info{};
  SNDFILE* file = sndfile.sf_open(native->c_str(), SFM_READ, &info);
  if (!file) return std::nullopt;
  sndfile.sf_close(file);
  if (info.samplerate <= 0) return std::nullopt;
  return static_cast<double>(info.frames) / info.samplerate;
}

#else

std::optional<double> AudioFileSeconds(const std::string&) { return std::nullopt; }

bool WriteAudioFile(const std::string&, const std::vector<std::int16_t>&, AudioFormat, const AudioTags&) {
  ShowUtf8Message(band_msg::kFormatsUnavailable);
  return false;
}

bool AddAudioFile(FilesWrittenTogether&, const std::string&, const std::vector<std::int16_t>&, AudioFormat,
                  const AudioTags&) {
  ShowUtf8Message(band_msg::kFormatsUnavailable);
  return false;
}

#endif

}  // namespace lirabell
