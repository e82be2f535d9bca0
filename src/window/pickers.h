// File and folder pickers, and the prompts of the main window built on them.
//
// The dialogs sit behind FilePicker so that the window can be driven without
// a real dialog (tests answer the questions themselves). Paths that come back
// from a picker are UTF-8 native paths; the prompts turn them into the
// program's code-page-932 paths and refuse, with a message, any path that has
// no such form or does not fit a 260-byte path buffer.
#pragma once

#include <QString>
#include <optional>
#include <string>

#include "app/external_path.h"

class QWidget;

namespace lirabell {

class FilePicker {
 public:
  virtual ~FilePicker() = default;
  // An existing file to open; nullopt when cancelled. `filter` is a Qt name
  // filter list ("XF midi files (*.mid)"), `defaultSuffix` is added to a
  // name typed without one.
  virtual std::optional<std::string> OpenFile(QWidget* parent, const QString& filter,
                                              const QString& defaultSuffix) = 0;
  // A file to write; asks before an existing file is overwritten.
  virtual std::optional<std::string> SaveFile(QWidget* parent, const QString& filter,
                                              const QString& defaultSuffix) = 0;
  // A folder; the browser starts at `initialFolder` (UTF-8, native).
  virtual std::optional<std::string> BrowseFolder(QWidget* parent, const QString& title,
                                                  const std::string& initialFolder) = 0;
};

// The real dialogs (Qt's file dialog).
class QtFilePicker : public FilePicker {
 public:
  std::optional<std::string> OpenFile(QWidget* parent, const QString& filter, const QString& defaultSuffix) override;
  std::optional<std::string> SaveFile(QWidget* parent, const QString& filter, const QString& defaultSuffix) override;
  std::optional<std::string> BrowseFolder(QWidget* parent, const QString& title,
                                          const std::string& initialFolder) override;
};

// A Windows filter string ("name|pattern|name|pattern|", code page 932) as a
// Qt name filter list ("name (pattern);;name (pattern)").
QString QtFilterFromWindows(const std::string& cp932Filter);

// The open dialog with the default extension "mid" and the given filter.
// Returns 1 and writes the chosen path into `output`, or 0 when cancelled
// (or when the chosen path is refused).
int PromptOpenFile(FilePicker& picker, QWidget* parent, std::string& output, const std::string& filter);

// The save dialog with "wav files|*.wav|", default extension "wav", asking
// before an existing file is overwritten. Returns 1 or 0 as PromptOpenFile.
int PromptSaveFile(FilePicker& picker, QWidget* parent, std::string& output);

// The folder browser titled "リラベルフォルダー", starting at `initialFolder`
// (internal path). Returns 2 when cancelled, leaving `output` unchanged;
// otherwise 1. The chosen folder is written into `output` when it is
// accepted (see AcceptExternalPath); a drive root ("C:\") is stored without
// its separator ("C:"). A chosen "/" stays "/".
int BrowseForFolder(FilePicker& picker, QWidget* owner, const std::string& initialFolder, std::string& output);

}  // namespace lirabell
