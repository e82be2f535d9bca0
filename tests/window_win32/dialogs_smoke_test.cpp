// The Windows window's dialogs made from their templates (under Wine in
// scripts/test-windows, with a display): captions, controls and their
// numbers and texts, the template sizes in dialog units, the template fonts,
// and a few commands. The captions, texts, fonts and boxes expected are those
// of the layout table the templates are made from (app/dialog_layout.h).
// Each dialog runs modally as in the program; a thread timer drives it from
// inside its dialog loop and closes it.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <locale>
#include <sstream>
#include <string>
#include <vector>

#include "app/app_fixture.h"
#include "app/dialog_layout.h"
#include "app/options_file.h"
#include "app/settings.h"
#include "app/settings_dialog_actions.h"
#include "window_win32/about_dlg.h"
#include "window_win32/config_dlg.h"
#include "window_win32/dialog_text.h"
#include "window_win32/lirabell_conv_dlg.h"
#include "window_win32/resource_ids.h"
#include "list/list_file.h"
#include "platform/messages.h"
#include "support/test_support.h"

namespace lirabell::test {
namespace {

// Runs one step on each dialog that comes up: a step gets the enabled
// (topmost modal) dialog of this thread when it is not the one the previous
// step had, checks it and ends it, or opens the next one. A dialog that no
// step takes within about 20 s is ended, and the test fails.
class DialogDriver {
 public:
  using Step = std::function<void(HWND dialog)>;

  // A timer with no window belongs to the calling thread, so whichever message loop runs there, a
  // modal dialog's included, calls OnTimer. The driver must therefore be made on the dialog's
  // thread and before Run, which blocks until the dialog ends. With a null window the id passed in
  // is ignored, and the returned id is the one to give KillTimer.
  explicit DialogDriver(std::vector<Step> steps) : steps_(std::move(steps)) {
    // A timer callback gets no user pointer, so OnTimer finds its driver through this static. It
    // holds one driver, so two must not be alive at once. It is set before the timer starts.
    current_ = this;
    timer_ = ::SetTimer(nullptr, 0, 50, &OnTimer);
  }
  // KillTimer does not remove a WM_TIMER already in the queue. Clearing current_ makes such a late
  // tick return at once instead of using a destroyed driver.
  ~DialogDriver() {
    ::KillTimer(nullptr, timer_);
    current_ = nullptr;
  }
  // A copy would share the timer id, and its destructor would stop the timer and clear current_
  // for the original.
  DialogDriver(const DialogDriver&) = delete;
  DialogDriver& operator=(const DialogDriver&) = delete;

  // Counts the steps started. The tests compare it with the number they passed in, so a dialog
  // that did not come up makes the test fail.
  std::size_t StepsRun() const { return next_; }

 private:
  // #32770 is the window class of system dialogs. A modal dialog disables its owner, so the
  // enabled test leaves out the main window while another dialog is open over it. Enumeration goes
  // on after a match, so the last match is the one kept.
  static BOOL CALLBACK CollectDialog(HWND window, LPARAM found) {
    wchar_t className[16] = {};
    ::GetClassNameW(window, className, 16);
    if (std::wstring(className) == L"#32770" && ::IsWindowVisible(window) && ::IsWindowEnabled(window))
      *reinterpret_cast<HWND*>(found) = window;
    return TRUE;
  }

