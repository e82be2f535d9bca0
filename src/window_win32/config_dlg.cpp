/*
 * Carries settings between the dialog's controls and the record and options it was opened with.
 * Opening fills the controls from both, and OK reads them back; the same tables drive the two
 * directions, so a control added to a table is both shown and stored. OK tests the folder text
 * before it stores anything, so a refusal leaves the record and options as they were. Browsing
 * writes the folder to the record at once, while an import refills the voice list and leaves the
 * record's voice index to OK.
 */
#include "window_win32/config_dlg.h"

#include <commctrl.h>

#include <algorithm>
#include <locale>
#include <sstream>

#include "app/external_path.h"
#include "app/settings_dialog_actions.h"
#include "window_win32/dialog_text.h"
#include "window_win32/pickers.h"
#include "window_win32/resource_ids.h"
#include "platform/cp932.h"
#include "platform/files.h"
#include "platform/limits.h"
#include "platform/messages.h"
#include "platform/wide_text_windows.h"

namespace lirabell {
namespace {

// The reverb controls: the up-down, its range and the record's value.
struct ReverbControl {
  int upDown;
  int maximum;
  // A pointer to a member, so one loop can load or store whichever field the row names.
  std::int32_t ConfigData::*value;
};
// In the order the positions are set and read.
constexpr ReverbControl kReverbControls[] = {
    {IDC_REVERB_REPEATS, 7, &ConfigData::reverbRepeats},
    {IDC_REVERB_LEVEL, 100, &ConfigData::reverbLevel},
    {IDC_REVERB_DELAY, 100, &ConfigData::reverbDelay},
};

// The natural singer's whole numbers: each up-down and the field it gives.
struct SingingSpin {
  int upDown;
  int SingingFields::*field;
};
// The vibrato rate has no row here: it may have a fraction, so it is read from its edit as text.
// The upper bounds come from FieldMaximum.
constexpr SingingSpin kSingingSpins[] = {
    {IDC_VIBRATO_DEPTH, &SingingFields::vibratoCents},     {IDC_VIBRATO_ONSET, &SingingFields::vibratoOnsetMs},
    {IDC_GLIDE, &SingingFields::glideMs},                  {IDC_OVERSHOOT, &SingingFields::overshootPercent},
    {IDC_PREPARATION, &SingingFields::preparationCents},   {IDC_FLUCTUATION, &SingingFields::fluctuationCents},
    {IDC_BREATH, &SingingFields::breathPercent},
};

// The natural singer's controls, greyed out while the natural-singing box is
// clear.
constexpr int kSingingControls[] = {
    IDC_VIBRATO_DEPTH_EDIT, IDC_VIBRATO_DEPTH, IDC_VIBRATO_RATE_EDIT, IDC_VIBRATO_ONSET_EDIT, IDC_VIBRATO_ONSET,
    IDC_GLIDE_EDIT,         IDC_GLIDE,         IDC_OVERSHOOT_EDIT,    IDC_OVERSHOOT,          IDC_PREPARATION_EDIT,
    IDC_PREPARATION,        IDC_FLUCTUATION_EDIT, IDC_FLUCTUATION,    IDC_BREATH_EDIT,        IDC_BREATH,
    IDC_FOLLOW_BENDS,       IDC_FOLLOW_EXPRESSION,
};

}  // namespace

// Only references and a bare pointer are kept, so the record, the options and the voice list must
// outlive the dialog.
CConfigDlg::CConfigDlg(ConfigData& config, ExtraOptions& options, const CListFile* voiceList)
    : ModalDialog(IDD_CONFIG), config_(config), options_(options), voiceList_(voiceList) {}

INT_PTR CConfigDlg::OnMessage(UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      OnInitDialog();
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK:
          OnOK();
          return TRUE;
        case IDCANCEL:  // the close box and Escape: without OK
          ::EndDialog(window_, IDCANCEL);
          return TRUE;
        case IDC_BROWSE:
          if (HIWORD(wParam) == BN_CLICKED) OnBrowse();
          return TRUE;
        case IDC_IMPORT_VOICE:
          if (HIWORD(wParam) == BN_CLICKED) OnImportVoice();
          return TRUE;
        case IDC_NATURAL:
          if (HIWORD(wParam) == BN_CLICKED) GreyOutSinging();
          return TRUE;
        default:
          return FALSE;
      }
    default:
      return FALSE;
  }
}

