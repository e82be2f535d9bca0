// The layout of the window's three dialogs, for both windows: each dialog's
// caption, template font and size, and each control's number, text,
// position and size in dialog units (a horizontal unit is a quarter of the
// font's average letter width, a vertical unit an eighth of its height).
//
// Who reads it:
// - the Windows resource script (window_win32/lirabell_conv.rc) includes this
//   header and builds its dialog templates from the #defines below (the
//   resource compiler's preprocessor sees only them: the C++ part is left out
//   under RC_INVOKED);
// - the Qt dialogs (window/*.cpp) take captions, texts, fonts and boxes from
//   the constexpr table at the end and turn the units into pixels
//   (window/dialog_units.h); their object names are the control numbers
//   (window/control_ids.h);
// - the Windows smoke test (tests/window_win32) checks each dialog made from
//   its template against the table.
//
// Every macro is plain text: numbers in decimal (the Qt object names are the
// numbers as written here), strings in UTF-8 (the resource script reads them
// under #pragma code_page(65001)).
#pragma once

// Control numbers. Labels have none (-1). The buttons that close a dialog
// are the system's IDOK (1).
#define LAYOUT_ID_STATIC (-1)
#define LAYOUT_ID_OK 1
#define IDC_CONVERT 1000   // main window: "変換"
#define IDC_SETTINGS 1001  // main window: "設定"
#define IDC_FOLDER 1002    // settings: the voice-library folder
#define IDC_BROWSE 1003    // settings: "..."
#define IDC_VOICE 1005     // settings: the voice drop-down list
// Each reverb value is an edit with the up-down control bound to it.
#define IDC_REVERB_DELAY_EDIT 1006
#define IDC_REVERB_DELAY 1007
#define IDC_REVERB_LEVEL_EDIT 1008
#define IDC_REVERB_LEVEL 1009
#define IDC_REVERB_REPEATS_EDIT 1010
#define IDC_REVERB_REPEATS 1011
#define IDC_IMPORT_VOICE 1012  // settings: "音源の取り込み..."
#define IDC_NATURAL 1013       // settings: "自然な歌い方" (kept in the options file)
// Settings: how the natural singer sings (kept in the options file too).
#define IDC_VIBRATO_DEPTH_EDIT 1014
#define IDC_VIBRATO_DEPTH 1015
#define IDC_VIBRATO_RATE_EDIT 1016  // a plain edit: the rate may have a fraction
#define IDC_GLIDE_EDIT 1017
#define IDC_GLIDE 1018
#define IDC_FOLLOW_BENDS 1019
#define IDC_FOLLOW_EXPRESSION 1020
#define IDC_VIBRATO_ONSET_EDIT 1021
#define IDC_VIBRATO_ONSET 1022
#define IDC_OVERSHOOT_EDIT 1023
#define IDC_OVERSHOOT 1024
#define IDC_PREPARATION_EDIT 1025
#define IDC_PREPARATION 1026
#define IDC_FLUCTUATION_EDIT 1027
#define IDC_FLUCTUATION 1028
#define IDC_BREATH_EDIT 1029
#define IDC_BREATH 1030

// The window menu's version command (the Windows system menu's: its low four
// bits are the system's) and its text.
#define IDM_ABOUTBOX 16
#define LAYOUT_ABOUT_ITEM_TEXT "バージョン情報 LirabellConv(&A)..."

// The main window: three buttons.
#define LAYOUT_MAIN_CAPTION "リラベル歌声変換ツール"
#define LAYOUT_MAIN_FONT 9, "MS UI Gothic"  // points, face
#define LAYOUT_MAIN_SIZE 145, 200           // width, height
#define LAYOUT_CONVERT_TEXT "変換"
#define LAYOUT_CONVERT_BOX 7, 7, 131, 47  // x, y, width, height
#define LAYOUT_SETTINGS_TEXT "設定"
#define LAYOUT_SETTINGS_BOX 7, 65, 130, 44
#define LAYOUT_EXIT_TEXT "終了"
#define LAYOUT_EXIT_BOX 7, 140, 131, 53

