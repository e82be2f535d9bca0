// The settings dialog (template 129): voice-library folder, voice and the
// three reverb values, and the natural-singing check box with the natural
// singer's settings below it (saved on OK to the options file beside the
// record, not into it). It edits the main window's record directly: OK reads
// the controls back into it, and the browse button writes the chosen folder
// into it at once, so that a browsed folder stays even without OK.
#pragma once

#include <QDialog>
#include <optional>
#include <string>
#include <vector>

#include "app/dialog_layout.h"
#include "app/options_file.h"
#include "app/settings.h"
#include "app/settings_dialog_actions.h"
#include "list/list_file.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QSpinBox;

namespace lirabell {

class FilePicker;

class CConfigDlg : public QDialog {
  Q_OBJECT

 public:
  // `options` are the run's options (the natural-singing switch), kept in
  // the options file on OK. `voiceList` may be null (no voice list loaded): the voice drop-down is
  // then empty.
  CConfigDlg(ConfigData& config, ExtraOptions& options, const CListFile* voiceList, FilePicker& picker,
             QWidget* parent = nullptr);

  // OK (button 1): folder, voice and reverb values back into the record.
  // A folder text without a code-page-932 form is refused with a message and
  // the dialog stays open.
  void accept() override;

  // The browse button (1003).
  void OnBrowse();

  // The import button (1012): a voicebank folder the user picks becomes a
  // new voice of the library in the folder field (the command line's
  // --import-voice); the report is shown and the voice list reloaded with
  // the new voice chosen.
  void OnImportVoice();

 private:
  // The folder field's text in code page 932. A text without that form is
  // refused: the message is shown, the field gets the focus, and nothing is
  // given.
  std::optional<std::string> FolderField();
  // A spin box where the template has an edit and its up-down control.
  void AddSpinBox(QSpinBox*& box, const char* editId, const char* upDownId, const layout::Control& editLayout,
                  const layout::Control& upDownLayout, int maximum, std::int32_t value);

  ConfigData& config_;
  ExtraOptions& options_;
  FilePicker& picker_;
  QLineEdit* folderEdit_ = nullptr;
  QComboBox* voiceBox_ = nullptr;
  QSpinBox* reverbDelay_ = nullptr;
  QSpinBox* reverbLevel_ = nullptr;
  QSpinBox* reverbRepeats_ = nullptr;
  QCheckBox* natural_ = nullptr;
  // The natural singer's whole numbers, each with the field it gives.
  struct SingingSpin {
    QSpinBox* box;
    int SingingFields::*field;
  };
  std::vector<SingingSpin> singingSpins_;
  QDoubleSpinBox* vibratoRate_ = nullptr;
  QCheckBox* followBends_ = nullptr;
  QCheckBox* followExpression_ = nullptr;
  // The singer's group and everything in it, greyed out with natural_.
  std::vector<QWidget*> singingControls_;
};

}  // namespace lirabell