void CConfigDlg::OnInitDialog() {
  SetDialogItemCp932(window_, IDC_FOLDER, config_.Folder());
  FillVoices(voiceList_, config_.voiceIndex);
  // The up-down controls hold 16-bit positions; each shows the record's
  // value brought into its range.
  for (const ReverbControl& control : kReverbControls) {
    const HWND upDown = ::GetDlgItem(window_, control.upDown);
    ::SendMessageW(upDown, UDM_SETRANGE32, 0, control.maximum);
    // The value is cut to 16 bits before it is clamped, and the order matters: a stored 40000
    // becomes -25536 and then shows as 0, not as the maximum. A stored 9 for the repeats shows as
    // 7.
    const int position = std::clamp<int>(static_cast<std::int16_t>(config_.*control.value), 0, control.maximum);
    ::SendMessageW(upDown, UDM_SETPOS32, 0, position);
  }
  ::CheckDlgButton(window_, IDC_NATURAL, options_.natural ? BST_CHECKED : BST_UNCHECKED);
  const SingingFields singing = SingingFieldsOf(options_.singing);
  for (const SingingSpin& spin : kSingingSpins) {
    const int maximum = FieldMaximum(spin.field);
    ::SendDlgItemMessageW(window_, spin.upDown, UDM_SETRANGE32, 0, maximum);
    ::SendDlgItemMessageW(window_, spin.upDown, UDM_SETPOS32, 0, std::clamp(singing.*spin.field, 0, maximum));
  }
  // The classic locale keeps the decimal point a dot, whatever the global locale is.
  std::ostringstream rate;
  rate.imbue(std::locale::classic());
  rate << singing.vibratoHz;
  ::SetDlgItemTextW(window_, IDC_VIBRATO_RATE_EDIT, WideText(rate.str()).c_str());
  ::CheckDlgButton(window_, IDC_FOLLOW_BENDS, singing.followBends ? BST_CHECKED : BST_UNCHECKED);
  ::CheckDlgButton(window_, IDC_FOLLOW_EXPRESSION, singing.followExpression ? BST_CHECKED : BST_UNCHECKED);
  // Runs after the natural-singing box has been set, since it takes its answer from that box.
  GreyOutSinging();
}

// Disabling a control leaves its contents alone, so OK still reads and stores the singer's values
// while the box is clear.
void CConfigDlg::GreyOutSinging() {
  const bool natural = ::IsDlgButtonChecked(window_, IDC_NATURAL) == BST_CHECKED;
  for (int id : kSingingControls) ::EnableWindow(::GetDlgItem(window_, id), natural);
}

// Empties the box first, so a refill after an import does not list voices twice. OK stores the
// selected item's index as the voice index, so the items have to stay in row order. With three
// items, an index of 3 or -1 selects nothing.
void CConfigDlg::FillVoices(const CListFile* voiceList, int selected) {
  const HWND box = ::GetDlgItem(window_, IDC_VOICE);
  ::SendMessageW(box, CB_RESETCONTENT, 0, 0);
  if (voiceList) {
    for (int row = 0; row < voiceList->rowCount; ++row) {
      const std::wstring name = WideForDisplay(voiceList->Cell(row, 0));
      ::SendMessageW(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
    }
  }
  // An index that names no item leaves the list without a selection.
  const LRESULT count = ::SendMessageW(box, CB_GETCOUNT, 0, 0);
  ::SendMessageW(box, CB_SETCURSEL, selected >= 0 && selected < count ? selected : -1, 0);
}

std::optional<std::string> CConfigDlg::FolderField() {
  auto folder = Cp932FromWide(DialogItemText(window_, IDC_FOLDER));
  if (!folder) {
    // The focus is moved with WM_NEXTDLGCTL rather than SetFocus, so that the dialog manager also
    // keeps its default button in step.
    ShowMessage(Sjis(msg::kFolderNotShiftJis));
    ::SendMessageW(window_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(::GetDlgItem(window_, IDC_FOLDER)), TRUE);
  }
  return folder;
}

std::int32_t CConfigDlg::Position(int upDownId) const {
  // The position is read back from the edit, so text typed but not yet
  // confirmed counts; a text that is no number in range leaves the last
  // position.
  BOOL failed = FALSE;
  const LRESULT position = ::SendDlgItemMessageW(window_, upDownId, UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(&failed));
  int minimum = 0, maximum = 0;
  ::SendDlgItemMessageW(window_, upDownId, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&minimum),
                        reinterpret_cast<LPARAM>(&maximum));
  // The range is asked of the control itself, so the reverb and singing up-downs can share this
  // method without a table lookup.
  return std::clamp<std::int32_t>(static_cast<std::int32_t>(position), minimum, maximum);
}

