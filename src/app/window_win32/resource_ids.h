// Numbers of the Windows window's resources and controls, shared by the
// resource script (lirabell_conv.rc) and the dialog code. Plain #defines, so
// that the resource compiler reads them too.
#pragma once

// Templates, icon and strings.
#define IDD_ABOUTBOX 100           // the version dialog
#define IDS_ABOUTBOX 101           // the system menu's version item
#define IDD_LIRABELLCONV_DIALOG 102  // the main window
#define IDR_MAINFRAME 128          // the program icon
#define IDD_CONFIG 129             // the settings dialog

// The system menu's version command (its low four bits are the system's).
#define IDM_ABOUTBOX 0x0010

// Controls. Labels have none.
#ifndef IDC_STATIC
#define IDC_STATIC (-1)
#endif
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
