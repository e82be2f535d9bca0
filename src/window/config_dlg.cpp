/*
 * Builds the settings dialog from the layout table, fills it from the record and the options, and
 * writes the controls back when OK is pressed. The constructor notes each whole-number setting as
 * a pair of spin box and field, and accept() reads them back over the same pairs. Browsing changes
 * the record at once, while an import only adds a voice on disk and refills the voice box.
 * FolderField() guards both OK and the import against a folder text that code page 932 cannot
 * hold.
 */
#include "window/config_dlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include "app/dialog_layout.h"
#include "app/settings_dialog_actions.h"
#include "window/control_ids.h"
#include "window/dialog_units.h"
#include "window/pickers.h"
#include "platform/cp932.h"
#include "platform/files.h"
#include "platform/limits.h"
#include "platform/messages.h"

namespace lirabell {
namespace {

// For showing only, and without a failure case; the way back in FolderField() is strict and may
// refuse a text.
QString ToQt(const std::string& cp932) { return QString::fromStdString(Cp932ToUtf8Lossy(cp932)); }

}  // namespace

CConfigDlg::CConfigDlg(ConfigData& config, ExtraOptions& options, const CListFile* voiceList, FilePicker& picker,
                       QWidget* parent)
    : QDialog(parent), config_(config), options_(options), picker_(picker) {
  setWindowTitle(QString::fromUtf8(layout::kConfig.caption));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  // Set before any DialogUnits is made, here and in AddSpinBox(), because both measure font().
  setFont(TemplateFont(layout::kConfig.fontPoints));
  const DialogUnits du(font());
  setFixedSize(du.Size(layout::kConfig));

  auto* folderLabel = new QLabel(QString::fromUtf8(layout::kFolderLabel.text), this);
  folderLabel->setGeometry(du.Rect(layout::kFolderLabel.box));
  folderEdit_ = new QLineEdit(this);
  folderEdit_->setObjectName(QString::fromLatin1(ids::kFolderEdit));
  folderEdit_->setGeometry(du.Rect(layout::kFolder.box));
  auto* browse = new QPushButton(QString::fromUtf8(layout::kBrowse.text), this);
  browse->setObjectName(QString::fromLatin1(ids::kBrowse));
  browse->setGeometry(du.Rect(layout::kBrowse.box));
  // A push button in a QDialog is an auto-default one unless told otherwise, and would take Enter
  // from OK while it has the focus.
  browse->setAutoDefault(false);
  connect(browse, &QPushButton::clicked, this, &CConfigDlg::OnBrowse);

  auto* voiceLabel = new QLabel(QString::fromUtf8(layout::kVoiceLabel.text), this);
  voiceLabel->setGeometry(du.Rect(layout::kVoiceLabel.box));
  voiceBox_ = new QComboBox(this);
  voiceBox_->setObjectName(QString::fromLatin1(ids::kVoiceList));
  voiceBox_->setEditable(false);
  // The template's height is that of the open list: the closed box takes its
  // own.
  const layout::Box& voice = layout::kVoice.box;
  voiceBox_->setGeometry(du.X(voice.x), du.Y(voice.y), du.X(voice.width), voiceBox_->sizeHint().height());

  auto* importVoice = new QPushButton(QString::fromUtf8(layout::kImportVoice.text), this);
  importVoice->setObjectName(QString::fromLatin1(ids::kImportVoice));
  importVoice->setGeometry(du.Rect(layout::kImportVoice.box));
  importVoice->setAutoDefault(false);
  connect(importVoice, &QPushButton::clicked, this, &CConfigDlg::OnImportVoice);

  auto* reverbLabel = new QLabel(QString::fromUtf8(layout::kReverbLabel.text), this);
  reverbLabel->setGeometry(du.Rect(layout::kReverbLabel.box));

  natural_ = new QCheckBox(QString::fromUtf8(layout::kNatural.text), this);
  natural_->setObjectName(QString::fromLatin1(ids::kNatural));
  natural_->setGeometry(du.Rect(layout::kNatural.box));
  natural_->setChecked(options_.natural);

  // The natural singer's group, made before what it holds so that it lies
  // under them.
  auto* group = new QGroupBox(QString::fromUtf8(layout::kSingingGroup.text), this);
  group->setGeometry(du.Rect(layout::kSingingGroup.box));
  // The controls of the group are children of the dialog, not of the group box, so their boxes
  // count from the dialog's corner. Disabling the group box would therefore not reach them, and
  // each one has to be put in singingControls_ to be greyed out.
  singingControls_.push_back(group);
  for (const layout::Control* label :
       {&layout::kVibratoLabel, &layout::kVibratoDepthUnit, &layout::kVibratoRateUnit, &layout::kVibratoOnsetLabel,
        &layout::kVibratoOnsetUnit, &layout::kGlideLabel, &layout::kGlideUnit, &layout::kOvershootLabel,
        &layout::kOvershootUnit, &layout::kPreparationLabel, &layout::kPreparationUnit, &layout::kFluctuationLabel,
        &layout::kFluctuationUnit, &layout::kBreathLabel, &layout::kBreathUnit}) {
    auto* text = new QLabel(QString::fromUtf8(label->text), this);
    text->setGeometry(du.Rect(label->box));
    singingControls_.push_back(text);
  }

  auto* ok = new QPushButton(QString::fromUtf8(layout::kConfigOk.text), this);
  ok->setObjectName(QString::fromLatin1(ids::kOk));
  ok->setGeometry(du.Rect(layout::kConfigOk.box));
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &CConfigDlg::accept);

