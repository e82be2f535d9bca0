#include "window_win32/lirabell_conv_dlg.h"

#include <string>

#include "app/settings.h"
#include "app/conversion_request.h"
#include "app/startup.h"
#include "window_win32/about_dlg.h"
#include "window_win32/config_dlg.h"
#include "window_win32/dialog_text.h"
#include "window_win32/pickers.h"
#include "window_win32/resource_ids.h"
#include "platform/files.h"

namespace lirabell {

// Shows that a conversion is running or no more: wait cursor, buttons
// disabled, and the window cannot be closed (the conversion's message boxes
// keep the dialog loop running meanwhile).
BusyScope CLirabellConvDlg::Busy() {
  return BusyScope(busy_, [this](bool busy) {
    for (int id : {IDC_CONVERT, IDC_SETTINGS, IDOK}) ::EnableWindow(::GetDlgItem(window_, id), !busy);
    if (busy) {
      cursorBeforeBusy_ = ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
      ::UpdateWindow(window_);
    } else {
      ::SetCursor(cursorBeforeBusy_);
    }
  });
}

CLirabellConvDlg::CLirabellConvDlg() : ModalDialog(IDD_LIRABELLCONV_DIALOG) {}

INT_PTR CLirabellConvDlg::OnMessage(UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      OnInitDialog();
      return TRUE;
    case WM_SYSCOMMAND:
      if ((wParam & 0xFFF0) == IDM_ABOUTBOX) {
        OnAbout();
        return TRUE;
      }
      return FALSE;
    case WM_PAINT:
      if (!::IsIconic(window_)) return FALSE;
      OnPaintMinimised();
      return TRUE;
    case WM_QUERYDRAGICON:  // the image of the minimised window while it is dragged
      return reinterpret_cast<INT_PTR>(icon_);
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDC_CONVERT:
          OnConvert();
          return TRUE;
        case IDC_SETTINGS:
          OnSettings();
          return TRUE;
        case IDOK:      // the exit button, Enter
        case IDCANCEL:  // the close box, Escape
          if (!busy_) ::EndDialog(window_, LOWORD(wParam));
          return TRUE;
        default:
          return FALSE;
      }
    case WM_DESTROY:
      state_.Shutdown();  // saves the settings, releases the lists
      return FALSE;
    default:
      return FALSE;
  }
}

void CLirabellConvDlg::OnInitDialog() {
  // 1. The version item below a separator in the system menu.
  const HINSTANCE instance = ::GetModuleHandleW(nullptr);
  const wchar_t* text = nullptr;
  const int length = ::LoadStringW(instance, IDS_ABOUTBOX, reinterpret_cast<LPWSTR>(&text), 0);
  if (HMENU menu = ::GetSystemMenu(window_, FALSE); menu != nullptr && length > 0) {
    const std::wstring item(text, static_cast<std::size_t>(length));
    ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    ::AppendMenuW(menu, MF_STRING, IDM_ABOUTBOX, item.c_str());
  }
  // 2. The program icon, large and small.
  icon_ = static_cast<HICON>(::LoadImageW(instance, MAKEINTRESOURCEW(IDR_MAINFRAME), IMAGE_ICON,
                                          ::GetSystemMetrics(SM_CXICON), ::GetSystemMetrics(SM_CYICON), LR_SHARED));
  smallIcon_ = static_cast<HICON>(::LoadImageW(instance, MAKEINTRESOURCEW(IDR_MAINFRAME), IMAGE_ICON,
                                               ::GetSystemMetrics(SM_CXSMICON), ::GetSystemMetrics(SM_CYSMICON),
                                               LR_SHARED));
  ::SendMessageW(window_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon_));
  ::SendMessageW(window_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon_));
  // 3. Settings, voice lists.
  RunStartup(state_);
}

void CLirabellConvDlg::OnPaintMinimised() {
  PAINTSTRUCT paint;
  const HDC dc = ::BeginPaint(window_, &paint);
  ::SendMessageW(window_, WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
  RECT client;
  ::GetClientRect(window_, &client);
  const int width = ::GetSystemMetrics(SM_CXICON);
  const int height = ::GetSystemMetrics(SM_CYICON);
  ::DrawIcon(dc, (client.right - client.left - width + 1) / 2, (client.bottom - client.top - height + 1) / 2, icon_);
  ::EndPaint(window_, &paint);
}

void CLirabellConvDlg::OnConvert() {
  if (busy_) return;
  std::string input;
  if (PromptOpenFile(window_, input, "XF midi files|*.mid|") == 0) return;
  std::string output;
  if (PromptSaveFile(window_, output) == 0) return;
  const BusyScope busy = Busy();
  ConversionAsk asked;
  asked.bandOffered = false;  // this window offers no band
  const auto options = ConversionOptionsOf(state_, asked, output);
  if (!options) return;
  ConvertSong(input, output, VoiceOf(state_), EchoOf(state_.config), *options);
}

void CLirabellConvDlg::OnSettings() {
  if (busy_) return;
  {
    CConfigDlg dialog(state_.config, state_.options, state_.voiceList.get());
    dialog.Run(window_);
  }
  // Whatever way the dialog was closed, the lists follow the record.
  LoadVoiceLists(JoinPath(state_.config.Folder(), "voice.csv"), state_);
}

void CLirabellConvDlg::OnAbout() {
  CAboutDlg dialog;
  dialog.Run(window_);
}

}  // namespace lirabell
