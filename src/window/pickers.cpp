/*
 * Asks the user for files and folders with Qt's dialogs and hands the answers to the program as
 * its own paths. A prompt function calls the picker, which returns a UTF-8 path or nothing; the
 * prompt then passes that path through an accept function and writes the caller's string only if
 * it succeeds. Filters go the other way, from the Windows form to Qt's, before a file dialog
 * opens.
 */
#include "window/pickers.h"

#include <QFileDialog>
#include <QStringList>

#include "platform/cp932.h"
#include "platform/files.h"

namespace lirabell {
namespace {

std::optional<std::string> RunFileDialog(QFileDialog& dialog) {
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  const QStringList files = dialog.selectedFiles();
  if (files.isEmpty()) return std::nullopt;
  return files.first().toStdString();
}

}  // namespace

std::optional<std::string> QtFilePicker::OpenFile(QWidget* parent, const QString& filter,
                                                  const QString& defaultSuffix) {
  QFileDialog dialog(parent);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setNameFilter(filter);
  dialog.setDefaultSuffix(defaultSuffix);
  return RunFileDialog(dialog);
}

std::optional<std::string> QtFilePicker::SaveFile(QWidget* parent, const QString& filter,
                                                  const QString& defaultSuffix) {
  QFileDialog dialog(parent);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setNameFilter(filter);
  dialog.setDefaultSuffix(defaultSuffix);
  dialog.setOption(QFileDialog::DontConfirmOverwrite, false);  // ask before replacing a file
  return RunFileDialog(dialog);
}

std::optional<std::string> QtFilePicker::BrowseFolder(QWidget* parent, const QString& title,
                                                      const std::string& initialFolder) {
  QFileDialog dialog(parent, title);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly, true);
  // With an empty folder the dialog keeps its own starting directory; BrowseForFolder passes one
  // when the initial path has no native form.
  if (!initialFolder.empty()) dialog.setDirectory(QString::fromStdString(initialFolder));
  return RunFileDialog(dialog);
}

// Decodes before splitting, since the second byte of a code page 932 character can equal '|'. "wav
// files|*.wav|" splits into "wav files", "*.wav" and an empty part; the first two give "wav files
// (*.wav)", and the unpaired last one is ignored.
QString QtFilterFromWindows(const std::string& cp932Filter) {
  const QStringList parts = QString::fromStdString(Cp932ToUtf8Lossy(cp932Filter)).split(QLatin1Char('|'));
  QStringList filters;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    if (parts[i].isEmpty() && parts[i + 1].isEmpty()) break;
    QString patterns = parts[i + 1];
    // Windows separates patterns with semicolons, Qt with spaces: "*.a;*.b" becomes "*.a *.b".
    patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
    filters << QStringLiteral("%1 (%2)").arg(parts[i], patterns);
  }
  return filters.join(QStringLiteral(";;"));
}

int PromptOpenFile(FilePicker& picker, QWidget* parent, std::string& output, const std::string& filter) {
  auto chosen = picker.OpenFile(parent, QtFilterFromWindows(filter), QStringLiteral("mid"));
  if (!chosen) return 0;
  auto path = AcceptExternalPath(*chosen);
  if (!path) return 0;
  output = *path;
  return 1;
}

int PromptSaveFile(FilePicker& picker, QWidget* parent, std::string& output) {
  auto chosen = picker.SaveFile(parent, QtFilterFromWindows("wav files|*.wav|"), QStringLiteral("wav"));
  if (!chosen) return 0;
  auto path = AcceptExternalPath(*chosen);
  if (!path) return 0;
  output = *path;
  return 1;
}

int BrowseForFolder(FilePicker& picker, QWidget* owner, const std::string& initialFolder, std::string& output) {
  auto native = NativePath(initialFolder);
  auto chosen = picker.BrowseFolder(owner, QString::fromUtf8("リラベルフォルダー"), native ? *native : std::string());
  if (!chosen) return 2;
  // A refused folder still returns 1 but leaves the output as it was, so 1 only means the browser
  // was not cancelled.
  if (auto path = AcceptBrowsedFolder(*chosen)) output = *path;
  return 1;
}

}  // namespace lirabell