  // Initialisation: folder, voices in row order, then the reverb values.
  folderEdit_->setText(ToQt(config_.Folder()));
  // Row n becomes item n, which is what lets voiceIndex serve both as a row of the list and as an
  // index of the box.
  if (voiceList) {
    for (int row = 0; row < voiceList->rowCount; ++row) voiceBox_->addItem(ToQt(voiceList->Cell(row, 0)));
  }
  // An index that names no item leaves the list without a selection.
  voiceBox_->setCurrentIndex(config_.voiceIndex >= 0 && config_.voiceIndex < voiceBox_->count() ? config_.voiceIndex
                                                                                                 : -1);
  // The number is the upper end of the range, which starts at 0. A record value outside it is
  // shown clamped, and OK then stores the clamped value.
  AddSpinBox(reverbDelay_, ids::kReverbDelayEdit, ids::kReverbDelay, layout::kReverbDelayEdit, layout::kReverbDelay,
             100, config_.reverbDelay);
  AddSpinBox(reverbLevel_, ids::kReverbLevelEdit, ids::kReverbLevel, layout::kReverbLevelEdit, layout::kReverbLevel,
             100, config_.reverbLevel);
  AddSpinBox(reverbRepeats_, ids::kReverbRepeatsEdit, ids::kReverbRepeats, layout::kReverbRepeatsEdit,
             layout::kReverbRepeats, 7, config_.reverbRepeats);

