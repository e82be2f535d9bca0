// Control numbers of the dialogs, as the Qt object names.
//
// Every control that has a number carries it as its Qt object name, written
// in decimal ("1000", "1", ...), so that code and tests find a control with
// findChild<T*>(QStringLiteral("1000")). Labels have no number and no name.
// The numbers are those of the dialogs' layout (app/dialog_layout.h).
#pragma once

#include "app/dialog_layout.h"

// A control number of the layout as the text it is written with there.
#define LIRABELL_ID_NAME(id) LIRABELL_ID_NAME_TEXT(id)
#define LIRABELL_ID_NAME_TEXT(id) #id

namespace lirabell::ids {

// Main window (template 102).
inline constexpr const char* kConvert = LIRABELL_ID_NAME(IDC_CONVERT);    // "変換"
inline constexpr const char* kSettings = LIRABELL_ID_NAME(IDC_SETTINGS);  // "設定"
// "終了" in the main window, "OK" elsewhere.
inline constexpr const char* kOk = LIRABELL_ID_NAME(LAYOUT_ID_OK);

// Added to the main window beside the template's buttons (no number of the
// layout): the plan's roll, play / stop and the natural-singing switch.
inline constexpr const char* kRoll = "roll";
inline constexpr const char* kPlay = "play";
inline constexpr const char* kMainNatural = "natural";
inline constexpr const char* kAccompaniment = "accompaniment";
inline constexpr const char* kSongName = "song";
// A conversion's progress (a text and a bar) and its Cancel button.
inline constexpr const char* kWorkStatus = "work-status";
inline constexpr const char* kWorkProgress = "work-progress";
inline constexpr const char* kCancelWork = "cancel-work";

// Settings dialog (template 129).
inline constexpr const char* kFolderEdit = LIRABELL_ID_NAME(IDC_FOLDER);
inline constexpr const char* kBrowse = LIRABELL_ID_NAME(IDC_BROWSE);
inline constexpr const char* kVoiceList = LIRABELL_ID_NAME(IDC_VOICE);
// Each spin box is an edit with its up-down control: the spin box carries
// the up-down's number and its own line edit the edit's number.
inline constexpr const char* kReverbDelayEdit = LIRABELL_ID_NAME(IDC_REVERB_DELAY_EDIT);
inline constexpr const char* kReverbDelay = LIRABELL_ID_NAME(IDC_REVERB_DELAY);
inline constexpr const char* kReverbLevelEdit = LIRABELL_ID_NAME(IDC_REVERB_LEVEL_EDIT);
inline constexpr const char* kReverbLevel = LIRABELL_ID_NAME(IDC_REVERB_LEVEL);
inline constexpr const char* kReverbRepeatsEdit = LIRABELL_ID_NAME(IDC_REVERB_REPEATS_EDIT);
inline constexpr const char* kReverbRepeats = LIRABELL_ID_NAME(IDC_REVERB_REPEATS);
// The voicebank import button beside the voice list.
inline constexpr const char* kImportVoice = LIRABELL_ID_NAME(IDC_IMPORT_VOICE);
// The natural-singing check box, kept in the options file (app/options_file.h).
inline constexpr const char* kNatural = LIRABELL_ID_NAME(IDC_NATURAL);
// The natural singer's controls below it: spin boxes named as above, the
// rate a spin box without buttons named as the edit, and two check boxes.
inline constexpr const char* kVibratoDepthEdit = LIRABELL_ID_NAME(IDC_VIBRATO_DEPTH_EDIT);
inline constexpr const char* kVibratoDepth = LIRABELL_ID_NAME(IDC_VIBRATO_DEPTH);
inline constexpr const char* kVibratoRate = LIRABELL_ID_NAME(IDC_VIBRATO_RATE_EDIT);
inline constexpr const char* kGlideEdit = LIRABELL_ID_NAME(IDC_GLIDE_EDIT);
inline constexpr const char* kGlide = LIRABELL_ID_NAME(IDC_GLIDE);
inline constexpr const char* kVibratoOnsetEdit = LIRABELL_ID_NAME(IDC_VIBRATO_ONSET_EDIT);
inline constexpr const char* kVibratoOnset = LIRABELL_ID_NAME(IDC_VIBRATO_ONSET);
inline constexpr const char* kOvershootEdit = LIRABELL_ID_NAME(IDC_OVERSHOOT_EDIT);
inline constexpr const char* kOvershoot = LIRABELL_ID_NAME(IDC_OVERSHOOT);
inline constexpr const char* kPreparationEdit = LIRABELL_ID_NAME(IDC_PREPARATION_EDIT);
inline constexpr const char* kPreparation = LIRABELL_ID_NAME(IDC_PREPARATION);
inline constexpr const char* kFluctuationEdit = LIRABELL_ID_NAME(IDC_FLUCTUATION_EDIT);
inline constexpr const char* kFluctuation = LIRABELL_ID_NAME(IDC_FLUCTUATION);
inline constexpr const char* kBreathEdit = LIRABELL_ID_NAME(IDC_BREATH_EDIT);
inline constexpr const char* kBreath = LIRABELL_ID_NAME(IDC_BREATH);
inline constexpr const char* kFollowBends = LIRABELL_ID_NAME(IDC_FOLLOW_BENDS);
inline constexpr const char* kFollowExpression = LIRABELL_ID_NAME(IDC_FOLLOW_EXPRESSION);

// The window menu's version item.
inline constexpr const char* kAboutCommand = LIRABELL_ID_NAME(IDM_ABOUTBOX);

}  // namespace lirabell::ids
