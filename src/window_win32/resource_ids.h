// Numbers of the Windows window's resources, shared by the resource script
// (lirabell_conv.rc) and the dialog code. Plain #defines, so that the
// resource compiler reads them too. The control numbers and the version
// command are the dialogs' layout, in app/dialog_layout.h.
#pragma once

#include "app/dialog_layout.h"

// Templates, icon and strings.
#define IDD_ABOUTBOX 100           // the version dialog
#define IDS_ABOUTBOX 101           // the system menu's version item
#define IDD_LIRABELLCONV_DIALOG 102  // the main window
#define IDR_MAINFRAME 128          // the program icon
#define IDD_CONFIG 129             // the settings dialog

// Labels have no number.
#ifndef IDC_STATIC
#define IDC_STATIC LAYOUT_ID_STATIC
#endif