  // The natural singer's settings, row by row: the whole numbers in spin
  // boxes with their options-file ranges, the rate in a box of one decimal.
  const SingingFields singing = SingingFieldsOf(options_.singing);
  // Makes the box for one whole-number field, fills it and notes it with its member pointer, so
  // that accept() needs no line per setting. A box made without this would be shown but not read
  // back. The box is returned for the lists of inputs further down.
  const auto addSingingSpin = [&](const char* editId, const char* upDownId, const layout::Control& editLayout,
                                  const layout::Control& upDownLayout, int SingingFields::*field) {
    QSpinBox* box = nullptr;
    AddSpinBox(box, editId, upDownId, editLayout, upDownLayout, FieldMaximum(field), singing.*field);
    singingSpins_.push_back({box, field});
    return box;
  };
  QSpinBox* depth = addSingingSpin(ids::kVibratoDepthEdit, ids::kVibratoDepth, layout::kVibratoDepthEdit,
                                   layout::kVibratoDepth, &SingingFields::vibratoCents);
  vibratoRate_ = new QDoubleSpinBox(this);
  vibratoRate_->setObjectName(QString::fromLatin1(ids::kVibratoRate));
  vibratoRate_->setGeometry(du.Rect(layout::kVibratoRateEdit.box));
  vibratoRate_->setButtonSymbols(QAbstractSpinBox::NoButtons);
  const SingingRange rate = SingingRangeOf("vibrato-rate").value();
  // Range and decimals come before the value, since a QDoubleSpinBox clamps and rounds what it is
  // given by the settings it has then: with one decimal, 5.26 becomes 5.3.
  vibratoRate_->setRange(rate.low, rate.high);
  vibratoRate_->setDecimals(1);
  vibratoRate_->setSingleStep(0.5);
  vibratoRate_->setKeyboardTracking(false);
  vibratoRate_->setValue(singing.vibratoHz);
  QSpinBox* onset = addSingingSpin(ids::kVibratoOnsetEdit, ids::kVibratoOnset, layout::kVibratoOnsetEdit,
                                   layout::kVibratoOnset, &SingingFields::vibratoOnsetMs);
  QSpinBox* glide =
      addSingingSpin(ids::kGlideEdit, ids::kGlide, layout::kGlideEdit, layout::kGlide, &SingingFields::glideMs);
  QSpinBox* overshoot = addSingingSpin(ids::kOvershootEdit, ids::kOvershoot, layout::kOvershootEdit,
                                       layout::kOvershoot, &SingingFields::overshootPercent);
  QSpinBox* preparation = addSingingSpin(ids::kPreparationEdit, ids::kPreparation, layout::kPreparationEdit,
                                         layout::kPreparation, &SingingFields::preparationCents);
  QSpinBox* fluctuation = addSingingSpin(ids::kFluctuationEdit, ids::kFluctuation, layout::kFluctuationEdit,
                                         layout::kFluctuation, &SingingFields::fluctuationCents);
  QSpinBox* breath =
      addSingingSpin(ids::kBreathEdit, ids::kBreath, layout::kBreathEdit, layout::kBreath, &SingingFields::breathPercent);
  followBends_ = new QCheckBox(QString::fromUtf8(layout::kFollowBends.text), this);
  followBends_->setObjectName(QString::fromLatin1(ids::kFollowBends));
  followBends_->setGeometry(du.Rect(layout::kFollowBends.box));
  followBends_->setChecked(singing.followBends);
  followExpression_ = new QCheckBox(QString::fromUtf8(layout::kFollowExpression.text), this);
  followExpression_->setObjectName(QString::fromLatin1(ids::kFollowExpression));
  followExpression_->setGeometry(du.Rect(layout::kFollowExpression.box));
  followExpression_->setChecked(singing.followExpression);
  // Used twice, for greying out and for the tab order, so the sequence here is the one the Tab key
  // follows through the group.
  const std::vector<QWidget*> singingInputs = {depth,       vibratoRate_, onset,        glide,           overshoot,
                                               preparation, fluctuation,  breath,       followBends_,
                                               followExpression_};
  singingControls_.insert(singingControls_.end(), singingInputs.begin(), singingInputs.end());
  // Captures only the dialog, because connect() keeps a copy that runs long after the
  // constructor's locals are gone.
  const auto greyOut = [this](bool natural) {
    for (QWidget* control : singingControls_) control->setEnabled(natural);
  };
  // Called once by hand: toggled reports changes only, and the box got its state before the
  // connection was made.
  greyOut(natural_->isChecked());
  connect(natural_, &QCheckBox::toggled, this, greyOut);

  // Tab order as in the template: the singer's group row by row.
  std::vector<QWidget*> tabOrder = {folderEdit_, browse, voiceBox_, importVoice, reverbDelay_, reverbLevel_,
                                    reverbRepeats_, natural_};
  tabOrder.insert(tabOrder.end(), singingInputs.begin(), singingInputs.end());
  tabOrder.push_back(ok);
  // Each call links one neighbour to the next, so the pairs must run from front to back: 8 + 10 +
  // 1 widgets make 18 links. All of them must exist by now.
  for (std::size_t i = 1; i < tabOrder.size(); ++i) setTabOrder(tabOrder[i - 1], tabOrder[i]);
}

// Gives the new box back through `box`, which may be a member or a local of the caller. The dialog
// owns it as its parent.
void CConfigDlg::AddSpinBox(QSpinBox*& box, const char* editId, const char* upDownId,
                            const layout::Control& editLayout, const layout::Control& upDownLayout, int maximum,
                            std::int32_t value) {
  const DialogUnits du(font());
  box = new QSpinBox(this);
  box->setObjectName(QString::fromLatin1(upDownId));
  // The edit and its up-down control side by side, as high as the edit.
  const layout::Box& editBox = editLayout.box;
  // The two widths are added as units and rounded once. With a base width of 6, 31 and 11 units
  // give 63 pixels together, but 47 + 17 = 64 when rounded apart.
  box->setGeometry(du.Rect(editBox.x, editBox.y, editBox.width + upDownLayout.box.width, editBox.height));
  box->setRange(0, maximum);
  box->setGroupSeparatorShown(false);
  // Typed digits do not become the value until editing ends or interpretText() is called, which is
  // why accept() calls it before reading.
  box->setKeyboardTracking(false);
  // The up-down control holds a 16-bit position; the range keeps it within
  // bounds.
  box->setValue(static_cast<std::int16_t>(value));
  // The line edit is the one QSpinBox makes for itself; it is only given a name here.
  if (auto* edit = box->findChild<QLineEdit*>()) edit->setObjectName(QString::fromLatin1(editId));
}

