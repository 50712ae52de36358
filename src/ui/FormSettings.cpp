/*
 * Builds and runs the settings dialog: a profile picker above a parameter panel, with Default, Ok
 * and Cancel below. Each showing rereads the settings file, rebuilds the picker, selects the
 * stored profile and loads the panel for its code; picking another profile reloads the panel. Only
 * Ok writes anything: the panel's values for the chosen code and name, the picker's category
 * states and the current profile. It then runs the confirmed callback and closes. Cancel rejects
 * and writes nothing here.
 */
#include "ui/FormSettings.h"

#include "app/IniFile.h"
#include "profiles/CurrentProfile.h"
#include "ui/Messages.h"
#include "ui/ParameterPanel.h"
#include "ui/ProfilePicker.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace quorvia::ui {

TfrmSettings::TfrmSettings(const std::string& settingsFile, std::function<void()> confirmed, QWidget* parent)
    : QDialog(parent), settingsFile_(settingsFile), confirmed_(std::move(confirmed))
{
    setObjectName(QStringLiteral("frmSettings"));
    setWindowTitle(QString::fromUtf8(kSettingsTitle));
    setModal(true);
    auto* label = new QLabel(QString::fromUtf8(kLblOutputFormat), this);
    picker_ = new TProfilePicker(settingsFile, false, this);
    label->setBuddy(picker_->Field());
    panel_ = new TParameterPanel(TParameterPanel::pmWriteOnConfirm, this);
    btnDefault_ = new QPushButton(QString::fromUtf8(kBtnDefaultAccel), this);
    btnDefault_->setObjectName(QStringLiteral("btnDefault"));
    btnOk_ = new QPushButton(QString::fromUtf8(kBtnOk), this);
    btnOk_->setObjectName(QStringLiteral("btnOk"));
    // None of the three buttons is auto-default, so focusing one does not make it the dialog's
    // default button.
    btnOk_->setAutoDefault(false);
    btnCancel_ = new QPushButton(QString::fromUtf8(kBtnCancelAccel), this);
    btnCancel_->setObjectName(QStringLiteral("btnCancel"));
    btnCancel_->setAutoDefault(false);
    btnDefault_->setAutoDefault(false);

    auto* pickerRow = new QHBoxLayout;
    pickerRow->addWidget(label);
    pickerRow->addWidget(picker_, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnDefault_);
    buttons->addStretch(1);
    buttons->addWidget(btnOk_);
    buttons->addWidget(btnCancel_);
    auto* column = new QVBoxLayout(this);
    column->addLayout(pickerRow);
    column->addWidget(panel_, 1);
    column->addLayout(buttons);

    connect(picker_, &TProfilePicker::ProfileChanged, this, [this] { panel_->Load(picker_->CurrentCode()); });
    connect(btnDefault_, &QPushButton::clicked, panel_, &TParameterPanel::Default);
    connect(btnOk_, &QPushButton::clicked, this, &TfrmSettings::btnOkClick);
    connect(btnCancel_, &QPushButton::clicked, this, &QDialog::reject);
    resize(kWidth, kHeight);
}

void TfrmSettings::showEvent(QShowEvent* event)
{
    // Read at each showing, so a dialog kept between uses starts from what the file holds now.
    const TIniFile settings(settingsFile_);
    const TCurrentProfile current = ReadCurrentProfile(settings, kDefaultFormatNameOnShow);
    // Built before SetCurrent, so the stored name and code are looked up in a fresh list.
    picker_->Build();
    picker_->SetCurrent(current.Name, ReadFormatCode(settings));
    panel_->Load(picker_->CurrentCode());
    // Resized at each showing, so a size the user dragged is not kept.
    resize(kWidth, kHeight);
    QDialog::showEvent(event);
}

void TfrmSettings::btnOkClick()
{
    // The code is read once and used for the panel's store and for the current profile alike.
    const int code = picker_->CurrentCode();
    panel_->StoreAll(code, picker_->CurrentName());
    picker_->StoreCategoryStates();
    TIniFile settings(settingsFile_);
    WriteCurrentProfile(settings, picker_->CurrentName(), code);
    // The callback runs before accept, after the file was written.
    if (confirmed_) confirmed_();
    accept();
}

}  // namespace quorvia::ui
