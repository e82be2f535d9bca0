/*
 * Shows the settings record in controls and copies them back when OK is pressed. The constructor
 * fills the controls from the record, the voice list and the options file. Folder text is shown as
 * Unicode and goes back to code page 932 through FolderField, which both OK and the voice import
 * ask first and which stops them when the text has no such form. Browsing puts its folder into the
 * record at once, whereas an import only refills the voice list and leaves the record to OK.
 */
#include "app/window/config_dlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include "app/options_file.h"
#include "app/settings_dialog_actions.h"
#include "app/window/control_ids.h"
#include "app/window/dialog_units.h"
#include "app/window/pickers.h"
#include "platform/cp932.h"
#include "platform/files.h"
#include "platform/limits.h"
#include "platform/messages.h"

namespace lirabell {
namespace {

QString ToQt(const std::string& cp932) { return QString::fromStdString(Cp932ToUtf8Lossy(cp932)); }

}  // namespace

CConfigDlg::CConfigDlg(ConfigData& config, const CListFile* voiceList, FilePicker& picker, QWidget* parent)
    : QDialog(parent), config_(config), picker_(picker) {
  setWindowTitle(QString::fromUtf8("設定"));
  // CustomizeWindowHint switches off the default title-bar hints, so only the title and the close
  // button named here are requested.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setFont(TemplateFont(8));
  // Takes its scale from the font set just above; setting the font later would leave the layout at
  // the old scale.
  const DialogUnits du(font());
  setFixedSize(du.Size(316, 182));

  auto* folderLabel = new QLabel(QString::fromUtf8("リラベルフォルダ"), this);
  folderLabel->setGeometry(du.Rect(7, 7, 78, 19));
  folderEdit_ = new QLineEdit(this);
  folderEdit_->setObjectName(QString::fromLatin1(ids::kFolderEdit));
  folderEdit_->setGeometry(du.Rect(91, 7, 177, 18));
  auto* browse = new QPushButton(QStringLiteral("..."), this);
  browse->setObjectName(QString::fromLatin1(ids::kBrowse));
  browse->setGeometry(du.Rect(279, 7, 30, 19));
  // Push buttons in a QDialog are auto-default, so one with the focus would take the Enter key
  // from OK.
  browse->setAutoDefault(false);
  connect(browse, &QPushButton::clicked, this, &CConfigDlg::OnBrowse);

  auto* voiceLabel = new QLabel(QString::fromUtf8("ボイス"), this);
  voiceLabel->setGeometry(du.Rect(7, 35, 78, 19));
  voiceBox_ = new QComboBox(this);
  voiceBox_->setObjectName(QString::fromLatin1(ids::kVoiceList));
  voiceBox_->setEditable(false);
  // The height comes from the combo box itself rather than from dialog units, so it suits the
  // current style.
  voiceBox_->setGeometry(du.X(98), du.Y(38), du.X(211), voiceBox_->sizeHint().height());

  auto* importVoice = new QPushButton(QString::fromUtf8("音源の取り込み..."), this);
  importVoice->setObjectName(QString::fromLatin1(ids::kImportVoice));
  importVoice->setGeometry(du.Rect(205, 55, 104, 16));
  importVoice->setAutoDefault(false);
  connect(importVoice, &QPushButton::clicked, this, &CConfigDlg::OnImportVoice);

  auto* reverbLabel = new QLabel(QString::fromUtf8("リバーブ"), this);
  reverbLabel->setGeometry(du.Rect(7, 76, 78, 19));

  natural_ = new QCheckBox(QString::fromUtf8("自然な歌い方"), this);
  natural_->setObjectName(QString::fromLatin1(ids::kNatural));
  natural_->setGeometry(du.Rect(7, 108, 150, 14));
  natural_->setChecked(ReadOptionsFile(OptionsFilePath()).natural);

  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setObjectName(QString::fromLatin1(ids::kOk));
  ok->setGeometry(du.Rect(205, 137, 104, 38));
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &CConfigDlg::accept);

  // Initialisation: folder, voices in row order, then the reverb values.
  folderEdit_->setText(ToQt(config_.Folder()));
  // Without a voice list the box stays empty, and the index check below then selects nothing.
  if (voiceList) {
    for (int row = 0; row < voiceList->rowCount; ++row) voiceBox_->addItem(ToQt(voiceList->Cell(row, 0)));
  }
  // An index that names no item leaves the list without a selection.
  voiceBox_->setCurrentIndex(config_.voiceIndex >= 0 && config_.voiceIndex < voiceBox_->count() ? config_.voiceIndex
                                                                                                 : -1);
  AddSpinBox(reverbDelay_, ids::kReverbDelayEdit, ids::kReverbDelay, 101, 75, 100, config_.reverbDelay);
  AddSpinBox(reverbLevel_, ids::kReverbLevelEdit, ids::kReverbLevel, 151, 75, 100, config_.reverbLevel);
  AddSpinBox(reverbRepeats_, ids::kReverbRepeatsEdit, ids::kReverbRepeats, 205, 74, 7, config_.reverbRepeats);