std::optional<std::string> CConfigDlg::FolderField() {
  auto folder = Utf8ToCp932(folderEdit_->text().toStdString());
  if (!folder) {
    ShowMessage(Sjis(msg::kFolderNotShiftJis));
    folderEdit_->setFocus();
  }
  return folder;
}

void CConfigDlg::accept() {
  const auto folder = FolderField();
  // Nothing has been written yet, so a refused folder leaves the record and the options as they
  // were.
  if (!folder) return;
  // A text longer than kPathBufferSize - 1 bytes is shortened, not refused.
  config_.SetFolder(CutCp932(*folder, kPathBufferSize - 1));
  // With no voice selected this stores -1, which the constructor shows as no selection the next
  // time.
  config_.voiceIndex = voiceBox_->currentIndex();
  // Text typed but not yet confirmed in a spin box counts as its value.
  reverbRepeats_->interpretText();
  reverbLevel_->interpretText();
  reverbDelay_->interpretText();
  config_.reverbRepeats = reverbRepeats_->value();
  config_.reverbLevel = reverbLevel_->value();
  config_.reverbDelay = reverbDelay_->value();
  // Starts from default values and must be filled completely: the loop covers the whole numbers,
  // the lines after it the rate and the two check boxes. A field left out here would lose its
  // setting on OK.
  SingingFields singing;
  for (const SingingSpin& spin : singingSpins_) {
    spin.box->interpretText();
    singing.*spin.field = spin.box->value();
  }
  vibratoRate_->interpretText();
  singing.vibratoHz = vibratoRate_->value();
  singing.followBends = followBends_->isChecked();
  singing.followExpression = followExpression_->isChecked();
  StoreNaturalSettings(options_, natural_->isChecked(), SingingFromFields(options_.singing, singing));
  // Comes last because it ends the dialog; by now the record and the options hold the new values.
  QDialog::accept();
}

// Starts from the record's folder, not from the text in the field, and then shows what the record
// holds, so a text typed but not confirmed with OK is replaced. The voice box keeps its items; the
// main window loads the new folder's list after the dialog has closed.
void CConfigDlg::OnBrowse() {
  std::string folder = config_.Folder();
  BrowseForFolder(picker_, this, DefaultVoiceLibraryFolder(), folder);
  config_.SetFolder(folder);
  folderEdit_->setText(ToQt(config_.Folder()));
}

// Works on the folder in the field, even one that has not been confirmed with OK. The record is
// not touched: the new voice reaches voiceIndex only through accept().
void CConfigDlg::OnImportVoice() {
  const auto library = FolderField();
  if (!library) return;
  auto native = NativePath(*library);
  // A library path without a native form only costs the picker its starting folder.
  auto chosen = picker_.BrowseFolder(this, QString::fromUtf8("取り込む音源のフォルダー"), native ? *native : "");
  if (!chosen) return;
  auto bank = AcceptExternalPath(*chosen);
  if (!bank) return;
  voiceimport::ImportReport report = ImportVoiceAndReport(*bank, *library);
  // Without a new voice the box keeps its items and its choice.
  if (!report.imported) return;
  auto voices = CListFile::Load(JoinPath(*library, "voice.csv"), 2);
  // The whole list is read again, not just extended, so that items and rows of voice.csv keep
  // matching; an index beyond the last item selects nothing.
  voiceBox_->clear();
  for (int row = 0; row < voices->rowCount; ++row) voiceBox_->addItem(ToQt(voices->Cell(row, 0)));
  voiceBox_->setCurrentIndex(report.voiceIndex < voiceBox_->count() ? report.voiceIndex : -1);
}

}  // namespace lirabell