// The settings dialog.
#define LAYOUT_CONFIG_CAPTION "設定"
#define LAYOUT_CONFIG_FONT 8, "MS Shell Dlg"
#define LAYOUT_CONFIG_SIZE 316, 257
#define LAYOUT_FOLDER_LABEL_TEXT "リラベルフォルダ"
#define LAYOUT_FOLDER_LABEL_BOX 7, 7, 78, 19
#define LAYOUT_FOLDER_BOX 91, 7, 177, 18
#define LAYOUT_BROWSE_TEXT "..."
#define LAYOUT_BROWSE_BOX 279, 7, 30, 19
#define LAYOUT_VOICE_LABEL_TEXT "ボイス"
#define LAYOUT_VOICE_LABEL_BOX 7, 35, 78, 19
// The height is that of the open list; the closed box is as high as its font
// needs.
#define LAYOUT_VOICE_BOX 98, 38, 211, 77
#define LAYOUT_IMPORT_VOICE_TEXT "音源の取り込み..."
#define LAYOUT_IMPORT_VOICE_BOX 205, 55, 104, 16
#define LAYOUT_REVERB_LABEL_TEXT "リバーブ"
#define LAYOUT_REVERB_LABEL_BOX 7, 76, 78, 19
// Each reverb edit and, right of it, its up-down control.
#define LAYOUT_REVERB_DELAY_EDIT_BOX 101, 75, 33, 21
#define LAYOUT_REVERB_DELAY_BOX 134, 74, 11, 24
#define LAYOUT_REVERB_LEVEL_EDIT_BOX 151, 75, 33, 21
#define LAYOUT_REVERB_LEVEL_BOX 184, 74, 11, 24
#define LAYOUT_REVERB_REPEATS_EDIT_BOX 205, 74, 33, 21
#define LAYOUT_REVERB_REPEATS_BOX 238, 73, 11, 24
#define LAYOUT_NATURAL_TEXT "自然な歌い方"
#define LAYOUT_NATURAL_BOX 7, 108, 150, 14
// Below the natural-singing box, left of OK: the natural singer's controls in
// a group, greyed out while the box is clear. A row for each setting: its
// label, its edit (the whole numbers with an up-down control at the edit's
// right edge) and a label for its unit; the vibrato's rate shares the
// depth's row. The two check boxes close the group.
#define LAYOUT_SINGING_GROUP_TEXT "自然な歌い方の調整"
#define LAYOUT_SINGING_GROUP_BOX 7, 122, 192, 131
#define LAYOUT_VIBRATO_LABEL_TEXT "ビブラート"
#define LAYOUT_VIBRATO_LABEL_BOX 13, 135, 70, 9
#define LAYOUT_VIBRATO_DEPTH_EDIT_BOX 85, 133, 30, 12
#define LAYOUT_VIBRATO_DEPTH_BOX 115, 133, 10, 12
#define LAYOUT_VIBRATO_DEPTH_UNIT_TEXT "セント"
#define LAYOUT_VIBRATO_DEPTH_UNIT_BOX 128, 135, 22, 9
#define LAYOUT_VIBRATO_RATE_EDIT_BOX 152, 133, 24, 12
#define LAYOUT_VIBRATO_RATE_UNIT_TEXT "Hz"
#define LAYOUT_VIBRATO_RATE_UNIT_BOX 179, 135, 14, 9
#define LAYOUT_VIBRATO_ONSET_LABEL_TEXT "ビブラートの開始"
#define LAYOUT_VIBRATO_ONSET_LABEL_BOX 13, 150, 70, 9
#define LAYOUT_VIBRATO_ONSET_EDIT_BOX 85, 148, 30, 12
#define LAYOUT_VIBRATO_ONSET_BOX 115, 148, 10, 12
#define LAYOUT_VIBRATO_ONSET_UNIT_TEXT "ミリ秒後"
#define LAYOUT_VIBRATO_ONSET_UNIT_BOX 128, 150, 44, 9
#define LAYOUT_GLIDE_LABEL_TEXT "グライド"
#define LAYOUT_GLIDE_LABEL_BOX 13, 165, 70, 9
#define LAYOUT_GLIDE_EDIT_BOX 85, 163, 30, 12
#define LAYOUT_GLIDE_BOX 115, 163, 10, 12
#define LAYOUT_GLIDE_UNIT_TEXT "ミリ秒"
#define LAYOUT_GLIDE_UNIT_BOX 128, 165, 44, 9
#define LAYOUT_OVERSHOOT_LABEL_TEXT "オーバーシュート"
#define LAYOUT_OVERSHOOT_LABEL_BOX 13, 180, 70, 9
#define LAYOUT_OVERSHOOT_EDIT_BOX 85, 178, 30, 12
#define LAYOUT_OVERSHOOT_BOX 115, 178, 10, 12
#define LAYOUT_OVERSHOOT_UNIT_TEXT "%"
#define LAYOUT_OVERSHOOT_UNIT_BOX 128, 180, 44, 9
#define LAYOUT_PREPARATION_LABEL_TEXT "プレパレーション"
#define LAYOUT_PREPARATION_LABEL_BOX 13, 195, 70, 9
#define LAYOUT_PREPARATION_EDIT_BOX 85, 193, 30, 12
#define LAYOUT_PREPARATION_BOX 115, 193, 10, 12
#define LAYOUT_PREPARATION_UNIT_TEXT "セント"
#define LAYOUT_PREPARATION_UNIT_BOX 128, 195, 44, 9
#define LAYOUT_FLUCTUATION_LABEL_TEXT "ゆらぎ"
#define LAYOUT_FLUCTUATION_LABEL_BOX 13, 210, 70, 9
#define LAYOUT_FLUCTUATION_EDIT_BOX 85, 208, 30, 12
#define LAYOUT_FLUCTUATION_BOX 115, 208, 10, 12
#define LAYOUT_FLUCTUATION_UNIT_TEXT "セント"
#define LAYOUT_FLUCTUATION_UNIT_BOX 128, 210, 44, 9
#define LAYOUT_BREATH_LABEL_TEXT "息継ぎ"
#define LAYOUT_BREATH_LABEL_BOX 13, 225, 70, 9
#define LAYOUT_BREATH_EDIT_BOX 85, 223, 30, 12
#define LAYOUT_BREATH_BOX 115, 223, 10, 12
#define LAYOUT_BREATH_UNIT_TEXT "%"
#define LAYOUT_BREATH_UNIT_BOX 128, 225, 44, 9
#define LAYOUT_FOLLOW_BENDS_TEXT "ピッチベンドに従う"
#define LAYOUT_FOLLOW_BENDS_BOX 13, 238, 88, 11
#define LAYOUT_FOLLOW_EXPRESSION_TEXT "強弱に従う"
#define LAYOUT_FOLLOW_EXPRESSION_BOX 105, 238, 64, 11
// At the foot of the dialog, level with the group's bottom.
#define LAYOUT_CONFIG_OK_TEXT "OK"
#define LAYOUT_CONFIG_OK_BOX 205, 215, 104, 38

