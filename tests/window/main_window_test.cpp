/*
 * Checks the main window: its buttons, keys and menu, the convert command, its start from and
 * return to the settings file, and the messages shown meanwhile. File choices come from the
 * fixture's picker, and MakeWindow replaces the conversion with one that only records its paths;
 * the last test runs the real one. A conversion has its own thread, but the click that starts it
 * returns only when it has ended, so results can be read straight after. Tests that open a real
 * modal dialog first queue a zero timer, which fires inside the dialog's event loop.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <thread>

#include "window/about_dlg.h"
#include "window/lirabell_conv_dlg.h"
#include "window/message_box_sink.h"
#include "support/test_support.h"
#include "window_fixture.h"

namespace lirabell::test {
namespace {

// The open modal dialog of that type; falls back to any shown one, so that
// a test never waits on a dialog it could not find.
template <typename T>
T* ModalOfType() {
  // The cast gives null both when no modal dialog is open and when it is of another type. Callers
  // have to check the result, since null is also what comes back when the fallback finds nothing.
  if (auto* found = qobject_cast<T*>(QApplication::activeModalWidget())) return found;
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (auto* found = qobject_cast<T*>(widget); found && found->isVisible()) return found;
  return nullptr;
}

// The two paths as the converter receives them, in code page 932 and not in UTF-8.
struct Conversion {
  std::string in, out;
};

class MainWindowTest : public WindowTest {
 protected:
  // A window whose conversions are recorded instead of run.
  std::unique_ptr<CLirabellConvDlg> MakeWindow() {
    auto window = std::make_unique<CLirabellConvDlg>(picker);
    // Runs on the conversion's thread and adds to the fixture's list without a lock. That works
    // because tests read the list only after click() has returned. The captured fixture outlives
    // the window, which is local to each test.
    window->SetConverter([this](AppState&, const std::string& in, const std::string& out, WorkProgress&) {
      conversions.push_back({in, out});
    });
    return window;
  }
  static QPushButton* Button(QWidget& window, const char* id) {
    return window.findChild<QPushButton*>(QString::fromLatin1(id));
  }
  std::vector<Conversion> conversions;
};

TEST_F(MainWindowTest, HasCaptionAndThreeButtonsWithExitAsDefault) {
  auto window = MakeWindow();
  EXPECT_EQ(window->windowTitle(), QString::fromUtf8("リラベル歌声変換ツール"));
  ASSERT_NE(Button(*window, "1000"), nullptr);
  ASSERT_NE(Button(*window, "1001"), nullptr);
  ASSERT_NE(Button(*window, "1"), nullptr);
  EXPECT_EQ(Button(*window, "1000")->text(), QString::fromUtf8("変換"));
  EXPECT_EQ(Button(*window, "1001")->text(), QString::fromUtf8("設定"));
  EXPECT_EQ(Button(*window, "1")->text(), QString::fromUtf8("終了"));
  EXPECT_TRUE(Button(*window, "1")->isDefault());
  // A cleared flag means that the window offers no such button.
  EXPECT_FALSE(window->windowFlags() & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(window->windowFlags() & Qt::WindowMaximizeButtonHint);
  // Top to bottom as laid out: convert, settings, exit.
  EXPECT_LT(Button(*window, "1000")->y(), Button(*window, "1001")->y());
  EXPECT_LT(Button(*window, "1001")->y(), Button(*window, "1")->y());
}

TEST_F(MainWindowTest, ExitButtonEnterAndEscapeEndTheWindow) {
  // Three ways out, each with a fresh window because the one before has been closed. Key 0 stands
  // for a click on the exit button.
  for (int key : {0, int(Qt::Key_Return), int(Qt::Key_Escape)}) {
    auto window = MakeWindow();
    window->show();
    ASSERT_TRUE(window->isVisible());
    if (key == 0) {
      Button(*window, "1")->click();
    } else {
      Button(*window, "1000")->setFocus();  // Enter still means exit
      QTest::keyClick(window.get(), Qt::Key(key));
    }
    // If Enter had pressed the focused convert button, the cancelled open dialog would have left
    // the window visible, so a hidden window shows that exit was taken.
    EXPECT_FALSE(window->isVisible()) << key;
    EXPECT_TRUE(conversions.empty());
  }
}

TEST_F(MainWindowTest, CancelledOpenDialogShowsNoSaveDialog) {
  auto window = MakeWindow();
  // The picker has no answer set, which counts as a cancelled dialog, so the command ends after
  // the first question.
  Button(*window, "1000")->click();
  EXPECT_EQ(picker.openCalls, 1);
  EXPECT_EQ(picker.saveCalls, 0);
  EXPECT_TRUE(conversions.empty());
}

TEST_F(MainWindowTest, CancelledSaveDialogConvertsNothing) {
  auto window = MakeWindow();
  // The file need not exist: the command only passes the path on, and the recording converter
  // never opens it.
  picker.openAnswer = "/tmp/song.mid";
  Button(*window, "1000")->click();
  EXPECT_EQ(picker.saveCalls, 1);
  EXPECT_TRUE(conversions.empty());
}

TEST_F(MainWindowTest, ConvertsTheChosenFilesAsCodePage932Paths) {
  auto window = MakeWindow();
  picker.openAnswer = "/tmp/曲.mid";
  picker.saveAnswer = "/tmp/歌声.wav";
  Button(*window, "1000")->click();
  ASSERT_EQ(conversions.size(), 1u);
  // The picker answers in UTF-8, and J gives the code page 932 bytes that the converter is
  // expected to get.
  EXPECT_EQ(conversions[0].in, J("/tmp/曲.mid"));
  EXPECT_EQ(conversions[0].out, J("/tmp/歌声.wav"));
  EXPECT_EQ(picker.openFilter, QStringLiteral("XF midi files (*.mid)"));
  EXPECT_EQ(picker.saveFilter, QStringLiteral("wav files (*.wav)"));
}

TEST_F(MainWindowTest, RefusedPathEndsTheCommandWithAMessage) {
  auto window = MakeWindow();
  // Drops what the window's start reported, so that the count below is of this command's messages
  // alone.
  sink.entries.clear();
  picker.openAnswer = "/tmp/\xF0\x9F\x8E\xB5.mid";
  Button(*window, "1000")->click();
  // The input path is refused before the output is asked for, so the user is not asked for a file
  // name in vain.
  EXPECT_EQ(picker.saveCalls, 0);
  EXPECT_TRUE(conversions.empty());
  EXPECT_EQ(sink.entries.size(), 1u);
}

TEST_F(MainWindowTest, WindowIsBusyWhileConverting) {
  auto window = MakeWindow();
  picker.openAnswer = "/tmp/a.mid";
  picker.saveAnswer = "/tmp/a.wav";
  bool sawBusy = false;
  int questions = 0;
  // A close request while busy asks; "no" lets the conversion go on.
  window->SetDialogRunner([&](QDialog&) {
    ++questions;
    return static_cast<int>(QMessageBox::No);
  });
  // The conversion, on its own thread, waits until the window (which keeps
  // answering) has been looked at.
  std::atomic<bool> lookedAt{false};
  window->SetConverter([&](AppState&, const std::string&, const std::string&, WorkProgress&) {
    // Called from the conversion's thread with the window as its context, so Qt queues the lambda
    // to the window's thread, where widgets may be touched. The converter has to wait for it: if
    // the conversion ended first, the window would no longer be busy when looked at.
    QMetaObject::invokeMethod(window.get(), [&] {
      sawBusy = window->IsBusy() && !Button(*window, "1000")->isEnabled() && !Button(*window, "1001")->isEnabled() &&
                !Button(*window, "1")->isEnabled() && QApplication::overrideCursor() &&
                QApplication::overrideCursor()->shape() == Qt::BusyCursor;
      // Asks through the dialog runner and returns after its answer, so the question has been
      // counted before lookedAt lets the conversion end.
      window->reject();
      lookedAt = true;
    });
    while (!lookedAt) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
  window->show();
  Button(*window, "1000")->click();
  // A plain bool is enough, since it is both written and read on the window's thread.
  EXPECT_TRUE(sawBusy);
  EXPECT_EQ(questions, 1);
  EXPECT_TRUE(window->isVisible());
  EXPECT_FALSE(window->IsBusy());
  EXPECT_TRUE(Button(*window, "1000")->isEnabled());
  EXPECT_TRUE(Button(*window, "1")->isEnabled());
  // The busy cursor is set for the whole application, so one left behind would also show in later
  // tests.
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(MainWindowTest, StartsFromTheSettingsFileAndSavesThemWhenDestroyed) {
  MakeLibrary(library.path());
  // Voice 1, delay 20, level 30 and 4 repeats. Voice 1 is why the voice folder below ends in bass.
  WriteStartSettings(library.path(), 1, 20, 30, 4);
  {
    auto window = MakeWindow();
    AppState& state = window->State();
    EXPECT_EQ(state.config.Folder(), library.path());
    ASSERT_NE(state.voiceList, nullptr);
    EXPECT_EQ(state.voiceList->rowCount, 2);
    ASSERT_NE(state.sampleList, nullptr);
    EXPECT_EQ(state.voiceFolder, library.path() + "\\bass");
    // Changed in memory only. Finding 55 in the file after the block proves that the destructor
    // saved it.
    state.config.reverbLevel = 55;
  }
  ConfigData saved;
  ASSERT_TRUE(ReadSettings(SettingsFile(), saved, kConfigRecordSize));
  EXPECT_EQ(saved.Folder(), library.path());
  EXPECT_EQ(saved.voiceIndex, 1);
  EXPECT_EQ(saved.reverbLevel, 55);
  EXPECT_EQ(ReadBytes(SettingsFile()).size(), 276u);
}

TEST_F(MainWindowTest, MissingVoiceListAtStartIsReportedAndTheWindowStaysUsable) {
  WriteStartSettings(library.File("nowhere"));
  auto window = MakeWindow();
  // The whole list is compared, so a second message at the start would fail the test too.
  EXPECT_EQ(sink.Texts(), std::vector<std::string>{"err"});
  EXPECT_EQ(window->State().voiceList, nullptr);
  picker.openAnswer = "/tmp/a.mid";
  picker.saveAnswer = "/tmp/a.wav";
  // The convert command does not ask for a voice list itself; it still reaches the converter with
  // both paths.
  Button(*window, "1000")->click();
  EXPECT_EQ(conversions.size(), 1u);
}

TEST_F(MainWindowTest, WindowMenuHoldsTheVersionItemBelowASeparator) {
  auto window = MakeWindow();
  const auto actions = window->WindowMenu()->actions();
  ASSERT_EQ(actions.size(), 2);
  EXPECT_TRUE(actions[0]->isSeparator());
  // Compares the action itself and not just its text, because VersionItemOpensTheVersionDialog
  // triggers it through AboutAction().
  EXPECT_EQ(actions[1], window->AboutAction());
  EXPECT_EQ(actions[1]->text(), QString::fromUtf8("バージョン情報 LirabellConv(&A)..."));
}

TEST_F(MainWindowTest, VersionItemOpensTheVersionDialog) {
  auto window = MakeWindow();
  window->show();
  QString title, firstLine;
  bool closed = false;
  // The dialog runs modally for real; once its event loop runs, press OK.
  QTimer::singleShot(0, window.get(), [&] {
    auto* about = ModalOfType<CAboutDlg>();
    if (!about) return;
    title = about->windowTitle();
    // The dialog has several labels to choose from, so the wanted one is picked by how its text
    // begins.
    for (auto* label : about->findChildren<QLabel*>())
      if (label->text().startsWith(QStringLiteral("LirabellConv"))) firstLine = label->text();
    about->findChild<QPushButton*>(QStringLiteral("1"))->click();
    closed = true;
  });
  window->AboutAction()->trigger();
  // Stays false when the dialog was not found, which tells that case from one with a wrong title.
  EXPECT_TRUE(closed);
  EXPECT_EQ(title, QString::fromUtf8("バージョン情報 LirabellConv"));
  EXPECT_EQ(firstLine, QStringLiteral("LirabellConv, Version 1.0"));
  EXPECT_TRUE(window->isVisible());
}

// What a conversion shows on its own thread is shown on the window's, in
// order, the conversion waiting for each message (as for a message box).
TEST_F(MainWindowTest, AConversionsMessagesAreShownOnTheWindowsThreadInOrder) {
  struct ThreadSink : MessageSink {
    void Show(const std::string& text, MessageStyle) override {
      // Records whether the call came on the application's main thread, which is the window's. A
      // message shown directly from the conversion would be recorded as false.
      shown.push_back({text, QThread::currentThread() == QCoreApplication::instance()->thread()});
    }
    // The prefix keeps the two kinds of message apart, so the expected list also proves that UTF-8
    // text did not arrive through Show.
    void ShowUtf8(const std::string& utf8) override { Show("utf8:" + utf8, MessageStyle::Plain); }
    std::vector<std::pair<std::string, bool>> shown;  // text, on the window's thread
  } threadSink;
  ScopedMessageSink scoped(&threadSink);
  auto window = MakeWindow();
  picker.openAnswer = "/tmp/a.mid";
  picker.saveAnswer = "/tmp/a.wav";
  std::vector<std::size_t> seenAfter;  // messages shown when the conversion went on
  window->SetConverter([&](AppState&, const std::string&, const std::string&, WorkProgress&) {
    ShowMessage("one");
    // Read on the conversion's thread right after each message. Counts of 1 and 2 mean that each
    // call waited until its message was shown; a message merely queued could still be missing
    // here.
    seenAfter.push_back(threadSink.shown.size());
    ShowUtf8Message("two");
    seenAfter.push_back(threadSink.shown.size());
  });
  Button(*window, "1000")->click();
  const std::vector<std::pair<std::string, bool>> expected = {{"one", true}, {"utf8:two", true}};
  EXPECT_EQ(threadSink.shown, expected);
  EXPECT_EQ(seenAfter, (std::vector<std::size_t>{1, 2}));
}

TEST_F(MainWindowTest, MessageBoxSinkShowsTheTextWithOnlyAnOkButton) {
  QtMessageBoxSink boxes;
  ScopedMessageSink installed(&boxes);
  QString text;
  // -1 is no possible count, so a box that was never found fails the comparison at the end.
  int buttons = -1;
  // As with the version dialog, the timer has to be queued first, because ShowMessage blocks until
  // the box is closed.
  QTimer::singleShot(0, [&] {
    auto* box = ModalOfType<QMessageBox>();
    if (!box) return;
    text = box->text();
    buttons = static_cast<int>(box->buttons().size());
    box->button(QMessageBox::Ok)->click();
  });
  ShowMessage(J("ファイルが開けませんでした。\n<b>x</b>"));
  // The text comes back from code page 932 with its line break and its tags as they were given.
  EXPECT_EQ(text, QString::fromUtf8("ファイルが開けませんでした。\n<b>x</b>"));
  EXPECT_EQ(buttons, 1);
}

}  // namespace
}  // namespace lirabell::test

namespace lirabell::test {
namespace {

// Goes through the real converter to see that an error on its thread ends the command like a
// normal finish: reported, with no output left, the buttons enabled and the cursor restored.
TEST_F(MainWindowTest, FailingSongIsReportedAndTheWindowStaysUsable) {
  // A complete library and matching settings, so that the missing song is the only thing that can
  // fail.
  MakeLibrary(library.path());
  WriteStartSettings(library.path());
  CLirabellConvDlg window(picker);  // the real conversion
  window.show();
  // The check below asks only for some message, so reports from the start must not be able to
  // satisfy it.
  sink.entries.clear();
  TempDir out;
  picker.openAnswer = out.File("no-such-song.mid");
  picker.saveAnswer = out.File("sung.wav");
  window.findChild<QPushButton*>(QStringLiteral("1000"))->click();
  EXPECT_FALSE(sink.entries.empty());
  EXPECT_FALSE(Exists(out.File("sung.wav")));
  EXPECT_TRUE(window.isVisible());
  EXPECT_FALSE(window.IsBusy());
  EXPECT_TRUE(window.findChild<QPushButton*>(QStringLiteral("1000"))->isEnabled());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

}  // namespace
}  // namespace lirabell::test
