#pragma once
// The main window: tool row, job list, profile picker and parameter panel,
// preview area, output folder row, menus, skins and closing. It owns the job
// list, the engine component and the batch driver, and implements the
// driver's surroundings (progress window, prompts, shell, shutdown).
// Split by concern:
//   FormMain.cpp          creation, layout, first showing, output folder row, closing
//   FormMainMenus.cpp     menus, job list context menu, enabling rules, help links
//   FormMainJobs.cpp      adding (dialog, command line, drops), removing, clearing
//   FormMainChecks.cpp    check marks of the job list rows
//   FormMainConvert.cpp   Start, Pause/Resume/Stop, the run's end, snapshots
//   FormMainProfile.cpp   profile picker and parameter panel
//   FormMainWindows.cpp   preferences, settings, folder picker, about
//   FormMainSkins.cpp     the "Skin" menu
//   FormMainRecovery.cpp  the saved job list: restoring it, saving every change
//   FormMain_Preview.cpp  the preview panel's place and its calls from the window
//   FormMain_Edit.cpp     the trim, crop and watermark windows
#include "engine/FFmpegVCL.h"
#include "jobs/BatchDriver.h"
#include "jobs/JobList.h"
#include "jobs/JobListLock.h"
#include "jobs/JobListStore.h"
#include "ui/DesktopServices.h"

#include <QMainWindow>
#include <QSet>
#include <QStringList>
#include <memory>

class QAction;
class QFrame;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTimer;
class QToolButton;
class QVBoxLayout;
class QGridLayout;

namespace quorvia::ui {

class TJobListModel;
class TJobListView;
class TProfilePicker;
class TParameterPanel;
class TfrmProgress;
class TfrmPreference;
class TfrmSettings;
class TfrmAbout;
class TPreviewPanel;
class TfrmInfo;
class TfrmTrim;
class TStatusLine;
class TfrmGuide;

class TfrmMain : public QMainWindow {
    Q_OBJECT
public:
    // The first size: what its layout needs (the target size row made it
    // one row taller than the 522 it had before).
    static constexpr int kWidth = 786;
    static constexpr int kHeight = 549;

    explicit TfrmMain(QWidget* parent = nullptr);
    ~TfrmMain() override;

    QFrame* PreviewArea() const { return pnlPreview_; }
    TJobListView* JobList() const { return lvFiles_; }
    TJobList& Jobs() { return jobs_; }
    TProfilePicker* Picker() const { return picker_; }
    TParameterPanel* Panel() const { return panel_; }
    TfrmProgress* Progress() const { return frmProgress_; }
    TBatchDriver* Driver() const { return driver_.get(); }
    TCustomFFmpegVCL& Engine() { return *CCAVC_; }
    QPlainTextEdit* Log() const { return mmoLog_; }
    TPreviewPanel* Preview() const { return preview_; }
    // A passing line beside the tool buttons (where a snapshot went).
    void ShowStatus(const QString& line);
    TStatusLine* StatusLine() const { return lblStatus_; }
    // Stops the preview (before editing windows, on an emptied list, at a batch's start).
    void PreviewStop();

    // Adds files as "&Add" does after its dialog: files as they are,
    // folders by the media files in them; what is not added is listed in
    // one message with the reasons. Relative paths are taken from the
    // current folder. During a run they wait for its end.
    void AddFiles(const QStringList& paths);
    // Files named on the command line: added once the window is shown.
    void AddFilesAfterStart(const QStringList& paths);
    // Dropped paths, as AddFiles.
    void AddDropped(const QStringList& paths);

    // Rebuilds the catalogue list (the settings window's "&Ok").
    void RebuildCatalogue();

    // A stop signal: closes open dialogs as "no", stops a run without
    // asking, then closes the window (saving the job list) once the run is
    // over.
    void StopAndQuit();