// The version dialog: the program icon, two lines, and the credit of the
// default voice (its licence asks for the credit and a link to the licence).
#define LAYOUT_ABOUT_CAPTION "バージョン情報 LirabellConv"
#define LAYOUT_ABOUT_FONT 9, "MS UI Gothic"
#define LAYOUT_ABOUT_SIZE 240, 88
#define LAYOUT_ABOUT_ICON_BOX 14, 14, 21, 20
#define LAYOUT_VERSION_TEXT "LirabellConv, Version 1.0"
#define LAYOUT_VERSION_BOX 42, 14, 184, 10
#define LAYOUT_SUBTITLE_TEXT "XF カラオケ曲 → 歌声 WAV"
#define LAYOUT_SUBTITLE_BOX 42, 26, 184, 10
#define LAYOUT_VOICE_CREDIT_TEXT "既定の歌声: Erithacus (Erithacus Project)"
#define LAYOUT_VOICE_CREDIT_BOX 42, 40, 184, 10
#define LAYOUT_VOICE_LICENCE_TEXT "CC BY 4.0: creativecommons.org/licenses/by/4.0/"
#define LAYOUT_VOICE_LICENCE_BOX 42, 50, 184, 10
#define LAYOUT_ABOUT_OK_TEXT "OK"
#define LAYOUT_ABOUT_OK_BOX 183, 67, 50, 14

