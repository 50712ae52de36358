/*
 * Implements the preferences dialog. The constructor builds the widgets and wires two one-of-two
 * rules (full or small size, BMP or JPEG format), the two-way link between the quality spin box
 * and slider, and the buttons. Each showEvent reloads every field from settings, so edits left by
 * Cancel are gone at the next opening. btnOkClick writes them back, while btnBrowsClick writes the
 * folder at once. The quality controls are enabled only while JPEG is ticked.
 */
#include "ui/FormPreference.h"

#include "app/Paths.h"
#include "ui/DesktopServices.h"
#include "ui/Messages.h"
#include "ui/ProgramSettings.h"
#include "ui/ShellOpen.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

namespace quorvia::ui {
namespace {
// The Default button sets 20, whereas an absent stored quality reads as 30 when the window opens.
constexpr int kDefaultQuality = 20;  // the "&Default" button's quality
constexpr int kStoredQualityDefault = 30;
}  // namespace

TfrmPreference::TfrmPreference(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmPreference"));
    setWindowTitle(QString::fromUtf8(kPreferenceTitle));
    setModal(true);

    auto* folderLabel = new QLabel(QString::fromUtf8(kLblSnapshotFolder), this);
    edtSnapDir_ = new QLineEdit(this);
    edtSnapDir_->setObjectName(QStringLiteral("edtSnapDir"));
    // The folder changes only through Browse or Default, never by typing.
    edtSnapDir_->setReadOnly(true);
    folderLabel->setBuddy(edtSnapDir_);
    btnOpen_ = new QPushButton(QString::fromUtf8(kBtnOpenAccel), this);
    btnOpen_->setObjectName(QStringLiteral("btnOpen"));
    btnBrows_ = new QPushButton(QString::fromUtf8(kBtnBrowsAccel), this);
    btnBrows_->setObjectName(QStringLiteral("btnBrows"));
    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(edtSnapDir_, 1);
    folderRow->addWidget(btnOpen_);
    folderRow->addWidget(btnBrows_);

    auto* sizeBox = new QGroupBox(QString::fromUtf8(kLblSnapshotSize), this);
    chkFull_ = new QCheckBox(QString::fromUtf8(kChkFullSize), sizeBox);
    chkFull_->setObjectName(QStringLiteral("chkFullSize"));
    chkSmall_ = new QCheckBox(QString::fromUtf8(kChkSmallSize), sizeBox);
    chkSmall_->setObjectName(QStringLiteral("chkSmallSize"));
    auto* sizeRow = new QHBoxLayout(sizeBox);
    sizeRow->addWidget(chkFull_);
    sizeRow->addWidget(chkSmall_);
    auto* formatBox = new QGroupBox(QString::fromUtf8(kLblSnapshotFormat), this);
    chkBmp_ = new QCheckBox(QString::fromUtf8(kChkBmp), formatBox);
    chkBmp_->setObjectName(QStringLiteral("chkBmp"));
    chkJpg_ = new QCheckBox(QString::fromUtf8(kChkJpg), formatBox);
    chkJpg_->setObjectName(QStringLiteral("chkJpg"));
    auto* formatRow = new QHBoxLayout(formatBox);
    formatRow->addWidget(chkBmp_);
    formatRow->addWidget(chkJpg_);
    auto* boxes = new QHBoxLayout;
    boxes->addWidget(sizeBox);
    boxes->addWidget(formatBox);

    lblQuality_ = new QLabel(QString::fromUtf8(kLblJpgQuality), this);
    spnQuality_ = new QSpinBox(this);
    spnQuality_->setObjectName(QStringLiteral("spnQuality"));
    // The spin box and slider both span 1 to 100, so either accepts any value the other sends.
    spnQuality_->setRange(1, 100);
    lblQuality_->setBuddy(spnQuality_);
    sldQuality_ = new QSlider(Qt::Horizontal, this);
    sldQuality_->setObjectName(QStringLiteral("sldQuality"));
    sldQuality_->setRange(1, 100);
    sldQuality_->setTickInterval(10);
    sldQuality_->setTickPosition(QSlider::TicksBelow);
    lblQualityNote_ = new QLabel(QString::fromUtf8(kLblJpgQualityNote), this);
    auto* quality = new QGridLayout;
    quality->addWidget(lblQuality_, 0, 0);
    quality->addWidget(spnQuality_, 0, 1);
    quality->setColumnStretch(2, 1);
    quality->addWidget(sldQuality_, 1, 0, 1, 3);
    quality->addWidget(lblQualityNote_, 2, 0, 1, 3);

    auto* priorityBox = new QGroupBox(QString::fromUtf8(kGrpPriority), this);
    auto* priorityRow = new QHBoxLayout(priorityBox);
    // Ids 0 to 3 equal the radio indexes, so checkedId() is the priority number that is stored;
    // the group makes the four exclusive.
    grpPriority_ = new QButtonGroup(this);
    for (int i = 0; i < 4; ++i) {
        rdoPriority_[i] = new QRadioButton(QString::fromUtf8(kPriorityNames[i]), priorityBox);
        rdoPriority_[i]->setObjectName(QStringLiteral("rdoPriority%1").arg(i));
        grpPriority_->addButton(rdoPriority_[i], i);
        priorityRow->addWidget(rdoPriority_[i]);
    }

    btnOk_ = new QPushButton(QString::fromUtf8(kBtnOk), this);
    btnOk_->setObjectName(QStringLiteral("btnOk"));
    btnOk_->setDefault(true);
    btnCancel_ = new QPushButton(QString::fromUtf8(kBtnCancelAccel), this);
    btnCancel_->setObjectName(QStringLiteral("btnCancel"));
    btnDefault_ = new QPushButton(QString::fromUtf8(kBtnDefaultAccel), this);
    btnDefault_->setObjectName(QStringLiteral("btnDefault"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnDefault_);
    buttons->addStretch(1);
    buttons->addWidget(btnOk_);
    buttons->addWidget(btnCancel_);

    auto* column = new QVBoxLayout(this);
    column->addWidget(folderLabel);
    column->addLayout(folderRow);
    column->addLayout(boxes);
    column->addLayout(quality);
    column->addWidget(priorityBox);
    column->addStretch(1);
    column->addLayout(buttons);

    // Each toggle re-checks the box just cleared if its partner is off too, so one of each pair
    // stays ticked.
    connect(chkFull_, &QCheckBox::toggled, this, [this] { KeepOneChecked(chkFull_, chkSmall_); });
    connect(chkSmall_, &QCheckBox::toggled, this, [this] { KeepOneChecked(chkSmall_, chkFull_); });
    connect(chkBmp_, &QCheckBox::toggled, this, [this] { KeepOneChecked(chkBmp_, chkJpg_); });
    connect(chkJpg_, &QCheckBox::toggled, this, [this] {
        KeepOneChecked(chkJpg_, chkBmp_);
        // JPEG is the only box that also governs the quality controls.
        EnableQuality();
    });
    // Spin box and slider follow each other; Qt emits valueChanged only on a real change, so the
    // pair settles after one round.
    connect(spnQuality_, &QSpinBox::valueChanged, sldQuality_, &QSlider::setValue);
    connect(sldQuality_, &QSlider::valueChanged, spnQuality_, &QSpinBox::setValue);
    connect(btnOpen_, &QPushButton::clicked, this, &TfrmPreference::btnOpenClick);
    connect(btnBrows_, &QPushButton::clicked, this, &TfrmPreference::btnBrowsClick);
    connect(btnDefault_, &QPushButton::clicked, this, &TfrmPreference::btnDefaultClick);
    connect(btnOk_, &QPushButton::clicked, this, &TfrmPreference::btnOkClick);
    // Cancel writes nothing.
    connect(btnCancel_, &QPushButton::clicked, this, &QDialog::reject);
    resize(kWidth, kHeight);
}

// Each box shows its setting (default 1).
void TfrmPreference::showEvent(QShowEvent* event)
{
    // With no stored folder the default output folder is shown.
    edtSnapDir_->setText(QString::fromStdString(ReadSetting(kKeySnapOutPutDir, DefaultOutputFolder())));
    const std::pair<QCheckBox*, const char*> boxes[] = {
        {chkFull_, kKeySnapFullSize}, {chkSmall_, kKeySnapSmallSize}, {chkBmp_, kKeySnapBmp}, {chkJpg_, kKeySnapJpg}};
    // Set all four before the one-of-two rule can react to a half-set pair.
    for (const auto& [box, key] : boxes) {
        const QSignalBlocker block(box);
        box->setChecked(ReadSettingInteger(key, 1) == 1);
    }
    // If stored values leave both boxes of a pair off, full size and BMP are ticked; these calls
    // are not blocked, and the pair is then valid, so the rule does nothing more.
    if (!chkFull_->isChecked() && !chkSmall_->isChecked()) chkFull_->setChecked(true);
    if (!chkBmp_->isChecked() && !chkJpg_->isChecked()) chkBmp_->setChecked(true);
    // Called by hand because the JPEG box's toggled signal was blocked while loading.
    EnableQuality();
    const int quality = ReadSettingInteger(kKeyJpgCmp, kStoredQualityDefault);
    // Clamped to 1..100: a stored 0 shows 1 and a stored 250 shows 100. Setting the spin box moves
    // the slider too.
    spnQuality_->setValue(std::clamp(quality, 1, 100));
    const int priority = ReadSettingInteger(kKeyPriority, 1);
    // An out-of-range priority checks nothing, leaving whichever radio was checked before (none at
    // the first opening).
    if (priority >= 0 && priority < 4) rdoPriority_[priority]->setChecked(true);
    resize(kWidth, kHeight);
    QDialog::showEvent(event);
}

void TfrmPreference::KeepOneChecked(QCheckBox* changed, QCheckBox* other)
{
    // Example: full on and small off; the user clears full, both are off, so full is checked
    // again. That fires toggled once more, which finds full checked and stops.
    if (!changed->isChecked() && !other->isChecked()) changed->setChecked(true);
}

void TfrmPreference::EnableQuality()
{
    const bool on = chkJpg_->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(lblQuality_), static_cast<QWidget*>(spnQuality_),
                       static_cast<QWidget*>(sldQuality_), static_cast<QWidget*>(lblQualityNote_)})
        w->setEnabled(on);
}

