/*
 * Builds the main window's menu bar and the job list's pop-up menu, and keeps their entries and
 * the buttons enabled to match the run state and the list. Most entries connect to the same click
 * handlers as the buttons, so the handlers' own run checks apply however a command arrives. The
 * Edit menu and the pop-up recompute their entries on aboutToShow from the selected row and the
 * driver's state. UpdateButtons covers the buttons and the File menu's entries.
 */
#include "app/GlobalObject.h"
#include "app/Paths.h"
#include "ui/FormMain.h"
#include "ui/JobListView.h"
#include "ui/Messages.h"
#include "ui/ShellOpen.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QToolButton>

namespace quorvia::ui {

// Appends an action with the UTF-8 caption; Qt parents it to the menu, which owns it, and the
// Latin-1 name becomes its object name.
QAction* TfrmMain::AddAction(QMenu* menu, const char* caption, const char* name)
{
    QAction* a = menu->addAction(QString::fromUtf8(caption));
    a->setObjectName(QLatin1String(name));
    return a;
}

void TfrmMain::BuildMenus()
{
    QMenuBar* bar = menuBar();

    mnuFile_ = bar->addMenu(QString::fromUtf8(kMnuFile));
    mnuFile_->setObjectName(QStringLiteral("mnuFile"));
    mnuAdd_ = AddAction(mnuFile_, kMnuAdd, "mnuAdd");
    mnuRemove_ = AddAction(mnuFile_, kMnuRemove, "mnuRemove");
    mnuClear_ = AddAction(mnuFile_, kMnuClear, "mnuClear");
    mnuStart_ = AddAction(mnuFile_, kMnuStart, "mnuStart");
    mnuFile_->addSeparator();
    mnuSettings_ = AddAction(mnuFile_, kMnuSettings, "mnuSettings");
    // Hidden, yet still connected below like every other File entry.
    mnuSettings_->setVisible(false);
    mnuExit_ = AddAction(mnuFile_, kMnuExit, "mnuExit");
    connect(mnuAdd_, &QAction::triggered, this, &TfrmMain::btnAddClick);
    connect(mnuRemove_, &QAction::triggered, this, &TfrmMain::btnRemoveClick);
    connect(mnuClear_, &QAction::triggered, this, &TfrmMain::btnClearClick);
    // btnStartClick returns at once without a driver or during a run, so this entry is harmless
    // whatever its enabled state.
    connect(mnuStart_, &QAction::triggered, this, &TfrmMain::btnStartClick);
    connect(mnuSettings_, &QAction::triggered, this, &TfrmMain::mnuSettingsClick);
    connect(mnuExit_, &QAction::triggered, this, &TfrmMain::close);

    mnuEdit_ = bar->addMenu(QString::fromUtf8(kMnuEdit));
    mnuEdit_->setObjectName(QStringLiteral("mnuEdit"));
    mnuCrop_ = AddAction(mnuEdit_, kMnuCrop, "mnuCrop");
    mnuTrim_ = AddAction(mnuEdit_, kMnuTrim, "mnuTrim");
    mnuEffect_ = AddAction(mnuEdit_, kMnuEffect, "mnuEffect");
    mnuEdit_->addSeparator();
    mnuCheckAll_ = AddAction(mnuEdit_, kMnuCheckAll, "mnuCheckAll");
    mnuUncheckAll_ = AddAction(mnuEdit_, kMnuUncheckAll, "mnuUncheckAll");
    mnuReverseCheck_ = AddAction(mnuEdit_, kMnuReverseCheck, "mnuReverseCheck");
    mnuEdit_->addSeparator();
    mnuCheck_ = AddAction(mnuEdit_, kMnuCheck, "mnuCheck");
    mnuUncheck_ = AddAction(mnuEdit_, kMnuUncheck, "mnuUncheck");
    // Entries are re-enabled each time the menu opens, so they reflect the selection at that
    // moment rather than at build time.
    connect(mnuEdit_, &QMenu::aboutToShow, this, &TfrmMain::mnuEditPopup);
    connect(mnuCheckAll_, &QAction::triggered, this, &TfrmMain::mnuCheckAllClick);
    connect(mnuUncheckAll_, &QAction::triggered, this, &TfrmMain::mnuUncheckAllClick);
    connect(mnuReverseCheck_, &QAction::triggered, this, &TfrmMain::mnuReverseCheckClick);
    connect(mnuCheck_, &QAction::triggered, this, &TfrmMain::mnuCheckClick);
    connect(mnuUncheck_, &QAction::triggered, this, &TfrmMain::mnuUncheckClick);

    mnuTools_ = bar->addMenu(QString::fromUtf8(kMnuTools));
    mnuTools_->setObjectName(QStringLiteral("mnuTools"));
    mnuPreference_ = AddAction(mnuTools_, kMnuPreference, "mnuPreference");
    connect(mnuPreference_, &QAction::triggered, this, &TfrmMain::mnuPreferenceClick);
    // The skin entries are appended to Tools after Preference.
    BuildSkinMenu(mnuTools_);

    mnuHelpMenu_ = bar->addMenu(QString::fromUtf8(kMnuHelpMenu));
    mnuHelpMenu_->setObjectName(QStringLiteral("mnuHelpMenu"));
    mnuHelp_ = AddAction(mnuHelpMenu_, kMnuHelp, "mnuHelp");
    mnuHelpMenu_->addSeparator();
    mnuWebSite_ = AddAction(mnuHelpMenu_, kMnuWebSite, "mnuWebSite");
    mnuSupport_ = AddAction(mnuHelpMenu_, kMnuSupport, "mnuSupport");
    mnuAbout_ = AddAction(mnuHelpMenu_, kMnuAbout, "mnuAbout");
    // Read at click time: the global object is gone once the window closed.
    // Help shows the guide that ships with the program in a window of its own.
    connect(mnuHelp_, &QAction::triggered, this, &TfrmMain::mnuHelpClick);
    connect(mnuWebSite_, &QAction::triggered, this,
            [this] { if (GlobalObject()) OpenLink(GlobalObject()->WebURL()); });
    // The support address is a fixed constant, unlike the web site, which is read from the global
    // object.
    connect(mnuSupport_, &QAction::triggered, this, [this] { OpenLink(kSupportURL); });
    connect(mnuAbout_, &QAction::triggered, this, &TfrmMain::mnuAboutClick);

    // Enabled when the menu opens over a selected row.
    for (QAction* a : {mnuCrop_, mnuTrim_, mnuEffect_}) a->setEnabled(false);
}

void TfrmMain::BuildJobListMenu()
{
    // Parented to the window, so Qt deletes the menu with it.
    pmFiles_ = new QMenu(this);
    pmFiles_->setObjectName(QStringLiteral("pmFiles"));
    pmCrop_ = AddAction(pmFiles_, kPopCrop, "pmCrop");
    pmTrim_ = AddAction(pmFiles_, kPopTrim, "pmTrim");
    pmEffect_ = AddAction(pmFiles_, kPopEffect, "pmEffect");
    pmFiles_->addSeparator();
    pmAdd_ = AddAction(pmFiles_, kPopAdd, "pmAdd");
    pmRemove_ = AddAction(pmFiles_, kPopRemove, "pmRemove");
    pmClear_ = AddAction(pmFiles_, kPopClear, "pmClear");
    pmStart_ = AddAction(pmFiles_, kPopStart, "pmStart");
    pmFiles_->addSeparator();
    pmFileInfo_ = AddAction(pmFiles_, kPopFileInfo, "pmFileInfo");
    // The pop-up's state is likewise set only as it opens.
    connect(pmFiles_, &QMenu::aboutToShow, this, &TfrmMain::pmFilesPopup);
    connect(pmAdd_, &QAction::triggered, this, &TfrmMain::btnAddClick);
    connect(pmRemove_, &QAction::triggered, this, &TfrmMain::btnRemoveClick);
    connect(pmClear_, &QAction::triggered, this, &TfrmMain::btnClearClick);
    connect(pmStart_, &QAction::triggered, this, &TfrmMain::btnStartClick);
    for (QAction* a : {pmCrop_, pmTrim_, pmEffect_}) a->setEnabled(false);
}

// A non-empty list alone is not enough: with three rows and a negative selected index this returns
// false.
bool TfrmMain::HasSelectedRow() const { return !jobs_.Empty() && jobs_.SelectedIndex() >= 0; }

// Adding is always possible outside a run; Remove, Clear and Start need rows.
void TfrmMain::UpdateButtons()
{
    // No driver counts as idle, so the controls work before CreateDriver has run.
    const bool idle = !driver_ || !driver_->Running();
    const bool rows = !jobs_.Empty();
    // Example: idle with an empty list enables Add only; Remove, Clear, Start and the second Start
    // button stay disabled. The pop-up's actions are not touched here.
    btnAdd_->setEnabled(idle);
    mnuAdd_->setEnabled(idle);
    for (QWidget* w : {static_cast<QWidget*>(btnRemove_), static_cast<QWidget*>(btnClear_),
                       static_cast<QWidget*>(btnStart_), static_cast<QWidget*>(btnStartOut_)})
        w->setEnabled(idle && rows);
    for (QAction* a : {mnuRemove_, mnuClear_, mnuStart_}) a->setEnabled(idle && rows);
}

void TfrmMain::mnuEditPopup()
{
    // Check All, Uncheck All and Reverse need a selected row too, not just rows.
    const bool rowSelected = HasSelectedRow();
    // Effect is made visible again each time the menu opens.
    mnuEffect_->setVisible(true);
    for (QAction* a : {mnuCrop_, mnuTrim_, mnuEffect_, mnuCheckAll_, mnuUncheckAll_, mnuReverseCheck_,
                       mnuCheck_, mnuUncheck_})
        a->setEnabled(rowSelected);
}

void TfrmMain::pmFilesPopup()
{
    const bool rowSelected = HasSelectedRow();
    const bool idle = !driver_ || !driver_->Running();
    pmEffect_->setVisible(true);
    // Unlike the buttons, Clear and Start here need a selected row as well as an idle driver.
    for (QAction* a : {pmCrop_, pmTrim_, pmEffect_, pmFileInfo_, pmRemove_, pmClear_, pmStart_})
        a->setEnabled(rowSelected && idle);
    // Add depends only on the run state, matching the Add button.
    pmAdd_->setEnabled(idle);
}

// The "&Edit" tool button drops the job list's menu down below itself.
void TfrmMain::btnEditClick()
{
    // The point (0, height) is the button's bottom-left corner, mapped to screen coordinates, so
    // the menu opens just below it.
    pmFiles_->popup(btnEdit_->mapToGlobal(QPoint(0, btnEdit_->height())));
}

void TfrmMain::lvFilesContextMenu(const QPoint& pos)
{
    // The position arrives in the viewport's coordinates, so it is mapped from the viewport, not
    // from the list widget.
    pmFiles_->popup(lvFiles_->viewport()->mapToGlobal(pos));
}

void TfrmMain::OpenLink(const std::string& url)
{
    // Every link, web site or support, goes through OpenOrTell.
    OpenOrTell(url);
}

}  // namespace quorvia::ui
