/*
 * Opens the settings dialog as a user does, from the main window's settings button, and checks
 * what it shows, what OK writes and what closing without OK leaves alone. All but the last test go
 * through RunSettings, which replaces the dialog's modal run with a callback that works the
 * controls and ends with OK or Escape. The outcome is then read from the window's State(), from
 * the options file, or from the settings file once the window is destroyed. Controls are looked up
 * by object name, which is a number in quotes.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include "app/settings_dialog_actions.h"
#include "window/config_dlg.h"
#include "window/lirabell_conv_dlg.h"
#include "support/test_support.h"
#include "window_fixture.h"

namespace lirabell::test {
namespace {

// Looks a control up by type and object name. EXPECT is used because ASSERT cannot return from a
// function with a result; a miss is recorded as a failure and null is still returned, so a caller
// that uses the pointer at once will crash on a wrong id.
template <typename T>
T* Control(QWidget& dialog, const char* id) {
  T* control = dialog.findChild<T*>(QString::fromLatin1(id));
  EXPECT_NE(control, nullptr) << id;
  return control;
}

class ConfigDlgTest : public WindowTest {
 protected:
  // The library and the settings file must exist before the window is made, since its constructor
  // reads them. The numbers are voice 1, delay 20, level 30 and 4 repeats, which the tests below
  // compare against.
  void SetUp() override {
    MakeLibrary(library.path());
    WriteStartSettings(library.path(), 1, 20, 30, 4);
    window = std::make_unique<CLirabellConvDlg>(picker);
    window->SetConverter([](AppState&, const std::string&, const std::string&, WorkProgress&) {});
  }
  // Opens the settings dialog from the main window; `act` plays the user.
  void RunSettings(const std::function<void(CConfigDlg&)>& act) {
    // The runner holds `act` by reference, so it is good only for the click below; each call of
    // RunSettings installs its own. The value it returns stands for the result of the modal run,
    // which is how the window learns of OK or Escape.
    window->SetDialogRunner([&](QDialog& dialog) {
      auto* config = qobject_cast<CConfigDlg*>(&dialog);
      EXPECT_NE(config, nullptr);
      if (config) act(*config);
      return dialog.result();
    });
    window->findChild<QPushButton*>(QStringLiteral("1001"))->click();
  }
  static void PressOk(CConfigDlg& dialog) { Control<QPushButton>(dialog, "1")->click(); }
  static void PressEscape(CConfigDlg& dialog) { QTest::keyClick(&dialog, Qt::Key_Escape); }

  std::unique_ptr<CLirabellConvDlg> window;
};

TEST_F(ConfigDlgTest, ShowsTheRecordAndTheVoices) {
  RunSettings([&](CConfigDlg& dialog) {
    EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("設定"));
    EXPECT_EQ(Control<QLineEdit>(dialog, "1002")->text(), QString::fromStdString(library.path()));
    EXPECT_EQ(Control<QPushButton>(dialog, "1003")->text(), QStringLiteral("..."));
    auto* voices = Control<QComboBox>(dialog, "1005");
    // ASSERT here leaves only the callback, not the test, but it keeps itemText from being read on
    // a list of the wrong size.
    ASSERT_EQ(voices->count(), 2);
    EXPECT_EQ(voices->itemText(0), QString::fromUtf8("アルト"));
    EXPECT_EQ(voices->itemText(1), QString::fromUtf8("バス"));
    EXPECT_EQ(voices->currentIndex(), 1);
    auto* delay = Control<QSpinBox>(dialog, "1007");
    auto* level = Control<QSpinBox>(dialog, "1009");
    auto* repeats = Control<QSpinBox>(dialog, "1011");
    EXPECT_EQ(delay->value(), 20);
    EXPECT_EQ(level->value(), 30);
    EXPECT_EQ(repeats->value(), 4);
    EXPECT_EQ(delay->maximum(), 100);
    EXPECT_EQ(level->maximum(), 100);
    EXPECT_EQ(repeats->maximum(), 7);
    EXPECT_EQ(delay->minimum(), 0);
    // An edit with an id of its own sits inside its spin box: 1006 in 1007, 1008 in 1009 and 1010
    // in 1011. Typing goes to the edit, setValue to the box.
    EXPECT_EQ(Control<QLineEdit>(dialog, "1006")->parentWidget(), delay);
    EXPECT_EQ(Control<QLineEdit>(dialog, "1010")->text(), QStringLiteral("4"));
    EXPECT_TRUE(Control<QPushButton>(dialog, "1")->isDefault());
    PressEscape(dialog);
  });
}

TEST_F(ConfigDlgTest, OkWritesTheRecord) {
  // A second complete library inside the first one's temporary folder, so that the new path leads
  // to lists that can be loaded.
  std::string other = library.File("other");
  MakeLibrary(other);
  RunSettings([&](CConfigDlg& dialog) {
    Control<QLineEdit>(dialog, "1002")->setText(QString::fromStdString(other));
    Control<QComboBox>(dialog, "1005")->setCurrentIndex(0);
    Control<QSpinBox>(dialog, "1007")->setValue(100);
    Control<QSpinBox>(dialog, "1009")->setValue(0);
    Control<QSpinBox>(dialog, "1011")->setValue(7);
    PressOk(dialog);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
  });
  // A reference into the window's state, valid only until the window is destroyed further down.
  const ConfigData& config = window->State().config;
  EXPECT_EQ(config.Folder(), other);
  EXPECT_EQ(config.voiceIndex, 0);
  EXPECT_EQ(config.reverbDelay, 100);
  EXPECT_EQ(config.reverbLevel, 0);
  EXPECT_EQ(config.reverbRepeats, 7);
  // The lists now come from the new folder.
  EXPECT_EQ(window->State().voiceFolder, other + "\\alto");
  // Destroying the window is what writes the settings file, so this has to come before the file is
  // read back.
  window.reset();
  ConfigData saved;
  ASSERT_TRUE(ReadSettings(SettingsFile(), saved, kConfigRecordSize));
  EXPECT_EQ(saved.Folder(), other);
  EXPECT_EQ(saved.reverbRepeats, 7);
}

TEST_F(ConfigDlgTest, NaturalSingingIsKeptInTheOptionsFile) {
  const std::string options = configHome.File("LirabellConv/lirabell_conv_options.ini");
  // The record as SetUp wrote it, kept for the comparison at the end: the natural-singing switch
  // must not find its way into it.
  const auto record = ReadBytes(SettingsFile());
  RunSettings([&](CConfigDlg& dialog) {
    auto* natural = Control<QCheckBox>(dialog, "1013");
    EXPECT_EQ(natural->text(), QString::fromUtf8("自然な歌い方"));
    EXPECT_FALSE(natural->isChecked());
    natural->setChecked(true);
    PressOk(dialog);
  });
  const auto bytes = ReadBytes(options);
  // The switch is the only line, because the singing values were left at their defaults.
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "natural=on\n");
  EXPECT_TRUE(window->State().options.natural);  // the window's next conversion sings naturally
  RunSettings([&](CConfigDlg& dialog) {
    EXPECT_TRUE(Control<QCheckBox>(dialog, "1013")->isChecked());
    Control<QCheckBox>(dialog, "1013")->setChecked(false);
    // The box was unchecked just before, so a dialog that wrote on each change, and not on OK,
    // would fail the checks below.
    PressEscape(dialog);  // closing without OK keeps the file
  });
  const auto kept = ReadBytes(options);
  EXPECT_EQ(std::string(kept.begin(), kept.end()), "natural=on\n");
  EXPECT_TRUE(window->State().options.natural);
  // The window writes the record as it goes, so the comparison has to wait for that.
  window.reset();
  // The record itself is written as before, byte for byte.
  EXPECT_EQ(ReadBytes(SettingsFile()), record);
}

// The natural singer's whole numbers: each spin box (named as its up-down),
// its edit, its largest value and the field it shows.
struct SingingSpin {
  const char* id;
  const char* edit;
  int maximum;
  // A pointer to member, so one loop can compare each box with its own field:
  // `defaults.*spin.field` reads vibratoCents for box 1015 and glideMs for box 1018.
  int SingingFields::*field;
};
// The table holds only the whole numbers. The rate (1016) is a QDoubleSpinBox and 1019 and 1020
// are check boxes, so the test below handles those three by hand.
const std::vector<SingingSpin> kSingingSpins = {
    {"1015", "1014", 200, &SingingFields::vibratoCents},     {"1022", "1021", 1000, &SingingFields::vibratoOnsetMs},
    {"1018", "1017", 300, &SingingFields::glideMs},          {"1024", "1023", 50, &SingingFields::overshootPercent},
    {"1026", "1025", 100, &SingingFields::preparationCents}, {"1028", "1027", 100, &SingingFields::fluctuationCents},
    {"1030", "1029", 200, &SingingFields::breathPercent},
};

// Types `text` into the edit `id` in place of what it holds.
void Retype(QWidget& dialog, const char* id, const char* text) {
  auto* edit = Control<QLineEdit>(dialog, id);
  edit->selectAll();
  // The keys replace the selected text. No Enter follows and the focus is not moved on purpose, so
  // the value is typed but not confirmed when OK is pressed.
  QTest::keyClicks(edit, text);
}

TEST_F(ConfigDlgTest, TheNaturalSingersSettingsFollowTheSwitchAndAreKeptInTheOptionsFile) {
  const std::string options = configHome.File("LirabellConv/lirabell_conv_options.ini");
  // Taken from default-constructed settings and not written out as numbers, so the test still
  // holds when a default changes.
  const SingingFields defaults = SingingFieldsOf(singer::SingerSettings{});
  // Each control that follows the switch: seven spin boxes with their seven edits, the rate, and
  // the two check boxes, 17 in all. A control added to the group has to be added here too, or its
  // greying goes unchecked.
  const char* singing[] = {"1014", "1015", "1016", "1017", "1018", "1019", "1020", "1021",
                           "1022", "1023", "1024", "1025", "1026", "1027", "1028", "1029", "1030"};
  RunSettings([&](CConfigDlg& dialog) {
    // The defaults, greyed out while natural singing is off.
    for (const SingingSpin& spin : kSingingSpins) {
      SCOPED_TRACE(spin.id);
      auto* box = Control<QSpinBox>(dialog, spin.id);
      EXPECT_EQ(box->value(), defaults.*spin.field);
      EXPECT_EQ(box->minimum(), 0);
      EXPECT_EQ(box->maximum(), spin.maximum);
      EXPECT_EQ(Control<QLineEdit>(dialog, spin.edit)->parentWidget(), box);
    }
    // A QDoubleSpinBox rounds its value to its decimals, so the default is compared within 0.05,
    // half a step of one decimal.
    EXPECT_NEAR(Control<QDoubleSpinBox>(dialog, "1016")->value(), defaults.vibratoHz, 0.05);
    EXPECT_EQ(Control<QDoubleSpinBox>(dialog, "1016")->maximum(), 12);
    EXPECT_TRUE(Control<QCheckBox>(dialog, "1019")->isChecked());
    EXPECT_EQ(Control<QCheckBox>(dialog, "1020")->text(), QString::fromUtf8("強弱に従う"));
    for (const char* id : singing) EXPECT_FALSE(Control<QWidget>(dialog, id)->isEnabled()) << id;
    // The controls must be enabled from here on, since a disabled edit takes no typed keys.
    Control<QCheckBox>(dialog, "1013")->setChecked(true);
    for (const char* id : singing) EXPECT_TRUE(Control<QWidget>(dialog, id)->isEnabled()) << id;
    // Typed, not confirmed: counts on OK.
    Retype(dialog, "1014", "0");
    Retype(dialog, "1021", "250");
    Retype(dialog, "1017", "65");
    Retype(dialog, "1027", "5");
    // These two go through the box and not the edit, so both ways of changing a value are covered
    // before the one OK.
    Control<QSpinBox>(dialog, "1024")->setValue(0);
    Control<QSpinBox>(dialog, "1026")->setValue(35);
    Control<QCheckBox>(dialog, "1019")->setChecked(false);
    PressOk(dialog);
  });
  const auto bytes = ReadBytes(options);
  // A line is expected for each changed value only. The rate, the breath and the following of
  // expression were not touched and have none, and 0 is written out like other values because it
  // differs from the default.
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()),
            "natural=on\nvibrato-depth=0\nvibrato-onset=250\nglide=65\novershoot=0\npreparation=35\n"
            "fluctuation=5\nfollow-bends=off\n");
  const singer::SingerSettings& kept = window->State().options.singing;  // the next conversion's
  EXPECT_EQ(kept.vibratoCents, 0);
  EXPECT_EQ(kept.vibratoOnsetMs, 250);
  EXPECT_EQ(kept.glideMs, 65);
  EXPECT_EQ(kept.overshootPercent, 0);
  EXPECT_EQ(kept.preparationCents, 35);
  EXPECT_EQ(kept.fluctuationCents, 5);
  EXPECT_FALSE(kept.followBends);
  EXPECT_TRUE(kept.followExpression);
  // Shown again as kept; closing without OK changes nothing.
  const SingingFields shown = SingingFieldsOf(kept);
  RunSettings([&](CConfigDlg& dialog) {
    for (const SingingSpin& spin : kSingingSpins)
      EXPECT_EQ(Control<QSpinBox>(dialog, spin.id)->value(), shown.*spin.field) << spin.id;
    EXPECT_FALSE(Control<QCheckBox>(dialog, "1019")->isChecked());
    // Glide and fluctuation are moved away from 65 and 5, and Escape must drop both.
    Control<QSpinBox>(dialog, "1018")->setValue(200);
    Control<QSpinBox>(dialog, "1028")->setValue(50);
    PressEscape(dialog);
  });
  EXPECT_EQ(window->State().options.singing.glideMs, 65);
  EXPECT_EQ(window->State().options.singing.fluctuationCents, 5);
  const auto after = ReadBytes(options);
  EXPECT_EQ(after, bytes);
}

TEST_F(ConfigDlgTest, TabGoesThroughTheSingersGroupRowByRow) {
  RunSettings([&](CConfigDlg& dialog) {
    // Switched on first, because the walk below skips disabled widgets and would otherwise pass
    // over the whole group.
    Control<QCheckBox>(dialog, "1013")->setChecked(true);
    // What Tab stops at after the natural-singing box, as Qt walks the
    // focus chain, up to OK: each spin box itself (named as its up-down,
    // the rate as its edit).
    QStringList order;
    // The focus chain is a ring, so the walk also ends when it comes round to the dialog itself or
    // has 20 names. The expected order has 11, so the limit matters only when the order is wrong.
    for (QWidget* at = Control<QWidget>(dialog, "1013")->nextInFocusChain(); at != &dialog && order.size() < 20;
         at = at->nextInFocusChain()) {
      // Tab passes over widgets that do not take Tab focus, disabled ones, and those that hand
      // their focus to another, as a spin box's inner edit does to the box.
      if (!(at->focusPolicy() & Qt::TabFocus) || !at->isEnabled() || at->focusProxy()) continue;
      order << at->objectName();
      if (order.back() == QStringLiteral("1")) break;
    }
    EXPECT_EQ(order.join(u' ').toStdString(), "1015 1016 1022 1018 1024 1026 1028 1030 1019 1020 1");
    PressEscape(dialog);
  });
}

TEST_F(ConfigDlgTest, ValuesTypedButNotConfirmedCountOnOk) {
  RunSettings([&](CConfigDlg& dialog) {
    // 1008 is the edit inside the level box. SetUp gave it 30, so 75 can only come from the typed
    // keys.
    auto* edit = Control<QLineEdit>(dialog, "1008");
    edit->selectAll();
    QTest::keyClicks(edit, "75");
    PressOk(dialog);
  });
  EXPECT_EQ(window->State().config.reverbLevel, 75);
}

TEST_F(ConfigDlgTest, ClosingWithoutOkKeepsValuesButReloadsTheLists) {
  // A third voice appears on disk while the dialog is open.
  WriteText(library.File("voice.csv"), J("アルト,alto\r\nバス,bass\r\nテノール,alto\r\n"));
  RunSettings([&](CConfigDlg& dialog) {
    Control<QLineEdit>(dialog, "1002")->setText(QStringLiteral("/typed/but/not/taken"));
    Control<QComboBox>(dialog, "1005")->setCurrentIndex(0);
    Control<QSpinBox>(dialog, "1007")->setValue(99);
    Control<QSpinBox>(dialog, "1011")->setValue(1);
    PressEscape(dialog);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
  });
  const AppState& state = window->State();
  EXPECT_EQ(state.config.Folder(), library.path());
  // Still 1, although row 0 was chosen in the dialog: the choice is dropped with the other values
  // and only the lists are renewed.
  EXPECT_EQ(state.config.voiceIndex, 1);
  EXPECT_EQ(state.config.reverbDelay, 20);
  EXPECT_EQ(state.config.reverbLevel, 30);
  EXPECT_EQ(state.config.reverbRepeats, 4);
  // ASSERT, because the next line follows the pointer.
  ASSERT_NE(state.voiceList, nullptr);
  EXPECT_EQ(state.voiceList->rowCount, 3);
  EXPECT_NE(state.sampleList, nullptr);
}

TEST_F(ConfigDlgTest, BrowsedFolderStaysAfterClosingWithoutOk) {
  std::string other = library.File("browsed");
  MakeLibrary(other);
  picker.folderAnswer = other;
  RunSettings([&](CConfigDlg& dialog) {
    Control<QPushButton>(dialog, "1003")->click();
    EXPECT_EQ(Control<QLineEdit>(dialog, "1002")->text(), QString::fromStdString(other));
    // Checked while the dialog is still open: a browsed folder goes into the record without
    // waiting for OK, unlike a typed one, which ClosingWithoutOkKeepsValuesButReloadsTheLists
    // shows being dropped.
    EXPECT_EQ(window->State().config.Folder(), other);  // written at once
    PressEscape(dialog);
  });
  EXPECT_EQ(picker.folderCalls, 1);
  // Browsing starts in the default library folder, not in the folder the record names.
  EXPECT_EQ(picker.folderInitial, *NativePath(DefaultVoiceLibraryFolder()));
  EXPECT_EQ(window->State().config.Folder(), other);
  // The voice number stays 1, which in the new library is bass again, so the reload has followed
  // the browsed folder even though the dialog was closed with Escape.
  EXPECT_EQ(window->State().voiceFolder, other + "\\bass");
}

TEST_F(ConfigDlgTest, CancelledBrowseChangesNothing) {
  RunSettings([&](CConfigDlg& dialog) {
    // No folder answer was given to the picker, which counts as a cancelled choice.
    Control<QPushButton>(dialog, "1003")->click();
    EXPECT_EQ(Control<QLineEdit>(dialog, "1002")->text(), QString::fromStdString(library.path()));
    PressEscape(dialog);
  });
  EXPECT_EQ(window->State().config.Folder(), library.path());
}

TEST_F(ConfigDlgTest, OutOfRangeValuesAreShownWithinTheRanges) {
  // Set straight into the state after the window has loaded, so that the dialog is the first to
  // meet these values.
  window->State().config.reverbRepeats = 9;
  window->State().config.reverbDelay = 65536 + 50;  // a 16-bit position: 50
  window->State().config.voiceIndex = 5;            // names no voice
  RunSettings([&](CConfigDlg& dialog) {
    // The two values are brought into range in different ways. 9 repeats are cut to the maximum of
    // 7, while 65586 keeps only its low 16 bits, 50, and is not cut to 100.
    EXPECT_EQ(Control<QSpinBox>(dialog, "1011")->value(), 7);
    EXPECT_EQ(Control<QSpinBox>(dialog, "1007")->value(), 50);
    EXPECT_EQ(Control<QComboBox>(dialog, "1005")->currentIndex(), -1);
    PressOk(dialog);
  });
  // No voice selected: -1, which the reload turns into the first voice.
  EXPECT_EQ(window->State().config.reverbRepeats, 7);
  EXPECT_EQ(window->State().config.voiceIndex, 0);
}

TEST_F(ConfigDlgTest, MissingFolderIsReportedByTheListReaderAndTheWindowStaysUsable) {
  // Messages from the window's start would otherwise count as reports of the missing folder.
  sink.entries.clear();
  RunSettings([&](CConfigDlg& dialog) {
    Control<QLineEdit>(dialog, "1002")->setText(QString::fromStdString(library.File("missing")));
    PressOk(dialog);
  });
  ASSERT_FALSE(sink.entries.empty());
  // rfind with position 0 looks at the start only, so this asks whether the message begins with
  // the code and a space.
  EXPECT_EQ(sink.Texts()[0].rfind("GNLL1E000001 ", 0), 0u) << sink.Utf8Texts()[0];
  // The list object is there but has no rows. This differs from a start with a missing library,
  // where MissingVoiceListAtStartIsReportedAndTheWindowStaysUsable expects a null list.
  EXPECT_EQ(window->State().voiceList->rowCount, 0);
  EXPECT_EQ(window->State().sampleList, nullptr);
  // Settings again, back to the library: the voices return.
  RunSettings([&](CConfigDlg& dialog) {
    Control<QLineEdit>(dialog, "1002")->setText(QString::fromStdString(library.path()));
    PressOk(dialog);
  });
  EXPECT_EQ(window->State().voiceList->rowCount, 2);
  EXPECT_NE(window->State().sampleList, nullptr);
}

TEST_F(ConfigDlgTest, FolderWithoutCodePage932FormKeepsTheDialogOpen) {
  sink.entries.clear();
  RunSettings([&](CConfigDlg& dialog) {
    // The last four bytes are one UTF-8 character beyond U+FFFF, and code page 932 has none of
    // those. The path therefore cannot be turned into the form the record holds.
    Control<QLineEdit>(dialog, "1002")->setText(QString::fromUtf8("/tmp/\xF0\x9F\x8E\xB5"));
    PressOk(dialog);
    EXPECT_EQ(sink.entries.size(), 1u);
    // OK reports the path and does not accept, so the same open dialog can be corrected and
    // confirmed with a second OK.
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    Control<QLineEdit>(dialog, "1002")->setText(QString::fromStdString(library.path()));
    PressOk(dialog);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
  });
  EXPECT_EQ(window->State().config.Folder(), library.path());
}

TEST_F(ConfigDlgTest, WithoutAVoiceListTheDropDownIsEmpty) {
  ConfigData config;
  config.SetFolder("/x");
  ExtraOptions options;
  // Built directly, because a null voice list has to be passed in. The dialog writes into the
  // local record, which is read after OK.
  CConfigDlg dialog(config, options, nullptr, picker);
  EXPECT_EQ(Control<QComboBox>(dialog, "1005")->count(), 0);
  PressOk(dialog);
  // With no row to select, the index is -1. It stays so here, since the step that turns -1 into 0
  // belongs to the window's reload and no window takes part.
  EXPECT_EQ(config.voiceIndex, -1);
  EXPECT_EQ(config.Folder(), "/x");
}

}  // namespace
}  // namespace lirabell::test