void TfrmPreference::btnOpenClick()
{
    // Opens the folder as stored in settings, not the field's text; a field of two characters or
    // fewer opens nothing.
    if (edtSnapDir_->text().size() > 2) OpenOrTell(ReadSetting(kKeySnapOutPutDir, DefaultOutputFolder()));
}

void TfrmPreference::btnBrowsClick()
{
    const std::string folder = ChooseFolder(this, edtSnapDir_->text().toStdString());
    // A cancelled chooser (empty result) or the same folder writes nothing.
    if (folder.empty() || QString::fromStdString(folder) == edtSnapDir_->text()) return;
    // Written at once, whether or not Ok follows.
    WriteSetting(kKeySnapOutPutDir, folder);
    edtSnapDir_->setText(QString::fromStdString(folder));
}

void TfrmPreference::btnDefaultClick()
{
    edtSnapDir_->setText(QString::fromStdString(DefaultOutputFolder()));
    // Each setChecked passes through the toggled handlers; BMP is ticked before JPEG is cleared,
    // and full before small, so the one-of-two rule never sees both off. Clearing JPEG also
    // disables the quality controls.
    chkBmp_->setChecked(true);
    chkJpg_->setChecked(false);
    chkFull_->setChecked(true);
    chkSmall_->setChecked(false);
    rdoPriority_[1]->setChecked(true);
    // Nothing is written here; the defaults are stored only by Ok.
    spnQuality_->setValue(kDefaultQuality);
}

void TfrmPreference::btnOkClick()
{
    const QString folder = edtSnapDir_->text();
    // An empty field stores the default output folder.
    WriteSetting(kKeySnapOutPutDirWrite, folder.isEmpty() ? DefaultOutputFolder() : folder.toStdString());
    WriteSettingInteger(kKeySnapBmp, chkBmp_->isChecked() ? 1 : 0);
    WriteSettingInteger(kKeySnapJpg, chkJpg_->isChecked() ? 1 : 0);
    WriteSettingInteger(kKeySnapFullSize, chkFull_->isChecked() ? 1 : 0);
    WriteSettingInteger(kKeySnapSmallSize, chkSmall_->isChecked() ? 1 : 0);
    if (spnQuality_->value() > 0) WriteSettingInteger(kKeyJpgCmp, spnQuality_->value());
    // checkedId() is -1 when no radio is checked, and then the stored priority is left as it was.
    if (grpPriority_->checkedId() >= 0) WriteSettingInteger(kKeyPriority, grpPriority_->checkedId());
    accept();
}

}  // namespace quorvia::ui
