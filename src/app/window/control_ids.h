// Control numbers of the dialogs.
//
// Every control that has a number carries it as its Qt object name, written
// in decimal ("1000", "1", ...), so that code and tests find a control with
// findChild<T*>(QStringLiteral("1000")). Labels have no number and no name.
#pragma once

namespace lirabell::ids {

// Main window (template 102).
inline constexpr const char* kConvert = "1000";   // "変換"
inline constexpr const char* kSettings = "1001";  // "設定"
inline constexpr const char* kOk = "1";           // "終了" in the main window, "OK" elsewhere

// Settings dialog (template 129).
inline constexpr const char* kFolderEdit = "1002";
inline constexpr const char* kBrowse = "1003";
inline constexpr const char* kVoiceList = "1005";
// Each spin box is an edit with its up-down control: the spin box carries
// the up-down's number and its own line edit the edit's number.
inline constexpr const char* kReverbDelayEdit = "1006";
inline constexpr const char* kReverbDelay = "1007";
inline constexpr const char* kReverbLevelEdit = "1008";
inline constexpr const char* kReverbLevel = "1009";
inline constexpr const char* kReverbRepeatsEdit = "1010";
inline constexpr const char* kReverbRepeats = "1011";
// The voicebank import button beside the voice list.
inline constexpr const char* kImportVoice = "1012";
// The natural-singing check box, kept in the options file (app/options_file.h).
inline constexpr const char* kNatural = "1013";

// The window menu's version item (command 16).
inline constexpr const char* kAboutCommand = "16";

}  // namespace lirabell::ids