  // Runs every 50 ms from inside the dialog's own loop. A step has to return for that loop to go
  // on, which is why steps post their closing command rather than wait for its effect.
  static void CALLBACK OnTimer(HWND, UINT, UINT_PTR, DWORD) {
    DialogDriver* self = current_;
    if (self == nullptr) return;
    HWND dialog = nullptr;
    ::EnumThreadWindows(::GetCurrentThreadId(), &CollectDialog, reinterpret_cast<LPARAM>(&dialog));
    if (dialog == nullptr) return;
    // The comparison with last_ stops a step from running on the dialog that has just been
    // handled, which may stay up for some ticks. Two steps in a row thus cannot share a window,
    // but main, about, main works, because the dialog in between has replaced last_.
    if (self->next_ < self->steps_.size() && dialog != self->last_) {
      // The bookkeeping, next_++ included, is complete before the step is called, so a tick
      // dispatched from within the step finds this dialog already taken.
      self->last_ = dialog;
      self->ticks_ = 0;
      self->steps_[self->next_++](dialog);
    } else if (++self->ticks_ > 400) {
      // Reached on the 401st tick without a new step: 400 x 50 ms = 20 s. This also covers a
      // dialog whose step ran but did not close it. ticks_ is reset only when a step runs, so any
      // further dialogs left without one are ended on the following ticks. IDABORT differs from
      // the IDOK and IDCANCEL the tests expect from Run.
      ADD_FAILURE() << "a dialog was left open: " << Utf8FromDialog(WindowText(dialog));
      ::EndDialog(dialog, IDABORT);
    }
  }

