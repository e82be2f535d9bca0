/*
 * Turns a sung voice into the song's finished audio. WriteSongAudio either puts the voice alone
 * into another format, or renders the band, mixes the two in MixSong and commits the mix and any
 * stems as one group. NeedsSongAudio and SongAudioPossible answer beforehand whether this path
 * applies and has what it needs. Float samples are interleaved stereo, left and right sharing a
 * frame index.
 */
#include "band/accompaniment.h"

#include <algorithm>
#include <cmath>

#include "band/band_messages.h"
#include "band/band_render.h"
#include "band/lookahead_limiter.h"
#include "band/loudness.h"
#include "midi/song_info.h"
#include "platform/cp932.h"
#include "platform/files.h"
#include "platform/messages.h"

namespace lirabell {

bool NeedsSongAudio(const BandOptions& options, const std::string& outputPath) {
  return options.accompaniment || OutputFormat(options, outputPath) != AudioFormat::kWav;
}

bool SongAudioPossible(const BandOptions& options, const std::string& outputPath) {
  if (!NeedsSongAudio(options, outputPath)) return true;
  // With an accompaniment the SoundFont check alone decides; the check below concerns a voice
  // written without a band.
  if (options.accompaniment) return SoundFontUsable(SoundFontPath(options.soundfont));
  if (!BandAvailable()) {
    ShowUtf8Message(band_msg::kFormatsUnavailable);
    return false;
  }
  return true;
}

AudioTags TagsOfSong(const MidiSong& song) {
  const SongInfo info = ReadSongInfo(song);
  // The values are positional, so their order must match the members of AudioTags.
  return {Cp932ToUtf8Lossy(info.title), Cp932ToUtf8Lossy(info.artist), Cp932ToUtf8Lossy(info.composer),
          Cp932ToUtf8Lossy(info.lyricist)};
}

std::string StemPath(const std::string& outputPath, const char* part) {
  const auto dot = outputPath.find_last_of('.');
  const auto separator = outputPath.find_last_of("/\\");
  // A dot counts as the start of an extension only when it lies in the last path component:
  // "a.b/song" keeps its whole name and gives "a.b/song.voice.wav". After a separator a leading
  // dot does not count either, so "out/.song" becomes "out/.song.voice.wav".
  const bool hasExtension = dot != std::string::npos && (separator == std::string::npos || dot > separator + 1);
  const std::string name = hasExtension ? outputPath.substr(0, dot) : outputPath;
  return name + "." + part + ".wav";
}

std::vector<std::string> FilesOfRun(const BandOptions& options, const std::string& outputPath) {
  std::vector<std::string> files;
  // WriteSongAudio takes the voice at index 0 and the band at index 1. Without an accompaniment
  // the stems option has no effect.
  if (options.accompaniment && options.stems) files = {StemPath(outputPath, "voice"), StemPath(outputPath, "band")};
  files.push_back(outputPath);
  return files;
}

std::vector<float> VoiceSamples(const WaveData& voice) {
  // A stereo frame is four bytes, and an incomplete one at the end is dropped: 10 bytes give 2
  // frames, so 4 samples.
  std::vector<float> samples(voice.length / 4 * 2);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const auto low = static_cast<std::uint16_t>(voice.data[2 * i]);
    const auto high = static_cast<std::uint16_t>(voice.data[2 * i + 1]);
    // The low byte comes first, and the cast to a signed type restores the sign: 0x8000 becomes
    // -32768 and then -1.0.
    samples[i] = static_cast<float>(static_cast<std::int16_t>(static_cast<std::uint16_t>(low | high << 8))) / 32768.0f;
  }
  return samples;
}

