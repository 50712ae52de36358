#include "app/Paths.h"
#include "ui/Application.h"
#include "ui/FormAbout.h"
#include "ui/FormGuide.h"
#include "ui/FormMain.h"
#include "ui/MessageBoxes.h"
#include "ui/Messages.h"
#include "ui/FormPreference.h"
#include "ui/FormSettings.h"
#include "ui/ProfilePicker.h"

namespace quorvia::ui {

// Created on first use and kept.
void TfrmMain::mnuPreferenceClick()
{
    if (!frmPreference_) frmPreference_ = new TfrmPreference(this);
    frmPreference_->exec();
}

// Opening stores the main picker's category states first: the window's
// own picker is built from them.
void TfrmMain::mnuSettingsClick()
{
    picker_->StoreCategoryStates();
    if (!frmSettings_) frmSettings_ = new TfrmSettings(settingsIni_->FileName(), [this] { RebuildCatalogue(); }, this);
    frmSettings_->exec();
}

void TfrmMain::mnuAboutClick()
{
    if (!frmAbout_) frmAbout_ = new TfrmAbout(this);
    frmAbout_->exec();
}

// The guide stays open beside the main window; a guide that cannot be read
// is told.
void TfrmMain::mnuHelpClick()
{
    const QString guide = QString::fromStdString(GuideFile());
    if (!frmGuide_) frmGuide_ = new TfrmGuide(this);
    if (!frmGuide_->ShowGuide(guide))
        MessageBoxes()->Show(mkWarning, ApplicationTitle(), QString::fromUtf8(kGuideMissing).arg(guide));
}

}  // namespace quorvia::ui