  static inline DialogDriver* current_ = nullptr;
  std::vector<Step> steps_;
  std::size_t next_ = 0;
  HWND last_ = nullptr;
  // Ticks since the last step was taken, not since the present dialog appeared.
  int ticks_ = 0;
  UINT_PTR timer_ = 0;
};

// Template units (x, y, width, height) in pixels of this dialog, each mapped
// on its own as the dialog manager places a control.
RECT Pixels(HWND dialog, int x, int y, int width, int height) {
  // MapDialogRect scales left and right by the horizontal base unit / 4, and top and bottom by the
  // vertical one / 8, so a width stored in `right` is scaled as a width. Rounding makes this
  // differ from mapping edges: at a base unit of 6, x = 1 and width = 1 each give 1.5, rounded to
  // 2, whereas the edges 1 and 2 map to 2 and 3, a width of 1.
  RECT rect{x, y, width, height};
  ::MapDialogRect(dialog, &rect);
  return rect;
}

// A control's position and size in the dialog's client area (x, y, width,
// height in pixels).
RECT ControlBox(HWND dialog, int id) {
  // GetWindowRect answers in screen coordinates; MapWindowPoints from a null window moves both
  // corners into the client area. The RECT returned holds width and height in `right` and
  // `bottom`, the same convention as Pixels, so the two can be compared directly. The control must
  // exist, which ExpectControls checks first.
  RECT rect{};
  const HWND control = ::GetDlgItem(dialog, id);
  ::GetWindowRect(control, &rect);
  ::MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
  return {rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
}

// Both rectangles carry width and height in `right` and `bottom`, not edges. The checks do not
// stop at the first difference, so a misplaced control reports all its wrong values.
void ExpectBox(const RECT& actual, const RECT& expected, const char* what) {
  EXPECT_EQ(actual.left, expected.left) << what;
  EXPECT_EQ(actual.top, expected.top) << what;
  EXPECT_EQ(actual.right, expected.right) << what << " (width)";
  EXPECT_EQ(actual.bottom, expected.bottom) << what << " (height)";
}

// Lower-cased because window class names ignore case and the system's are registered in mixed case
// ("Button", "ComboBox"). The expected names in the tests must therefore be written in lower case.
std::string ClassOf(HWND window) {
  wchar_t name[64] = {};
  ::GetClassNameW(window, name, 64);
  std::string text = Utf8FromDialog(name);
  // tolower is undefined for negative values other than EOF, which a plain char can hold for UTF-8
  // bytes.
  for (char& c : text) c = static_cast<char>(::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The caption, the client area of the template's size in dialog units, and
// the dialog units of the template's font: a quarter of its average letter
// width and an eighth of its height.
void ExpectFrame(HWND dialog, const layout::Dialog& frame) {
  const char* caption = frame.caption;
  const int width = frame.width, height = frame.height;
  EXPECT_EQ(Utf8FromDialog(WindowText(dialog)), caption);
  RECT client{};
  ::GetClientRect(dialog, &client);
  // A client rectangle starts at 0,0, so its right and bottom are already the size to compare with
  // the mapped width and height.
  const RECT size = Pixels(dialog, 0, 0, width, height);
  EXPECT_EQ(client.right, size.right) << caption << ": client width of " << width << " units";
  EXPECT_EQ(client.bottom, size.bottom) << caption << ": client height of " << height << " units";

  const auto font = reinterpret_cast<HFONT>(::SendMessageW(dialog, WM_GETFONT, 0, 0));
  // The measurements below need the font. A failed assert returns from this function only; the
  // caller's remaining checks still run.
  ASSERT_NE(font, nullptr) << caption;
  LOGFONTW logFont{};
  ::GetObjectW(font, sizeof(logFont), &logFont);
  EXPECT_EQ(Utf8FromDialog(logFont.lfFaceName), frame.fontFace) << caption;
  const HDC dc = ::GetDC(dialog);
  // A negative lfHeight gives the character height without internal leading, which is how point
  // sizes are meant. For example, 9 points at 96 dpi is 9 x 96 / 72 = 12, so -12 is expected.
  EXPECT_EQ(logFont.lfHeight, -::MulDiv(frame.fontPoints, ::GetDeviceCaps(dc, LOGPIXELSY), 72)) << caption;
  // The text has to be measured with the dialog's font in the device context; the previous object
  // is put back before the context is released.
  const HGDIOBJ previous = ::SelectObject(dc, font);
  TEXTMETRICW metrics{};
  ::GetTextMetricsW(dc, &metrics);
  const std::wstring letters = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  SIZE extent{};
  ::GetTextExtentPoint32W(dc, letters.c_str(), static_cast<int>(letters.size()), &extent);
  ::SelectObject(dc, previous);
  ::ReleaseDC(dialog, dc);
  // 4 horizontal and 8 vertical units are exactly one base unit each way, so this reads back the
  // base units the dialog manager uses.
  const RECT base = Pixels(dialog, 4, 8, 0, 0);
  // The average over the 52 letters, rounded to the nearest pixel in integer arithmetic: a text
  // 338 pixels wide gives 338 / 26 = 13, then (13 + 1) / 2 = 7, for an average of 6.5.
  EXPECT_EQ(base.left, (extent.cx / 26 + 1) / 2) << caption << ": horizontal base unit";
  EXPECT_EQ(base.top, metrics.tmHeight) << caption << ": vertical base unit";
}

// The tests mix the layout table's control numbers with the Win32 constants, so a difference
// between them stops the build here.
static_assert(LAYOUT_ID_OK == IDOK && LAYOUT_ID_STATIC == IDC_STATIC);

// Holds bare pointers, so a text built at run time must outlive the check.
struct ControlCase {
  int id;
  const char* text;  // UTF-8; nullptr: not checked
  const char* className;
  RECT units;  // x, y, width, height; all 0: not checked
};

// A control of the layout table with its fixed text, placed by its box.
ControlCase Placed(const layout::Control& control, const char* className) {
  // The box goes into the RECT as x, y, width, height, in the order Pixels takes them, not as
  // edges.
  const layout::Box& b = control.box;
  return {control.id, control.text, className, {b.x, b.y, b.width, b.height}};
}

// A missing control ends the whole list, since the other checks need its window; a wrong class,
// text or box is reported and the list goes on.
void ExpectControls(HWND dialog, const std::vector<ControlCase>& controls) {
  for (const ControlCase& c : controls) {
    SCOPED_TRACE("control " + std::to_string(c.id));
    const HWND control = ::GetDlgItem(dialog, c.id);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(ClassOf(control), c.className);
    if (c.text) {
      EXPECT_EQ(Utf8FromDialog(WindowText(control)), c.text);
    }
    // A width of 0 marks a case without a box, which is what `{}` in the lists below produces.
    if (c.units.right > 0) {
      ExpectBox(ControlBox(dialog, c.id), Pixels(dialog, c.units.left, c.units.top, c.units.right, c.units.bottom),
                c.text ? c.text : "control");
    }
  }
}

// With no default button DM_GETDEFID returns 0, so the high word is checked as well as the id in
// the low word.
void ExpectDefaultButton(HWND dialog, int id) {
  const LRESULT defaultId = ::SendMessageW(dialog, DM_GETDEFID, 0, 0);
  EXPECT_EQ(HIWORD(defaultId), DC_HASDEFID);
  EXPECT_EQ(LOWORD(defaultId), id);
}

// A number as the dialog writes a rate ("5.5").
std::string Decimal(double value) {
  std::ostringstream text;
  // The classic locale keeps the decimal point a point whatever the global locale is. Default
  // stream formatting drops trailing zeros: 5.5 gives "5.5" and 6.0 gives "6".
  text.imbue(std::locale::classic());
  text << value;
  return text.str();
}

// Posted, not sent: the step returns to the timer callback before the dialog acts on the click. A
// sent IDC_SETTINGS would keep the step waiting inside the new dialog's modal loop until that
// dialog closed.
void Press(HWND dialog, int id) { ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }

class Win32DialogTest : public ::testing::Test {
 protected:
  // Registers the common control classes, the up-down among them, before any template that uses
  // them is made into a dialog.
  static void SetUpTestSuite() {
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_WIN95_CLASSES};
    ::InitCommonControlsEx(&controls);
  }
  RecordingSink sink;
  // Declared after `sink`, so it is destroyed first and does not outlast the sink it points to.
  ScopedMessageSink installed{&sink};
};

// Shared by the test that runs this dialog alone and the one that opens it from the main window.
// It leaves the dialog open; the calling step closes it.
void CheckAboutDialog(HWND dialog) {
  ExpectFrame(dialog, layout::kAbout);
  ExpectControls(dialog, {Placed(layout::kAboutOk, "button")});
  ExpectDefaultButton(dialog, IDOK);
  // The labels have no number: the icon and the two lines among the children.
  std::vector<HWND> children;
  ::EnumChildWindows(
      dialog,
      [](HWND child, LPARAM list) {
        reinterpret_cast<std::vector<HWND>*>(list)->push_back(child);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&children));
  bool icon = false, version = false;
  for (HWND child : children) {
    if (::GetDlgCtrlID(child) != IDC_STATIC) continue;
    // STM_GETICON returns 0 for a text label, so this tells the icon from the lines that share its
    // control number.
    if (::SendMessageW(child, STM_GETICON, 0, 0) != 0) {
      icon = true;
      RECT box{};
      ::GetWindowRect(child, &box);
      ::MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&box), 2);
      // Only the position is compared, so no size is mapped.
      const RECT at = Pixels(dialog, layout::kAboutIcon.box.x, layout::kAboutIcon.box.y, 0, 0);
      EXPECT_EQ(box.left, at.left) << "icon";
      EXPECT_EQ(box.top, at.top) << "icon";
    }
    if (Utf8FromDialog(WindowText(child)) == layout::kVersion.text) version = true;
  }
  EXPECT_TRUE(icon) << "the program icon";
  EXPECT_TRUE(version) << "the version line";
}

TEST_F(Win32DialogTest, VersionDialogIsMadeFromItsTemplate) {
  CAboutDlg about;
  DialogDriver driver({[](HWND dialog) {
    CheckAboutDialog(dialog);
    Press(dialog, IDOK);
  }});
  EXPECT_EQ(about.Run(nullptr), IDOK);
  EXPECT_EQ(driver.StepsRun(), 1u);
}

TEST_F(Win32DialogTest, SettingsDialogShowsTheRecordAndOkWritesItBack) {
  TempDir dir;
  WriteText(dir.File("voice.csv"), J("ボイスA,a\r\nボイスB,b\r\n"));
  auto voices = CListFile::Load(J(dir.File("voice.csv")), 2);
  ASSERT_EQ(voices->rowCount, 2);

  ConfigData config;
  config.SetFolder(J("C:\\音源\\LIRABELL"));
  config.voiceIndex = 1;
  config.reverbDelay = 30;
  config.reverbLevel = 250;  // beyond the range: shown as 100
  config.reverbRepeats = 3;

  ExtraOptions options;
  const SingingFields shown = SingingFieldsOf(options.singing);
  // Expected texts come from the default options by way of SingingFieldsOf, so changed defaults
  // need no edit here. They are named strings because the control list keeps their c_str()
  // pointers.
  const std::string depth = std::to_string(shown.vibratoCents), rate = Decimal(shown.vibratoHz),
                    onset = std::to_string(shown.vibratoOnsetMs), glide = std::to_string(shown.glideMs),
                    overshoot = std::to_string(shown.overshootPercent),
                    preparation = std::to_string(shown.preparationCents),
                    fluctuation = std::to_string(shown.fluctuationCents),
                    breath = std::to_string(shown.breathPercent);
  CConfigDlg settings(config, options, voices.get());
  // Capturing by reference is sound because the step runs inside settings.Run below, while these
  // locals are alive.
  DialogDriver driver({[&](HWND dialog) {
    ExpectFrame(dialog, layout::kConfig);
    // Placed supplies the table's text, but this edit shows the record's folder, so the text is
    // replaced and the box kept.
    ControlCase folder = Placed(layout::kFolder, "edit");
    folder.text = "C:\\音源\\LIRABELL";
    ExpectControls(dialog, {
                               folder,
                               Placed(layout::kBrowse, "button"),
                               {IDC_VOICE, nullptr, "combobox", {}},
                               Placed(layout::kImportVoice, "button"),
                               {IDC_REVERB_DELAY_EDIT, "30", "edit", {}},
                               {IDC_REVERB_DELAY, nullptr, "msctls_updown32", {}},
                               {IDC_REVERB_LEVEL_EDIT, "100", "edit", {}},
                               {IDC_REVERB_LEVEL, nullptr, "msctls_updown32", {}},
                               {IDC_REVERB_REPEATS_EDIT, "3", "edit", {}},
                               {IDC_REVERB_REPEATS, nullptr, "msctls_updown32", {}},
                               Placed(layout::kNatural, "button"),
                               {IDC_VIBRATO_DEPTH_EDIT, depth.c_str(), "edit", {}},
                               {IDC_VIBRATO_DEPTH, nullptr, "msctls_updown32", {}},
                               {IDC_VIBRATO_RATE_EDIT, rate.c_str(), "edit", {}},
                               {IDC_VIBRATO_ONSET_EDIT, onset.c_str(), "edit", {}},
                               {IDC_VIBRATO_ONSET, nullptr, "msctls_updown32", {}},
                               {IDC_GLIDE_EDIT, glide.c_str(), "edit", {}},
                               {IDC_GLIDE, nullptr, "msctls_updown32", {}},
                               {IDC_OVERSHOOT_EDIT, overshoot.c_str(), "edit", {}},
                               {IDC_OVERSHOOT, nullptr, "msctls_updown32", {}},
                               {IDC_PREPARATION_EDIT, preparation.c_str(), "edit", {}},
                               {IDC_PREPARATION, nullptr, "msctls_updown32", {}},
                               {IDC_FLUCTUATION_EDIT, fluctuation.c_str(), "edit", {}},
                               {IDC_FLUCTUATION, nullptr, "msctls_updown32", {}},
                               {IDC_BREATH_EDIT, breath.c_str(), "edit", {}},
                               {IDC_BREATH, nullptr, "msctls_updown32", {}},
                               Placed(layout::kFollowBends, "button"),
                               Placed(layout::kFollowExpression, "button"),
                               Placed(layout::kConfigOk, "button"),
                           });
    // The singer's controls follow the natural-singing box.
    const auto expectSingingEnabled = [dialog](bool enabled) {
      // Relies on the singer's control numbers being consecutive from the depth edit to the breath
      // up-down. A number in between without a control would count as disabled and fail the
      // enabled check; a control numbered outside the range would not be covered.
      for (int id = IDC_VIBRATO_DEPTH_EDIT; id <= IDC_BREATH; ++id)
        EXPECT_EQ(::IsWindowEnabled(::GetDlgItem(dialog, id)) != FALSE, enabled) << id;
    };
    expectSingingEnabled(false);
    EXPECT_EQ(::IsDlgButtonChecked(dialog, IDC_FOLLOW_BENDS), BST_CHECKED);
    ::CheckDlgButton(dialog, IDC_NATURAL, BST_CHECKED);
    ::SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_NATURAL, BN_CLICKED), 0);
    // CheckDlgButton sets the mark without notifying the dialog, hence the separate BN_CLICKED. It
    // is sent rather than posted, so the dialog has handled it before this check.
    expectSingingEnabled(true);
    ::CheckDlgButton(dialog, IDC_NATURAL, BST_UNCHECKED);  // left as it was: the options file is not written
    ::SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_NATURAL, BN_CLICKED), 0);
    expectSingingEnabled(false);
    ExpectDefaultButton(dialog, IDOK);
    // The voices in row order, the record's one chosen.
    EXPECT_EQ(::SendDlgItemMessageW(dialog, IDC_VOICE, CB_GETCOUNT, 0, 0), 2);
    EXPECT_EQ(::SendDlgItemMessageW(dialog, IDC_VOICE, CB_GETCURSEL, 0, 0), 1);
    wchar_t item[32] = {};
    ::SendDlgItemMessageW(dialog, IDC_VOICE, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(item));
    // Only the first column of the row "ボイスA,a" is shown.
    EXPECT_EQ(Utf8FromDialog(item), "ボイスA");
    // Each up-down is bound to the edit before it, with its range.
    const struct {
      // The vibrato rate is left out: it takes decimals such as 6.5 and its edit has no up-down in
      // the list above.
      int upDown, edit, maximum;
    } spins[] = {{IDC_REVERB_DELAY, IDC_REVERB_DELAY_EDIT, 100},
                 {IDC_REVERB_LEVEL, IDC_REVERB_LEVEL_EDIT, 100},
                 {IDC_REVERB_REPEATS, IDC_REVERB_REPEATS_EDIT, 7},
                 {IDC_VIBRATO_DEPTH, IDC_VIBRATO_DEPTH_EDIT, 200},
                 {IDC_VIBRATO_ONSET, IDC_VIBRATO_ONSET_EDIT, 1000},
                 {IDC_GLIDE, IDC_GLIDE_EDIT, 300},
                 {IDC_OVERSHOOT, IDC_OVERSHOOT_EDIT, 50},
                 {IDC_PREPARATION, IDC_PREPARATION_EDIT, 100},
                 {IDC_FLUCTUATION, IDC_FLUCTUATION_EDIT, 100},
                 {IDC_BREATH, IDC_BREATH_EDIT, 200}};
    for (const auto& spin : spins) {
      EXPECT_EQ(reinterpret_cast<HWND>(::SendDlgItemMessageW(dialog, spin.upDown, UDM_GETBUDDY, 0, 0)),
                ::GetDlgItem(dialog, spin.edit))
          << spin.upDown;
      // Starting at -1 means an unanswered message cannot pass as a minimum of 0.
      int minimum = -1, maximum = -1;
      ::SendDlgItemMessageW(dialog, spin.upDown, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&minimum),
                            reinterpret_cast<LPARAM>(&maximum));
      EXPECT_EQ(minimum, 0) << spin.upDown;
      EXPECT_EQ(maximum, spin.maximum) << spin.upDown;
    }
    // Typed but not confirmed: counts on OK.
    ::SetDlgItemTextW(dialog, IDC_REVERB_DELAY_EDIT, L"42");
    ::SendDlgItemMessageW(dialog, IDC_VOICE, CB_SETCURSEL, 0, 0);
    Press(dialog, IDOK);
  }});
  EXPECT_EQ(settings.Run(nullptr), IDOK);
  EXPECT_EQ(driver.StepsRun(), 1u);
  EXPECT_EQ(config.Folder(), J("C:\\音源\\LIRABELL"));
  EXPECT_EQ(config.voiceIndex, 0);
  EXPECT_EQ(config.reverbDelay, 42);
  // The record held 250; OK writes back the 100 that was shown, although this field was not
  // touched.
  EXPECT_EQ(config.reverbLevel, 100);
  EXPECT_EQ(config.reverbRepeats, 3);
}