SongMix MixSong(std::vector<float> voice, std::vector<float> band, double voiceLevel, bool stems) {
  SongMix out;
  // Both parts are measured before the padding below, at their own lengths.
  const auto voiceLoudness = IntegratedLoudness(voice);
  const auto bandLoudness = IntegratedLoudness(band);
  // The band is moved to voiceLevel dB below the voice. With the voice at -20, the band at -14 and
  // a level of 3, the change is -9 dB, a factor of about 0.355. If either loudness is missing, the
  // gain stays 1.0.
  if (voiceLoudness && bandLoudness) out.bandGain = std::pow(10.0, (*voiceLoudness - voiceLevel - *bandLoudness) / 20.0);
  const std::size_t size = std::max(voice.size(), band.size());
  voice.resize(size, 0.0f);
  band.resize(size, 0.0f);
  const float gain = static_cast<float>(out.bandGain);
  for (float& s : band) s *= gain;
  out.mix.resize(size);
  for (std::size_t i = 0; i < size; ++i) out.mix[i] = voice[i] + band[i];
  if (!stems) {
    // Swapping with an empty vector gives the memory back now; clear() would keep the capacity.
    std::vector<float>().swap(voice);
    std::vector<float>().swap(band);
  }
  const std::vector<float> limit = LookaheadLimiterGain(out.mix);
  // The limiter's gain is per frame, so samples 6 and 7 both use entry 3 and the stereo balance is
  // kept.
  for (std::size_t i = 0; i < size; ++i) out.mix[i] *= limit[i / 2];
  // The stems get the same gain as the mix, so that played together they add up to it, apart from
  // rounding.
  if (stems) {
    for (std::size_t i = 0; i < size; ++i) {
      voice[i] *= limit[i / 2];
      band[i] *= limit[i / 2];
    }
    out.voice = std::move(voice);
    out.band = std::move(band);
  }
  return out;
}

SongAudioWrite WriteSongAudio(const MidiSong& song, const std::vector<BandEvent>& bandEvents, const WaveData& voice,
                              std::int64_t songFrames, const std::string& outputPath, const BandOptions& options,
                              int threads, WorkProgress* progress) {
  SongAudioWrite result;
  const AudioFormat format = OutputFormat(options, outputPath);
  const AudioTags tags = TagsOfSong(song);
  if (!options.accompaniment) {
    // The voice as it is, only in another format.
    std::vector<std::int16_t> pcm(voice.length / 2);
    for (std::size_t i = 0; i < pcm.size(); ++i)
      pcm[i] = static_cast<std::int16_t>(static_cast<std::uint16_t>(voice.data[2 * i] | voice.data[2 * i + 1] << 8));
    result.written = WriteAudioFile(outputPath, pcm, format, tags);
    result.dataBytes = pcm.size() * 2;
    return result;
  }
  BandRender request;
  request.soundfont = SoundFontPath(options.soundfont);
  request.keepMelody = options.keepMelody;
  request.threads = threads;
  request.progress = progress;
  auto band = RenderBand(bandEvents, song, songFrames, request);
  // Without a band nothing is written, not even the voice alone, and the result still says so.
  if (!band) return result;
  SongMix mixed = MixSong(VoiceSamples(voice), std::move(*band), options.voiceLevel, options.stems);
  band.reset();
  // The stems first, each let go once it is written, then the mix; none
  // takes its name before all are written.
  FilesWrittenTogether files;
  if (options.stems) {
    AudioTags voiceTags = tags;
    AudioTags bandTags = tags;
    // A song without a title leaves the stems untitled too, rather than called just " (voice)" or
    // " (band)".
    if (!tags.title.empty()) {
      voiceTags.title += " (voice)";
      bandTags.title += " (band)";
    }
    // Both stem paths are in the list, because the accompaniment and the stems are known to be on
    // here.
    const std::vector<std::string> paths = FilesOfRun(options, outputPath);
    // Returning before Commit() leaves the files under their final names as they were.
    if (!AddAudioFile(files, paths[0], ToPcm16(mixed.voice), AudioFormat::kWav, voiceTags)) return result;
    std::vector<float>().swap(mixed.voice);
    if (!AddAudioFile(files, paths[1], ToPcm16(mixed.band), AudioFormat::kWav, bandTags)) return result;
    std::vector<float>().swap(mixed.band);
  }
  std::vector<std::int16_t> mix = ToPcm16(mixed.mix);
  // The float mix is released before encoding, so only its 16-bit copy is held from here on.
  std::vector<float>().swap(mixed.mix);
  if (!AddAudioFile(files, outputPath, mix, format, tags)) return result;
  if (!files.Commit()) {
    // If the path has no native form, the message shows a lossy UTF-8 conversion of it.
    const auto shown = NativePath(outputPath);
    ShowUtf8Message(
        FillMessage(band_msg::kNotWritten, {shown ? *shown : Cp932ToUtf8Lossy(outputPath), band_msg::kCannotPlaceFile}));
    return result;
  }
  result.written = true;
  // Counts the 16-bit samples of the mix alone, not the encoded file or the stems: 1000 frames are
  // 2000 samples, so 4000 bytes.
  result.dataBytes = mix.size() * 2;
  return result;
}

}  // namespace lirabell