#ifndef RC_INVOKED

#include <string_view>

#include "platform/message_catalog.h"

namespace lirabell::layout {

// A position and size in dialog units.
struct Box {
  int x, y, width, height;
};

struct Dialog {
  const char* caption;  // UTF-8
  int fontPoints;
  const char* fontFace;
  int width, height;  // of the client area
};

struct Control {
  int id;            // LAYOUT_ID_STATIC for a label
  const char* text;  // UTF-8; nullptr for a control whose text is not fixed
  Box box;
};

inline constexpr Dialog kMain{LAYOUT_MAIN_CAPTION, LAYOUT_MAIN_FONT, LAYOUT_MAIN_SIZE};
inline constexpr Control kConvert{IDC_CONVERT, LAYOUT_CONVERT_TEXT, {LAYOUT_CONVERT_BOX}};
inline constexpr Control kSettings{IDC_SETTINGS, LAYOUT_SETTINGS_TEXT, {LAYOUT_SETTINGS_BOX}};
inline constexpr Control kExit{LAYOUT_ID_OK, LAYOUT_EXIT_TEXT, {LAYOUT_EXIT_BOX}};
inline constexpr const char* kAboutItemText = LAYOUT_ABOUT_ITEM_TEXT;

inline constexpr Dialog kConfig{LAYOUT_CONFIG_CAPTION, LAYOUT_CONFIG_FONT, LAYOUT_CONFIG_SIZE};
inline constexpr Control kFolderLabel{LAYOUT_ID_STATIC, LAYOUT_FOLDER_LABEL_TEXT, {LAYOUT_FOLDER_LABEL_BOX}};
inline constexpr Control kFolder{IDC_FOLDER, nullptr, {LAYOUT_FOLDER_BOX}};
inline constexpr Control kBrowse{IDC_BROWSE, LAYOUT_BROWSE_TEXT, {LAYOUT_BROWSE_BOX}};
inline constexpr Control kVoiceLabel{LAYOUT_ID_STATIC, LAYOUT_VOICE_LABEL_TEXT, {LAYOUT_VOICE_LABEL_BOX}};
inline constexpr Control kVoice{IDC_VOICE, nullptr, {LAYOUT_VOICE_BOX}};
inline constexpr Control kImportVoice{IDC_IMPORT_VOICE, LAYOUT_IMPORT_VOICE_TEXT, {LAYOUT_IMPORT_VOICE_BOX}};
inline constexpr Control kReverbLabel{LAYOUT_ID_STATIC, LAYOUT_REVERB_LABEL_TEXT, {LAYOUT_REVERB_LABEL_BOX}};
inline constexpr Control kReverbDelayEdit{IDC_REVERB_DELAY_EDIT, nullptr, {LAYOUT_REVERB_DELAY_EDIT_BOX}};
inline constexpr Control kReverbDelay{IDC_REVERB_DELAY, nullptr, {LAYOUT_REVERB_DELAY_BOX}};
inline constexpr Control kReverbLevelEdit{IDC_REVERB_LEVEL_EDIT, nullptr, {LAYOUT_REVERB_LEVEL_EDIT_BOX}};
inline constexpr Control kReverbLevel{IDC_REVERB_LEVEL, nullptr, {LAYOUT_REVERB_LEVEL_BOX}};
inline constexpr Control kReverbRepeatsEdit{IDC_REVERB_REPEATS_EDIT, nullptr, {LAYOUT_REVERB_REPEATS_EDIT_BOX}};
inline constexpr Control kReverbRepeats{IDC_REVERB_REPEATS, nullptr, {LAYOUT_REVERB_REPEATS_BOX}};
inline constexpr Control kNatural{IDC_NATURAL, LAYOUT_NATURAL_TEXT, {LAYOUT_NATURAL_BOX}};
inline constexpr Control kSingingGroup{LAYOUT_ID_STATIC, LAYOUT_SINGING_GROUP_TEXT, {LAYOUT_SINGING_GROUP_BOX}};
inline constexpr Control kVibratoLabel{LAYOUT_ID_STATIC, LAYOUT_VIBRATO_LABEL_TEXT, {LAYOUT_VIBRATO_LABEL_BOX}};
inline constexpr Control kVibratoDepthEdit{IDC_VIBRATO_DEPTH_EDIT, nullptr, {LAYOUT_VIBRATO_DEPTH_EDIT_BOX}};
inline constexpr Control kVibratoDepth{IDC_VIBRATO_DEPTH, nullptr, {LAYOUT_VIBRATO_DEPTH_BOX}};
inline constexpr Control kVibratoDepthUnit{LAYOUT_ID_STATIC, LAYOUT_VIBRATO_DEPTH_UNIT_TEXT,
                                           {LAYOUT_VIBRATO_DEPTH_UNIT_BOX}};
inline constexpr Control kVibratoRateEdit{IDC_VIBRATO_RATE_EDIT, nullptr, {LAYOUT_VIBRATO_RATE_EDIT_BOX}};
inline constexpr Control kVibratoRateUnit{LAYOUT_ID_STATIC, LAYOUT_VIBRATO_RATE_UNIT_TEXT,
                                          {LAYOUT_VIBRATO_RATE_UNIT_BOX}};
inline constexpr Control kGlideLabel{LAYOUT_ID_STATIC, LAYOUT_GLIDE_LABEL_TEXT, {LAYOUT_GLIDE_LABEL_BOX}};
inline constexpr Control kGlideEdit{IDC_GLIDE_EDIT, nullptr, {LAYOUT_GLIDE_EDIT_BOX}};
inline constexpr Control kGlide{IDC_GLIDE, nullptr, {LAYOUT_GLIDE_BOX}};
inline constexpr Control kGlideUnit{LAYOUT_ID_STATIC, LAYOUT_GLIDE_UNIT_TEXT, {LAYOUT_GLIDE_UNIT_BOX}};
inline constexpr Control kVibratoOnsetLabel{LAYOUT_ID_STATIC, LAYOUT_VIBRATO_ONSET_LABEL_TEXT,
                                           {LAYOUT_VIBRATO_ONSET_LABEL_BOX}};
inline constexpr Control kVibratoOnsetEdit{IDC_VIBRATO_ONSET_EDIT, nullptr, {LAYOUT_VIBRATO_ONSET_EDIT_BOX}};
inline constexpr Control kVibratoOnset{IDC_VIBRATO_ONSET, nullptr, {LAYOUT_VIBRATO_ONSET_BOX}};
inline constexpr Control kVibratoOnsetUnit{LAYOUT_ID_STATIC, LAYOUT_VIBRATO_ONSET_UNIT_TEXT,
                                           {LAYOUT_VIBRATO_ONSET_UNIT_BOX}};
inline constexpr Control kOvershootLabel{LAYOUT_ID_STATIC, LAYOUT_OVERSHOOT_LABEL_TEXT, {LAYOUT_OVERSHOOT_LABEL_BOX}};
inline constexpr Control kOvershootEdit{IDC_OVERSHOOT_EDIT, nullptr, {LAYOUT_OVERSHOOT_EDIT_BOX}};
inline constexpr Control kOvershoot{IDC_OVERSHOOT, nullptr, {LAYOUT_OVERSHOOT_BOX}};
inline constexpr Control kOvershootUnit{LAYOUT_ID_STATIC, LAYOUT_OVERSHOOT_UNIT_TEXT, {LAYOUT_OVERSHOOT_UNIT_BOX}};
inline constexpr Control kPreparationLabel{LAYOUT_ID_STATIC, LAYOUT_PREPARATION_LABEL_TEXT,
                                           {LAYOUT_PREPARATION_LABEL_BOX}};
inline constexpr Control kPreparationEdit{IDC_PREPARATION_EDIT, nullptr, {LAYOUT_PREPARATION_EDIT_BOX}};
inline constexpr Control kPreparation{IDC_PREPARATION, nullptr, {LAYOUT_PREPARATION_BOX}};
inline constexpr Control kPreparationUnit{LAYOUT_ID_STATIC, LAYOUT_PREPARATION_UNIT_TEXT,
                                          {LAYOUT_PREPARATION_UNIT_BOX}};
inline constexpr Control kFluctuationLabel{LAYOUT_ID_STATIC, LAYOUT_FLUCTUATION_LABEL_TEXT,
                                           {LAYOUT_FLUCTUATION_LABEL_BOX}};
inline constexpr Control kFluctuationEdit{IDC_FLUCTUATION_EDIT, nullptr, {LAYOUT_FLUCTUATION_EDIT_BOX}};
inline constexpr Control kFluctuation{IDC_FLUCTUATION, nullptr, {LAYOUT_FLUCTUATION_BOX}};
inline constexpr Control kFluctuationUnit{LAYOUT_ID_STATIC, LAYOUT_FLUCTUATION_UNIT_TEXT,
                                          {LAYOUT_FLUCTUATION_UNIT_BOX}};
inline constexpr Control kBreathLabel{LAYOUT_ID_STATIC, LAYOUT_BREATH_LABEL_TEXT, {LAYOUT_BREATH_LABEL_BOX}};
inline constexpr Control kBreathEdit{IDC_BREATH_EDIT, nullptr, {LAYOUT_BREATH_EDIT_BOX}};
inline constexpr Control kBreath{IDC_BREATH, nullptr, {LAYOUT_BREATH_BOX}};
inline constexpr Control kBreathUnit{LAYOUT_ID_STATIC, LAYOUT_BREATH_UNIT_TEXT, {LAYOUT_BREATH_UNIT_BOX}};
inline constexpr Control kFollowBends{IDC_FOLLOW_BENDS, LAYOUT_FOLLOW_BENDS_TEXT, {LAYOUT_FOLLOW_BENDS_BOX}};
inline constexpr Control kFollowExpression{IDC_FOLLOW_EXPRESSION, LAYOUT_FOLLOW_EXPRESSION_TEXT,
                                           {LAYOUT_FOLLOW_EXPRESSION_BOX}};
inline constexpr Control kConfigOk{LAYOUT_ID_OK, LAYOUT_CONFIG_OK_TEXT, {LAYOUT_CONFIG_OK_BOX}};

inline constexpr Dialog kAbout{LAYOUT_ABOUT_CAPTION, LAYOUT_ABOUT_FONT, LAYOUT_ABOUT_SIZE};
inline constexpr Control kAboutIcon{LAYOUT_ID_STATIC, nullptr, {LAYOUT_ABOUT_ICON_BOX}};
inline constexpr Control kVersion{LAYOUT_ID_STATIC, LAYOUT_VERSION_TEXT, {LAYOUT_VERSION_BOX}};
inline constexpr Control kSubtitle{LAYOUT_ID_STATIC, LAYOUT_SUBTITLE_TEXT, {LAYOUT_SUBTITLE_BOX}};
inline constexpr Control kVoiceCredit{LAYOUT_ID_STATIC, LAYOUT_VOICE_CREDIT_TEXT, {LAYOUT_VOICE_CREDIT_BOX}};
inline constexpr Control kVoiceLicence{LAYOUT_ID_STATIC, LAYOUT_VOICE_LICENCE_TEXT, {LAYOUT_VOICE_LICENCE_BOX}};
inline constexpr Control kAboutOk{LAYOUT_ID_OK, LAYOUT_ABOUT_OK_TEXT, {LAYOUT_ABOUT_OK_BOX}};

// The main window's caption is the message boxes' caption.
static_assert(std::string_view(LAYOUT_MAIN_CAPTION) == msg::kProgramTitle);

}  // namespace lirabell::layout

#endif  // RC_INVOKED