TEST_F(Win32DialogTest, SettingsDialogKeepsTheSingersSettingsTypedAndShowsThemAgain) {
  TempDir dir;
  SettingsHome home(dir);  // OK writes the options file
  ConfigData config;
  config.SetFolder("C:\\voices");
  ExtraOptions options;
  // Each edit and what is typed into it.
  const struct {
    int edit;
    const wchar_t* typed;
  } typed[] = {{IDC_VIBRATO_DEPTH_EDIT, L"0"},  {IDC_VIBRATO_RATE_EDIT, L"6.5"}, {IDC_VIBRATO_ONSET_EDIT, L"250"},
               {IDC_GLIDE_EDIT, L"65"},          {IDC_OVERSHOOT_EDIT, L"0"},      {IDC_PREPARATION_EDIT, L"35"},
               {IDC_FLUCTUATION_EDIT, L"5"}};
  {
    // The inner block destroys the first dialog and its driver before the second driver is made,
    // as both use the one static current_.
    CConfigDlg settings(config, options, nullptr);
    DialogDriver driver({[&](HWND dialog) {
      ::CheckDlgButton(dialog, IDC_NATURAL, BST_CHECKED);
      ::SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_NATURAL, BN_CLICKED), 0);
      for (const auto& t : typed) ::SetDlgItemTextW(dialog, t.edit, t.typed);
      ::CheckDlgButton(dialog, IDC_FOLLOW_BENDS, BST_UNCHECKED);
      Press(dialog, IDOK);
    }});
    EXPECT_EQ(settings.Run(nullptr), IDOK);
    EXPECT_EQ(driver.StepsRun(), 1u);
  }
  EXPECT_TRUE(options.natural);
  const singer::SingerSettings& kept = options.singing;
  EXPECT_EQ(kept.vibratoCents, 0);
  EXPECT_EQ(kept.vibratoHz, 6.5);
  EXPECT_EQ(kept.vibratoOnsetMs, 250);
  EXPECT_EQ(kept.glideMs, 65);
  EXPECT_EQ(kept.overshootPercent, 0);
  EXPECT_EQ(kept.preparationCents, 35);
  EXPECT_EQ(kept.fluctuationCents, 5);
  EXPECT_FALSE(kept.followBends);
  // Not touched in the dialog, so it must keep its default while the box beside it changes.
  EXPECT_TRUE(kept.followExpression);
  // Compares what OK wrote to the file with the options in memory, both passed through
  // ShownSingingSettings.
  EXPECT_EQ(ShownSingingSettings(ReadOptionsFile(OptionsFilePath()).singing), ShownSingingSettings(kept));
  // Shown again as kept, enabled with the switch.
  CConfigDlg again(config, options, nullptr);
  DialogDriver driver({[&](HWND dialog) {
    for (const auto& t : typed) {
      // The texts must come back exactly as typed, including "0", which has to be kept as a value
      // and not replaced by a default.
      EXPECT_EQ(WindowText(::GetDlgItem(dialog, t.edit)), t.typed) << t.edit;
      EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(dialog, t.edit))) << t.edit;
    }
    EXPECT_EQ(::IsDlgButtonChecked(dialog, IDC_FOLLOW_BENDS), BST_UNCHECKED);
    Press(dialog, IDCANCEL);
  }});
  EXPECT_EQ(again.Run(nullptr), IDCANCEL);
  EXPECT_EQ(driver.StepsRun(), 1u);
}

