// Every message the program shows, each text and code written once.
//
// Texts are UTF-8 here and turned into code page 932 where they are shown
// (Sjis(), or ShowCodedMessage() for a coded message). A text with a path or
// a value in it is one template with "{}" where each goes, filled in order
// by FillMessage() or FillSjisMessage() (platform/messages.h). A coded message is
// shown system-modal as "TAG%08X text"; the tag names the part of the program
// that raised it:
//   GENE  general: memory, opening files, the settings record
//   GNLL  the list-file reader
//   XFDT  the karaoke (XF) chunks of a song
//   M0DT  the song header and the song as a whole
//   MDTK  the track data of a song
//   MUEV  the data of one event
#pragma once

#include <cstdint>

namespace lirabell {

struct CodedMessage {
  const char* tag;     // four letters
  std::uint32_t code;  // shown as eight upper-case hex digits
  const char* text;    // UTF-8
};

namespace msg {

// --- GENE ---------------------------------------------------------------

// A block of memory (a file buffer, a track, an output) cannot be had.
inline constexpr CodedMessage kOutOfMemory{"GENE", 0x01000002, "メモリが不足しています。"};
// A song file or the settings record cannot be opened or written.
inline constexpr CodedMessage kOpenFailed{
    "GENE", 0x01000007,
    "ファイルが開けませんでした。ファイルリストを絶対パスで記述してみてください。\n"
    "あるいは、出力フォルダや作業フォルダの設定などを確認してください。"};
// The settings file is larger than its record.
inline constexpr CodedMessage kRecordTooLarge{"GENE", 0x0100000A, "データが大きすぎます。"};

// --- GNLL: list files -----------------------------------------------------

inline constexpr CodedMessage kListCannotOpen{
    "GNLL", 0x1E000001,
    "リストファイルが開けません。ドラッグ＆ドロップの操作はコピーではなく、"
    "ショートカットに対して行ってください。"};
// An unclosed quote; followed by kListRowError.
inline constexpr CodedMessage kListDataError{"GNLL", 0x1E000002, "リストファイルのデータにエラーがあります。"};
// The 40000th row.
inline constexpr CodedMessage kListTooManyRows{"GNLL", 0x1E000003, "リストの件数が多すぎます。"};
// A file name without a folder, and the working directory cannot be had.
inline constexpr CodedMessage kListNoDirectory{"GNLL", 0x1E000005, "ディレクトリが取得できませんでした。"};
// A field of 255 bytes or more.
inline constexpr CodedMessage kListCellTooLong{"GNLL", 0x1E000006, "リスト内の文字列が長すぎます。"};
// After kListDataError, system-modal, behind the number of rows read.
inline constexpr const char* kListRowError = "行目にエラーがあります。";

// --- XFDT, M0DT: the song file --------------------------------------------

// No XFIH/XFKM chunk where a karaoke song has them.
inline constexpr CodedMessage kNotKaraokeSong{"XFDT", 0x2F000001, "カラオケ用MIDIファイルではありません。"};
// The header's track count does not match the file.
inline constexpr CodedMessage kBadTrackCount{"M0DT", 0x04000003, "トラック数に誤りがあります。"};
// No "MThd" header.
inline constexpr CodedMessage kNotMidiFile{
    "M0DT", 0x04000004, "MIDIファイルではないか、ファイルにマックバイナリがついています。"};
// A division of 0: the song's length in time cannot be computed.
inline constexpr CodedMessage kZeroDivision{"M0DT", 0x04000005, "分解能が0のため、曲の長さを計算できません。"};

// --- MDTK: track data -----------------------------------------------------

// Any track fault without a code of its own (also the fallback text).
inline constexpr CodedMessage kTrackInternalError{
    "MDTK", 0x0D000001, "Midiのトラックデータで内部エラーが発生しました。"};
inline constexpr CodedMessage kUndefinedEvent{"MDTK", 0x0D000002, "未定義のMIDIイベントが含まれていました。"};
inline constexpr CodedMessage kBadTempo{"MDTK", 0x0D000005, "テンポに誤りがあります。"};
inline constexpr CodedMessage kTooManyEvents{"MDTK", 0x0D000006, "データの量が多すぎます。"};
inline constexpr CodedMessage kNotTrackChunk{
    "MDTK", 0x0D000007, "MIDIファイルではないか、マックバイナリがついているファイルです。"};
// Shown once per run, for the first event of 256 bytes or more.
inline constexpr CodedMessage kOversizedEvent{"MDTK", 0x0D00000B, "サイズが大きすぎるイベントが含まれています。"};
inline constexpr CodedMessage kBadProgram{
    "MDTK", 0x0D00000C, "プログラム・チェンジで不正な番号がありました。0に調整しました。"};
inline constexpr CodedMessage kBadNoteNumber{
    "MDTK", 0x0D000017, "内部処理のエラーでノートナンバーが異常になりましたので０に修正しました。"};
inline constexpr CodedMessage kAddFailed{"MDTK", 0x0D00001A, "データの追加に失敗しました。"};
inline constexpr CodedMessage kBadTimeSignature{"MDTK", 0x0D000027, "拍子に異常が発生しました。"};

// --- MUEV: event data -----------------------------------------------------

inline constexpr CodedMessage kEventDataTooLarge{
    "MUEV", 0x06000001,
    "イベントのデータサイズが大きすぎます。MFiの機種依存の音色設定が含まれている場合は問題ありません。"};
inline constexpr CodedMessage kEventDataError{"MUEV", 0x06000002, "イベントのデータでエラーが発生しました。"};

// --- Plain messages: files and samples ------------------------------------

// A sample or WAV file that cannot be read.
inline constexpr const char* kFileNotFound = "ファイルが見つかりませんでした。";
// The output WAV file cannot be written.
inline constexpr const char* kCannotOpen = "ファイルが開けませんでした。";
// A sample that is not 16-bit, converted before it is scaled.
inline constexpr const char* kBitsChanged = "ビット数を変更しました。";
// A WAV chunk the reader does not know, followed by " [name]".
inline constexpr const char* kUnknownChunk = "不明なタグが検出されました。処理は継続可能です。";
// An echo asked for on 8-bit samples (none is added).
inline constexpr const char* kUnknownTag = "不明なタグが検出されました。";

// --- Plain messages: the conversion ---------------------------------------

// The song's division is not 480.
inline constexpr const char* kDivisionWarning = "分解能警告";
// No voice list at start-up; the short word is kept as users know it.
inline constexpr const char* kNoVoiceListAtStart = "err";
// Converting without a voice; {} the voice-library folder.
inline constexpr const char* kNoVoice =
    "ボイスが読み込まれていないため、変換できません。リラベルフォルダ「{}」に voice.csv と、"
    "ボイスのフォルダの samples.txt があるか確かめてください。"
    "フォルダは設定で変えられます（コマンドラインでは lirabell-conv --set-folder フォルダ）。";
// The output would be larger than a WAV file can say.
inline constexpr const char* kSongTooLong = "曲が長すぎるため、WAVファイルに書き出せません。";

// Internal checks of the lyric reading: the name of the step that found the
// fault.
inline constexpr const char* kCheckLyricWord = "GetLyricWord";
inline constexpr const char* kCheckKanjiToKana = "KanjiToKanaFunc";
inline constexpr const char* kCheckKanjiToKana2 = "KanjiToKanaFunc 2";
inline constexpr const char* kCheckKanjiToKana3 = "KanjiToKanaFunc 3";
inline constexpr const char* kCheckFirstAssign = "word_first_assign_len";

// --- Plain messages: what the program refuses to touch ---------------------
// Each {} is a path (code page 932 where shown).

// The output path names the song being converted.
inline constexpr const char* kOutputIsSong =
    "出力先のファイル「{}」は曲のファイルそのものです。曲を上書きしないよう、別の名前を指定してください。";
// The output path is a folder, device, FIFO or socket.
inline constexpr const char* kOutputNotAFile =
    "出力先「{}」はふつうのファイルではない（フォルダ、デバイス、FIFO など）ため、書き出せません。";
// Two files of one run (the output and a stem) name the same file, also
// through a link: the earlier one, then the later.
inline constexpr const char* kOutputsSameFile =
    "出力先のファイル「{}」と「{}」は同じファイルになります。一方が他方を上書きしないよう、別の名前を指定してください。";
// The output path is a read-only file.
inline constexpr const char* kOutputReadOnly = "出力先のファイル「{}」は読み取り専用のため、書き換えません。";
// The settings file exists but cannot be read (shown once; it is not written).
inline constexpr const char* kSettingsUnreadable =
    "設定ファイル「{}」が読めないため、既定の設定で動きます。このファイルは書き換えません。";
// The options file exists but cannot be read (shown once; it is not written).
inline constexpr const char* kOptionsUnreadable =
    "オプションファイル「{}」が読めないため、自然な歌い方は切で動きます。このファイルは書き換えません。";
// Neither XDG_CONFIG_HOME nor a home folder: no place for the settings.
inline constexpr const char* kNoSettingsFolder =
    "設定を置くフォルダがありません（XDG_CONFIG_HOME も HOME も使えません）。設定は保存されません。";
// A sample-list row recorded outside notes 0-127, system-modal: the row
// number (from 1), then the note cell.
inline constexpr const char* kSampleNote =
    "{}行目にエラーがあります。録音した音の高さ「{}」が 0 から 127 の外にあるため、この行は使いません。";
// A sample file over the size limit; {} its path.
inline constexpr const char* kSampleTooLarge = "サンプルファイル「{}」は 64MB を超えるため、使いません。";

// --- Plain messages: the window -------------------------------------------

// The caption of the main window and of every message box.
inline constexpr const char* kProgramTitle = "リラベル歌声変換ツール";
// The settings dialog's voice-library folder has no code-page-932 form.
inline constexpr const char* kFolderNotShiftJis =
    "リラベルフォルダにシフトJISで表せない文字が含まれているため、使えません。";
// A picked path, followed by the path on the next line.
inline constexpr const char* kPathNotShiftJis =
    "このパスにはシフトJISで表せない文字が含まれているため、使えません。\n";
// A picked path with a "\" in a name on a system where it is no separator.
inline constexpr const char* kPathHasBackslash =
    "このパスには「\\」が含まれているため、使えません（フォルダの区切りと区別できません）。\n";
inline constexpr const char* kPathTooLong = "パスが長すぎるため、使えません（259 バイトまで）。\n";

}  // namespace msg
}  // namespace lirabell
