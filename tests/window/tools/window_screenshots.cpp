// Saves PNG pictures of the real dialogs: the main window, its window menu,
// the settings dialog with a voice library loaded, and the version dialog;
// with a song, the main window with its roll, and during Play's conversion
// of it (natural singing, with the band when there is one) with its progress
// and Cancel button.
//
//   window_screenshots LIBRARY-FOLDER OUTPUT-FOLDER [SONG]
//
// Runs on any Qt platform (offscreen works). The settings are read from and
// saved to the usual place, so run it with a scratch XDG_CONFIG_HOME.
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QMenu>
#include <QPixmap>
#include <cstdio>
#include <string>

#include "app/settings.h"
#include "window/about_dlg.h"
#include "window/config_dlg.h"
#include "window/control_ids.h"
#include "window/lirabell_conv_dlg.h"
#include "window/plan_roll.h"
#include "window/pickers.h"
#include "platform/files.h"

namespace {

bool Save(QWidget& widget, const QString& file) {
  widget.show();
  QApplication::processEvents();
  const bool saved = widget.grab().save(file, "PNG");
  std::fprintf(stderr, "%s %s\n", saved ? "saved" : "could not save", file.toLocal8Bit().constData());
  return saved;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: window_screenshots LIBRARY-FOLDER OUTPUT-FOLDER [SONG]\n");
    return 2;
  }
  auto library = lirabell::PathFromUtf8(argv[1]);
  if (!library) {
    std::fprintf(stderr, "the library folder has no code page 932 form\n");
    return 2;
  }
  const QDir out(QString::fromLocal8Bit(argv[2]));
  // Messages go to standard error: nobody is there to press OK.
  lirabell::QtFilePicker picker;
  // The settings name the library, so that the start-up loads its voices.
  lirabell::ConfigData start;
  start.SetFolder(*library);
  start.voiceIndex = argc == 4 ? 0 : 1;  // with a song: the library's first voice sings it
  start.reverbDelay = 25;
  start.reverbLevel = 40;
  start.reverbRepeats = 3;
  lirabell::WriteSettings(lirabell::JoinPath(lirabell::GetSettingsFolder(), "lirabell_conv_setup.ini"), start,
                          lirabell::kConfigRecordSize);
  lirabell::CLirabellConvDlg window(picker);
  lirabell::AppState& state = window.State();

  bool ok = Save(window, out.filePath(QStringLiteral("main.png")));
  window.WindowMenu()->popup(window.mapToGlobal(QPoint(20, 20)));
  ok = Save(*window.WindowMenu(), out.filePath(QStringLiteral("menu.png"))) && ok;
  window.WindowMenu()->hide();
  {
    lirabell::CConfigDlg settings(state.config, state.options, state.voiceList.get(), picker, &window);
    ok = Save(settings, out.filePath(QStringLiteral("settings.png"))) && ok;
  }
  {
    lirabell::CAboutDlg about(&window);
    ok = Save(about, out.filePath(QStringLiteral("about.png"))) && ok;
  }
  if (argc == 4) {
    // The main window with a song chosen: its roll, the playhead a third of
    // the way into the song.
    auto song = lirabell::PathFromUtf8(argv[3]);
    if (!song || !window.ChooseSong(*song)) return 1;
    window.resize(window.size());
    const auto& rows = window.Roll()->Layout().rows;
    if (!rows.empty()) window.Roll()->SetPlayhead(rows.back().toUs / 3);
    ok = Save(window, out.filePath(QStringLiteral("main-roll.png"))) && ok;
    // Play's conversion, pictured once a third of its notes (or of its
    // band) is done, and then cancelled.
    window.Roll()->SetPlayhead(std::nullopt);
    window.findChild<QCheckBox*>(QString::fromLatin1(lirabell::ids::kMainNatural))->setChecked(true);
    auto* band = window.findChild<QCheckBox*>(QString::fromLatin1(lirabell::ids::kAccompaniment));
    if (band->isEnabled()) band->setChecked(true);
    bool pictured = false;
    QTimer watch;
    watch.setInterval(5);
    auto* bar = window.findChild<QProgressBar*>(QString::fromLatin1(lirabell::ids::kWorkProgress));
    auto* status = window.findChild<QLabel*>(QString::fromLatin1(lirabell::ids::kWorkStatus));
    const bool withBand = band->isChecked();
    QObject::connect(&watch, &QTimer::timeout, [&] {
      // The bar as the window shows it: counting (the band's seconds, when
      // it plays), a third of the way.
      if (pictured || !window.Progress() || bar->maximum() == 0 || bar->value() * 3 < bar->maximum()) return;
      if (withBand && !status->text().startsWith(QStringLiteral("伴奏"))) return;
      pictured = true;
      window.FollowPlayback();  // nothing plays: no playhead
      QApplication::processEvents();
      ok = window.grab().save(out.filePath(QStringLiteral("main-converting.png")), "PNG") && ok;
      std::fprintf(stderr, "saved %s\n", out.filePath(QStringLiteral("main-converting.png")).toLocal8Bit().constData());
      window.CancelWork();
    });
    watch.start();
    window.findChild<QPushButton*>(QString::fromLatin1(lirabell::ids::kPlay))->click();
    watch.stop();
    if (!pictured) std::fprintf(stderr, "the conversion ended before it could be pictured\n");
    ok = pictured && ok;
  }
  return ok ? 0 : 1;
}