TEST_F(Win32DialogTest, SettingsDialogClosedWithoutOkKeepsTheRecord) {
  ConfigData config;
  config.SetFolder("C:\\voices");
  config.reverbDelay = 5;
  ExtraOptions options;
  CConfigDlg settings(config, options, nullptr);
  DialogDriver driver({[](HWND dialog) {
    // With no voice list (the null passed above) the box is empty and has no selection, and the
    // dialog still has to run.
    EXPECT_EQ(::SendDlgItemMessageW(dialog, IDC_VOICE, CB_GETCOUNT, 0, 0), 0);
    EXPECT_EQ(::SendDlgItemMessageW(dialog, IDC_VOICE, CB_GETCURSEL, 0, 0), CB_ERR);
    ::SetDlgItemTextW(dialog, IDC_FOLDER, L"C:\\other");
    ::SetDlgItemTextW(dialog, IDC_REVERB_DELAY_EDIT, L"9");
    Press(dialog, IDCANCEL);  // Escape, the close box
  }});
  EXPECT_EQ(settings.Run(nullptr), IDCANCEL);
  EXPECT_EQ(driver.StepsRun(), 1u);
  EXPECT_EQ(config.Folder(), "C:\\voices");
  EXPECT_EQ(config.reverbDelay, 5);
}