  // Tab order as in the template.
  setTabOrder(folderEdit_, browse);
  // Each call starts from the widget the previous one ended with, which links them into one chain.
  // The spin boxes must already exist here, since AddSpinBox creates them.
  setTabOrder(browse, voiceBox_);
  setTabOrder(voiceBox_, importVoice);
  setTabOrder(importVoice, reverbDelay_);
  setTabOrder(reverbDelay_, reverbLevel_);
  setTabOrder(reverbLevel_, reverbRepeats_);
  setTabOrder(reverbRepeats_, natural_);
  setTabOrder(natural_, ok);
}

// Creates the box and stores it through `box`, so the member pointer is usable only after this
// call.
void CConfigDlg::AddSpinBox(QSpinBox*& box, const char* editId, const char* upDownId, int x, int y, int maximum,
                            std::int32_t value) {
  const DialogUnits du(font());
  box = new QSpinBox(this);
  box->setObjectName(QString::fromLatin1(upDownId));
  // The edit and its up-down control side by side: 33 + 11 units.
  box->setGeometry(du.Rect(x, y, 44, 21));
  box->setRange(0, maximum);
  box->setGroupSeparatorShown(false);
  // While a number is being typed, no value change is signalled until Enter is pressed or the
  // focus leaves.
  box->setKeyboardTracking(false);
  // The up-down control holds a 16-bit position; the range keeps it within
  // bounds.
  box->setValue(static_cast<std::int16_t>(value));
  if (auto* edit = box->findChild<QLineEdit*>()) edit->setObjectName(QString::fromLatin1(editId));
}

// Empty when the text has no code page 932 form. The user has then been told and the focus is back
// in the field, so callers just return.
std::optional<std::string> CConfigDlg::FolderField() {
  auto folder = Utf8ToCp932(folderEdit_->text().toStdString());
  if (!folder) {
    ShowMessage(Sjis(msg::kFolderNotShiftJis));
    folderEdit_->setFocus();
  }
  return folder;
}

// A folder that cannot be converted returns before the record is touched and before
// QDialog::accept, so the dialog stays open.
void CConfigDlg::accept() {
  const auto folder = FolderField();
  if (!folder) return;
  // 259 bytes leave room for the terminating zero in the 260-byte field.
  config_.SetFolder(CutCp932(*folder, kPathBufferSize - 1));
  // Stores -1 when no voice is selected.
  config_.voiceIndex = voiceBox_->currentIndex();
  // Text typed but not yet confirmed in a spin box counts as its value.
  reverbRepeats_->interpretText();
  reverbLevel_->interpretText();
  reverbDelay_->interpretText();
  config_.reverbRepeats = reverbRepeats_->value();
  config_.reverbLevel = reverbLevel_->value();
  config_.reverbDelay = reverbDelay_->value();
  StoreNaturalSinging(natural_->isChecked());
  QDialog::accept();
}

void CConfigDlg::OnBrowse() {
  std::string folder = config_.Folder();
  BrowseForFolder(picker_, this, DefaultVoiceLibraryFolder(), folder);
  config_.SetFolder(folder);
  // Refilled from the record rather than from `folder`, so the box shows the text as stored, cut
  // to 259 bytes if it was longer.
  folderEdit_->setText(ToQt(config_.Folder()));
}

// Imports into the folder now in the edit field, which may differ from the one in the record.
// Cancelling the picker or choosing a path that is not accepted ends it before anything is
// imported.
void CConfigDlg::OnImportVoice() {
  const auto library = FolderField();
  if (!library) return;
  auto native = NativePath(*library);
  // A library path with no native form only costs the picker its starting folder.
  auto chosen = picker_.BrowseFolder(this, QString::fromUtf8("取り込む音源のフォルダー"), native ? *native : "");
  if (!chosen) return;
  auto bank = AcceptExternalPath(*chosen);
  if (!bank) return;
  voiceimport::ImportReport report = ImportVoiceAndReport(*bank, *library);
  // No message is needed here, as ImportVoiceAndReport has already shown the report.
  if (!report.imported) return;
  auto voices = CListFile::Load(JoinPath(*library, "voice.csv"), 2);
  voiceBox_->clear();
  for (int row = 0; row < voices->rowCount; ++row) voiceBox_->addItem(ToQt(voices->Cell(row, 0)));
  // Selects the voice just imported, or nothing when its row is beyond the list read back.
  voiceBox_->setCurrentIndex(report.voiceIndex < voiceBox_->count() ? report.voiceIndex : -1);
}

}  // namespace lirabell
