#include "ui/FormMain.h"
#include "ui/FormCrop.h"
#include "ui/FormTrim.h"
#include "ui/FormWatermark.h"

#include <QAction>

namespace quorvia::ui {

// The Edit menu and the job list's menu (also dropped by the "&Edit" tool
// button) open the editing windows.
void TfrmMain::ConnectEditWindows()
{
    const auto wire = [this](QAction* action, void (TfrmMain::*open)()) {
        connect(action, &QAction::triggered, this, open);
    };
    wire(mnuTrim_, &TfrmMain::mnuTrimClick);
    wire(pmTrim_, &TfrmMain::mnuTrimClick);
    wire(mnuCrop_, &TfrmMain::mnuCropClick);
    wire(pmCrop_, &TfrmMain::mnuCropClick);
    wire(mnuEffect_, &TfrmMain::mnuEffectClick);
    wire(pmEffect_, &TfrmMain::mnuEffectClick);
}

// Created on first use and kept.
void TfrmMain::mnuTrimClick()
{
    if (!HasSelectedRow()) return;
    PreviewStop();  // one file plays at a time: the editing window has its own player
    if (!frmTrim_) frmTrim_ = new TfrmTrim(jobs_, this);
    frmTrim_->exec();
}

// A new window each time.
void TfrmMain::mnuCropClick()
{
    if (!HasSelectedRow()) return;
    PreviewStop();  // one file plays at a time: the editing window has its own player
    TfrmCrop frmCrop(jobs_, this);
    frmCrop.exec();
}

// A new window each time.
void TfrmMain::mnuEffectClick()
{
    if (!HasSelectedRow()) return;
    PreviewStop();  // one file plays at a time: the editing window has its own player
    TfrmWaterMark frmWaterMark(jobs_, this);
    frmWaterMark.exec();
}

}  // namespace quorvia::ui
