// The settings dialog (template 129): voice-library folder, voice and the
// three reverb values, the natural-singing check box and the natural
// singer's settings (saved on OK to the options file beside the record, not
// into it) and the voicebank import. It
// edits the main window's record directly: OK reads the controls back into
// it, and the browse button writes the chosen folder into it at once, so
// that a browsed folder stays even without OK.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "app/options_file.h"
#include "app/settings.h"
#include "window_win32/modal_dialog.h"
#include "list/list_file.h"

namespace lirabell {

class CConfigDlg : public ModalDialog {
 public:
  // `options` are the run's options (the natural-singing switch), kept in
  // the options file on OK. `voiceList` may be null (no voice list loaded): the voice drop-down is
  // then empty.
  CConfigDlg(ConfigData& config, ExtraOptions& options, const CListFile* voiceList);

 protected:
  INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void OnInitDialog();
  // OK (button 1): folder, voice and reverb values back into the record. A
  // folder text without a code-page-932 form is refused with a message and
  // the dialog stays open.
  void OnOK();
  // The browse button (1003).
  void OnBrowse();
  // The import button (1012): a voicebank folder the user picks becomes a
  // new voice of the library in the folder field (the command line's
  // --import-voice); the report is shown and the voice list reloaded with
  // the new voice chosen.
  void OnImportVoice();

  // The natural singer's controls follow the natural-singing box.
  void GreyOutSinging();
  void FillVoices(const CListFile* voiceList, int selected);
  // The folder field's text in code page 932. A text without that form is
  // refused: the message is shown, the field gets the focus, and nothing is
  // given.
  std::optional<std::string> FolderField();
  // The up-down control's position, within its range.
  std::int32_t Position(int upDownId) const;

  ConfigData& config_;
  ExtraOptions& options_;
  const CListFile* voiceList_;
};

}  // namespace lirabell