TEST_F(Win32DialogTest, MainWindowHasItsButtonsSystemMenuItemAndOpensTheOtherDialogs) {
  CLirabellConvDlg window;
  // Five steps for three dialogs: main, about, main, settings, main. Each return to the main
  // window is a step of its own, because the dialog closed in between was the last one handled.
  DialogDriver driver({
      [](HWND dialog) {
        ExpectFrame(dialog, layout::kMain);
        ExpectControls(dialog, {
                                   Placed(layout::kConvert, "button"),
                                   Placed(layout::kSettings, "button"),
                                   Placed(layout::kExit, "button"),
                               });
        ExpectDefaultButton(dialog, IDOK);
        const LONG_PTR style = ::GetWindowLongPtrW(dialog, GWL_STYLE);
        EXPECT_TRUE(style & WS_CAPTION);
        EXPECT_TRUE(style & WS_SYSMENU);
        EXPECT_FALSE(style & WS_MINIMIZEBOX);
        EXPECT_FALSE(style & WS_MAXIMIZEBOX);
        EXPECT_NE(::SendMessageW(dialog, WM_GETICON, ICON_BIG, 0), 0);
        EXPECT_NE(::SendMessageW(dialog, WM_GETICON, ICON_SMALL, 0), 0);
        // The version item below a separator, last in the system menu.
        const HMENU menu = ::GetSystemMenu(dialog, FALSE);
        const int count = ::GetMenuItemCount(menu);
        // Guards the positions count - 1 and count - 2 used below. Failing here leaves the step
        // before the version command is posted, so the driver's time limit ends the window.
        ASSERT_GE(count, 2);
        EXPECT_EQ(::GetMenuItemID(menu, count - 1), static_cast<UINT>(IDM_ABOUTBOX));
        wchar_t text[64] = {};
        ::GetMenuStringW(menu, count - 1, text, 64, MF_BYPOSITION);
        EXPECT_EQ(Utf8FromDialog(text), layout::kAboutItemText);
        MENUITEMINFOW separator{};
        separator.cbSize = sizeof(separator);
        separator.fMask = MIIM_FTYPE;
        ::GetMenuItemInfoW(menu, count - 2, TRUE, &separator);
        EXPECT_TRUE(separator.fType & MFT_SEPARATOR);
        ::PostMessageW(dialog, WM_SYSCOMMAND, IDM_ABOUTBOX, 0);
      },
      [](HWND dialog) {
        CheckAboutDialog(dialog);
        Press(dialog, IDOK);
      },
      [](HWND dialog) {
        // The same window as in the first step, enabled again now that the version dialog is gone.
        EXPECT_EQ(Utf8FromDialog(WindowText(dialog)), layout::kMain.caption);
        Press(dialog, IDC_SETTINGS);
      },
      [](HWND dialog) {
        EXPECT_EQ(Utf8FromDialog(WindowText(dialog)), layout::kConfig.caption);
        Press(dialog, IDCANCEL);
      },
      [](HWND dialog) {
        EXPECT_EQ(Utf8FromDialog(WindowText(dialog)), layout::kMain.caption);
        Press(dialog, IDCANCEL);  // the close box and Escape end the program
      },
  });
  EXPECT_EQ(window.Run(nullptr), IDCANCEL);
  EXPECT_EQ(driver.StepsRun(), 5u);
  EXPECT_FALSE(window.IsBusy());
}

}  // namespace
}  // namespace lirabell::test
