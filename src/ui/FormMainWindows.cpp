#include "ui/FormAbout.h"
#include "ui/FormMain.h"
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

}  // namespace quorvia::ui