void CConfigDlg::OnOK() {
  // Comes before any store: returning here keeps the dialog open with nothing changed.
  const auto folder = FolderField();
  if (!folder) return;
  // The limit is one less than the path buffer's size, which leaves room for a terminating null.
  config_.SetFolder(CutCp932(*folder, kPathBufferSize - 1));
  // Without a selection CB_GETCURSEL gives -1. That is stored as it is, and FillVoices shows it as
  // no selection the next time.
  config_.voiceIndex = static_cast<std::int32_t>(::SendDlgItemMessageW(window_, IDC_VOICE, CB_GETCURSEL, 0, 0));
  for (const ReverbControl& control : kReverbControls) config_.*control.value = Position(control.upDown);
  // A rate that is no number keeps the old one.
  SingerSettings typed = options_.singing;
  // The text is read into a copy of the current settings, and only the rate is taken from that
  // copy below.
  ReadSingingValue("vibrato-rate", Utf8FromDialog(DialogItemText(window_, IDC_VIBRATO_RATE_EDIT)), typed);
  SingingFields singing;
  for (const SingingSpin& spin : kSingingSpins) singing.*spin.field = Position(spin.upDown);
  singing.vibratoHz = typed.vibratoHz;
  singing.followBends = ::IsDlgButtonChecked(window_, IDC_FOLLOW_BENDS) == BST_CHECKED;
  singing.followExpression = ::IsDlgButtonChecked(window_, IDC_FOLLOW_EXPRESSION) == BST_CHECKED;
  StoreNaturalSettings(options_, ::IsDlgButtonChecked(window_, IDC_NATURAL) == BST_CHECKED,
                       SingingFromFields(options_.singing, singing));
  ::EndDialog(window_, IDOK);
}

// Starts from the record's folder, not from the text in the field. The field is then set from the
// record again, so text typed there but not yet accepted with OK is replaced.
void CConfigDlg::OnBrowse() {
  std::string folder = config_.Folder();
  BrowseForFolder(window_, DefaultVoiceLibraryFolder(), folder);
  config_.SetFolder(folder);
  SetDialogItemCp932(window_, IDC_FOLDER, config_.Folder());
}

// Works on the library named in the folder field, even if OK has not stored it yet. Each early
// return, from a refused folder text to a failed import, leaves the voice list as it was.
void CConfigDlg::OnImportVoice() {
  const auto library = FolderField();
  if (!library) return;
  auto chosen = ShowFolderBrowser(window_, "取り込む音源のフォルダー", *library);
  if (!chosen || chosen->empty()) return;
  auto bank = AcceptExternalPath(*chosen);
  if (!bank) return;
  const voiceimport::ImportReport report = ImportVoiceAndReport(*bank, *library);
  if (!report.imported) return;
  // The reloaded list lives only until this method ends, and voiceList_ still points to the list
  // given at construction. If none could be loaded, FillVoices takes the null and leaves the box
  // empty.
  auto voices = CListFile::Load(JoinPath(*library, "voice.csv"), 2);
  FillVoices(voices.get(), report.voiceIndex);
}

}  // namespace lirabell
