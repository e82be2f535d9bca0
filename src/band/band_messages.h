// The texts of the accompaniment's and the audio formats' messages (UTF-8,
// in the style of the message catalogue, platform/message_catalog.h, whose
// texts these use where they say the same). Internal to src/band.
#pragma once

#include "platform/message_catalog.h"

namespace lirabell::band_msg {

// The SoundFont messages: {} is the SoundFont's path (FillMessage()).
// No SoundFont where one was looked for.
inline constexpr const char* kNoSoundFont =
    "伴奏の音色ファイル（SoundFont）「{}」がありません。Debian では fluid-soundfont-gm パッケージを入れるか、"
    "--soundfont FILE で SF2 ファイルを指定してください。何も書き出していません。";
// The SoundFont path names a folder, a FIFO or a device.
inline constexpr const char* kSoundFontNotAFile =
    "伴奏の音色ファイル（SoundFont）「{}」はふつうのファイルではない（フォルダ、FIFO など）ため、使えません。"
    "何も書き出していません。";
// A SoundFont larger than the program loads.
inline constexpr const char* kSoundFontTooLarge =
    "伴奏の音色ファイル（SoundFont）「{}」は 2GB を超えるため、使いません。何も書き出していません。";
// A file that is no SoundFont, or a broken one; the synthesizer's reason follows.
inline constexpr const char* kSoundFontBroken =
    "伴奏の音色ファイル（SoundFont）「{}」は SoundFont（SF2）として読めないため、伴奏を作れません。"
    "何も書き出していません。";
// A SoundFont that lists no preset or no sample, or holds no sample data:
// it loads, and every note is silent.
inline constexpr const char* kSoundFontSilent =
    "伴奏の音色ファイル（SoundFont）「{}」には音色（プリセット）か波形（サンプル）がないため、伴奏を作れません。"
    "何も書き出していません。";
// The synthesizer could not be started.
inline constexpr const char* kSynthFailed = "伴奏のシンセサイザーを起動できませんでした。何も書き出していません。";
// A song too long for an accompaniment.
inline constexpr const char* kSongTooLongForBand =
    "曲が 30 分を超えるため、伴奏を付けられません。何も書き出していません。";
// A file not written, and why.
inline constexpr const char* kNotWritten = "ファイル「{}」を書き出せませんでした: {}";
inline constexpr const char* kCannotWriteFile = msg::kCannotOpen;
// The files of a run were written, and one could not be given its name.
inline constexpr const char* kCannotPlaceFile = "書き上げたファイルをその名前に移せませんでした。";
// The Windows build has neither the synthesizer nor the encoders.
inline constexpr const char* kBandUnavailable =
    "この Windows 版には伴奏（--accompaniment）がありません。Linux 版をお使いください。何も書き出していません。";
inline constexpr const char* kFormatsUnavailable =
    "この Windows 版は WAV だけを書き出せます（FLAC、Ogg、MP3 は Linux 版）。何も書き出していません。";

}  // namespace lirabell::band_msg