    // Writes the job list as it stands and waits for the disk.
    void SaveJobListNow();
    // The job list's store; null once the window has closed, and when
    // another process keeps the list.
    const TJobListStore* JobStore() const { return jobStore_.get(); }
    bool JobListInUse() const { return jobListInUse_; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // FormMain.cpp
    QWidget* BuildToolRow();
    void BuildWorkArea(QGridLayout* grid);
    QWidget* BuildOutputRow();
    void LoadLibraries();
    void FirstShow();
    void edtOutPutDirChange();
    void TakeTypedOutputDir();
    void btnOpenClick();
    void btnBrowsClick();
    void UpdateButtons();
    // The parameter panel's size check looks at the selected file's length.
    void PanelFollowsSelection();

    // FormMainMenus.cpp
    void BuildMenus();
    void BuildJobListMenu();
    QAction* AddAction(QMenu* menu, const char* caption, const char* name);
    bool HasSelectedRow() const;
    void mnuEditPopup();
    void pmFilesPopup();
    void btnEditClick();
    void lvFilesContextMenu(const QPoint& pos);
    void OpenLink(const std::string& url);

    // FormMainJobs.cpp
    void btnAddClick();
    void btnRemoveClick();
    void btnClearClick();

    // FormMainChecks.cpp
    void mnuCheckAllClick();
    void mnuUncheckAllClick();
    void mnuReverseCheckClick();
    void mnuCheckClick();
    void mnuUncheckClick();

    // FormMainConvert.cpp
    void CreateDriver();
    void btnStartClick();
    void btnStopClick();
    void btnPauseClick();
    void btnResumeClick();
    void RunOver();
    void SnapshotClick();

    // FormMainProfile.cpp
    void BuildProfileArea();
    void ProfileChanged();

    // FormMainWindows.cpp
    void mnuPreferenceClick();
    void mnuSettingsClick();
    void mnuAboutClick();
    void mnuHelpClick();

    // FormMain_Preview.cpp
    void BuildPreview();
    void WirePreview();
    void PreviewFilesAdded();
    void pmFileInfoClick();
    // FormMain_Edit.cpp
    void ConnectEditWindows();
    void mnuTrimClick();
    void mnuCropClick();
    void mnuEffectClick();

    // FormMainRecovery.cpp
    void RestoreJobList();
    void JobListChanged(const TJobListChange& change);
    void ShowRunSummary();
    // The "Destination File" column: the outputs Start would write.
    void ShowDestinations();
    void ShowDestinationsSoon();
    void ShowRecoveryNotice();
    void StopSavingJobList();

    // FormMainSkins.cpp
    void BuildSkinMenu(QMenu* tools);
    void MarkSkin(int index);
    void mnuSkinPopup();
    void mnuSkinClick(int index, bool nowChecked);

    bool shownOnce_ = false;
    bool quitAfterRun_ = false;  // the window closes when the run is over
    bool loadingOutputDir_ = false;
    bool outputTyped_ = false;  // the field holds typed text not yet taken
    QStringList startFiles_;  // command-line files waiting for the first showing
    QStringList filesAfterRun_;  // files that came during a run
    bool destinationsPending_ = false;
    int destinationObserver_ = 0;

    // Jobs and conversion. The driver is declared after what it refers to,
    // so it goes first.
    std::unique_ptr<TFFmpegVCL> CCAVC_;
    TJobList jobs_;
    std::unique_ptr<TJobListLock> jobLock_;  // held while jobStore_ lives
    bool jobListInUse_ = false;
    std::unique_ptr<TJobListStore> jobStore_;
    int jobStoreObserver_ = 0;
    QTimer* saveTimer_ = nullptr;
    QString recoveryNotice_;  // told once the window shows
    std::unique_ptr<TIniFile> settingsIni_;
    std::unique_ptr<TIniFile> formatIni_;
    TDesktopPrompts prompts_;
    TDesktopShellOpen shellOpen_;
    class TShutdownSlot : public IShutdown {
    public:
        void RequestShutdown() override { Shutdown()->RequestShutdown(); }
    } shutdown_;
    TfrmProgress* frmProgress_ = nullptr;
    std::unique_ptr<TBatchDriver> driver_;

    // Windows created on first use and kept.
    TfrmPreference* frmPreference_ = nullptr;
    TfrmSettings* frmSettings_ = nullptr;
    TfrmAbout* frmAbout_ = nullptr;
    TfrmGuide* frmGuide_ = nullptr;
    TfrmInfo* frmInfo_ = nullptr;
    TfrmTrim* frmTrim_ = nullptr;

    // Tool row.
    QToolButton* btnAdd_ = nullptr;
    QToolButton* btnRemove_ = nullptr;
    QToolButton* btnClear_ = nullptr;
    QToolButton* btnEdit_ = nullptr;
    QToolButton* btnStart_ = nullptr;
    QToolButton* btnSettings_ = nullptr;
    QToolButton* btnExit_ = nullptr;
    TStatusLine* lblStatus_ = nullptr;
    // Hidden run buttons.
    QPushButton* btnStop_ = nullptr;
    QPushButton* btnPause_ = nullptr;
    QPushButton* btnResume_ = nullptr;

    // Work area.
    TJobListModel* jobModel_ = nullptr;
    TJobListView* lvFiles_ = nullptr;
    QFrame* pnlProfile_ = nullptr;
    TProfilePicker* picker_ = nullptr;
    TParameterPanel* panel_ = nullptr;
    QFrame* pnlPreview_ = nullptr;
    TPreviewPanel* preview_ = nullptr;
    QLineEdit* edtOutPutDir_ = nullptr;
    QPushButton* btnBrows_ = nullptr;
    QPushButton* btnOpen_ = nullptr;
    QPushButton* btnStartOut_ = nullptr;
    QPlainTextEdit* mmoLog_ = nullptr;

    // Menus.
    QMenu* mnuFile_ = nullptr;
    QAction* mnuAdd_ = nullptr;
    QAction* mnuRemove_ = nullptr;
    QAction* mnuClear_ = nullptr;
    QAction* mnuStart_ = nullptr;
    QAction* mnuSettings_ = nullptr;
    QAction* mnuExit_ = nullptr;

    QMenu* mnuEdit_ = nullptr;
    QAction* mnuCrop_ = nullptr;
    QAction* mnuTrim_ = nullptr;
    QAction* mnuEffect_ = nullptr;
    QAction* mnuCheckAll_ = nullptr;
    QAction* mnuUncheckAll_ = nullptr;
    QAction* mnuReverseCheck_ = nullptr;
    QAction* mnuCheck_ = nullptr;
    QAction* mnuUncheck_ = nullptr;

    QMenu* mnuTools_ = nullptr;
    QAction* mnuPreference_ = nullptr;
    QMenu* mnuSkin_ = nullptr;
    QList<QAction*> mnuSkins_;

    QMenu* mnuHelpMenu_ = nullptr;
    QAction* mnuHelp_ = nullptr;
    QAction* mnuWebSite_ = nullptr;
    QAction* mnuSupport_ = nullptr;
    QAction* mnuAbout_ = nullptr;

    // Context menu of the job list.
    QMenu* pmFiles_ = nullptr;
    QAction* pmCrop_ = nullptr;
    QAction* pmTrim_ = nullptr;
    QAction* pmEffect_ = nullptr;
    QAction* pmAdd_ = nullptr;
    QAction* pmRemove_ = nullptr;
    QAction* pmClear_ = nullptr;
    QAction* pmStart_ = nullptr;
    QAction* pmFileInfo_ = nullptr;
};

}  // namespace quorvia::ui
