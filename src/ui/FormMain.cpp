#include "ui/FormMain.h"

#include "app/GlobalObject.h"
#include "app/Paths.h"
#include "media/Loader.h"
#include "ui/Application.h"
#include "ui/DesktopServices.h"
#include "ui/FormProgress.h"
#include "ui/JobListModel.h"
#include "ui/JobListView.h"
#include "ui/MessageBoxes.h"
#include "ui/Messages.h"
#include "ui/ParameterPanel.h"
#include "ui/PreviewPanel.h"
#include "ui/ProfilePicker.h"
#include "ui/ProgramSettings.h"
#include "ui/ShellOpen.h"
#include "ui/Skins.h"
#include "ui/StatusLine.h"
#include "ui/TypedFolder.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QComboBox>
#include <QFocusEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <utility>

namespace quorvia::ui {
namespace {

// Calls onLeave when the watched field loses the focus to another control
// of its window (not to a popup, a dialog or another program).
class TLeaveFilter : public QObject {
public:
    TLeaveFilter(QObject* parent, std::function<void()> onLeave) : QObject(parent), onLeave_(std::move(onLeave)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::FocusOut) {
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) onLeave_();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> onLeave_;
};

QToolButton* MakeToolButton(QWidget* parent, const char* caption, const char* name)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setText(QString::fromUtf8(caption));
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setMinimumSize(72, 30);
    return b;
}

QFrame* MakeArea(QWidget* parent, const char* name)
{
    auto* f = new QFrame(parent);
    f->setObjectName(QLatin1String(name));
    f->setFrameShape(QFrame::StyledPanel);
    f->setFrameShadow(QFrame::Sunken);
    return f;
}

}  // namespace

TfrmMain::TfrmMain(QWidget* parent) : QMainWindow(parent), CCAVC_(std::make_unique<TFFmpegVCL>())
{
    setObjectName(QStringLiteral("frmMain"));
    // The one global object; a caller (a test) may have made it already
    // and pointed it at other files.
    TGlobalObject& global = CreateGlobalObject();
    settingsIni_ = std::make_unique<TIniFile>(global.SettingsFile());
    formatIni_ = std::make_unique<TIniFile>(global.FormatFile());

    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 6);
    column->setSpacing(6);
    column->addWidget(BuildToolRow());
    auto* grid = new QGridLayout;
    grid->setContentsMargins(6, 0, 6, 0);
    grid->setSpacing(6);
    BuildWorkArea(grid);
    column->addLayout(grid, 1);
    column->addWidget(BuildOutputRow());
    setCentralWidget(central);
    setTabOrder(panel_->Box(TChoiceKey::ckVolume), edtOutPutDir_);

    BuildJobListMenu();
    BuildMenus();
    WirePreview();
    ConnectEditWindows();
    CreateDriver();
    RestoreJobList();
    UpdateButtons();

    SetApplicationTitle(QString::fromStdString(global.ProductName()));
    if (!ApplySkin(ReadSettingInteger(kKeySkinIndex, 0))) ApplySkin(0);
    MarkSkin(CurrentSkin());
    // The application error handler is TApplication::notify, active already.
    LoadLibraries();

    setWindowTitle(QString::fromStdString(global.ProductName() + global.VersionText()));
    resize(kWidth, kHeight);
}

TfrmMain::~TfrmMain()
{
    driver_.reset();
    StopSavingJobList();
    delete preview_;  // its player stops before the job list goes
    // The view and the model observe the job list: they go before it.
    delete lvFiles_;
    delete jobModel_;
    delete picker_;
}

QWidget* TfrmMain::BuildToolRow()
{
    auto* row = new QWidget(this);
    row->setObjectName(QStringLiteral("pnlToolBar"));
    row->setAttribute(Qt::WA_StyledBackground);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(6, 5, 6, 5);
    layout->setSpacing(4);
    btnAdd_ = MakeToolButton(row, kBtnAdd, "btnAdd");
    btnRemove_ = MakeToolButton(row, kBtnRemove, "btnRemove");
    btnClear_ = MakeToolButton(row, kBtnClear, "btnClear");
    btnEdit_ = MakeToolButton(row, kBtnEdit, "btnEdit");
    btnStart_ = MakeToolButton(row, kBtnStart, "btnStart");
    btnSettings_ = MakeToolButton(row, kBtnSettings, "btnSettings");
    btnExit_ = MakeToolButton(row, kBtnExit, "btnExit");
    for (QToolButton* b : {btnAdd_, btnRemove_, btnClear_, btnEdit_, btnStart_, btnSettings_})
        layout->addWidget(b);
    // The room between the buttons and "Exit" holds the passing status line.
    lblStatus_ = new TStatusLine(row);
    lblStatus_->setObjectName(QStringLiteral("lblStatus"));
    lblStatus_->setIndent(8);
    layout->addWidget(lblStatus_, 1);
    layout->addWidget(btnExit_);

    // The run buttons the progress window mirrors; hidden in this layout.
    btnStop_ = new QPushButton(QString::fromUtf8(kBtnStop), row);
    btnStop_->setObjectName(QStringLiteral("btnStop"));
    btnPause_ = new QPushButton(QString::fromUtf8(kBtnPause), row);
    btnPause_->setObjectName(QStringLiteral("btnPause"));
    btnResume_ = new QPushButton(QString::fromUtf8(kBtnResume), row);
    btnResume_->setObjectName(QStringLiteral("btnResume"));
    for (QPushButton* b : {btnStop_, btnPause_, btnResume_}) {
        b->setVisible(false);
        b->setEnabled(false);
    }

    btnSettings_->setVisible(false);
    connect(btnAdd_, &QToolButton::clicked, this, &TfrmMain::btnAddClick);
    connect(btnRemove_, &QToolButton::clicked, this, &TfrmMain::btnRemoveClick);
    connect(btnClear_, &QToolButton::clicked, this, &TfrmMain::btnClearClick);
    connect(btnEdit_, &QToolButton::clicked, this, &TfrmMain::btnEditClick);
    connect(btnStart_, &QToolButton::clicked, this, &TfrmMain::btnStartClick);
    connect(btnSettings_, &QToolButton::clicked, this, &TfrmMain::mnuSettingsClick);
    connect(btnExit_, &QToolButton::clicked, this, &TfrmMain::close);
    connect(btnStop_, &QPushButton::clicked, this, &TfrmMain::btnStopClick);
    connect(btnPause_, &QPushButton::clicked, this, &TfrmMain::btnPauseClick);
    connect(btnResume_, &QPushButton::clicked, this, &TfrmMain::btnResumeClick);
    return row;
}

void TfrmMain::BuildWorkArea(QGridLayout* grid)
{
    jobModel_ = new TJobListModel(jobs_, this);
    lvFiles_ = new TJobListView(*jobModel_, this);
    lvFiles_->setMinimumHeight(120);
    connect(lvFiles_, &QWidget::customContextMenuRequested, this, &TfrmMain::lvFilesContextMenu);
    connect(lvFiles_, &TJobListView::FilesDropped, this, &TfrmMain::AddDropped);
    connect(lvFiles_, &TJobListView::DeletePressed, this, &TfrmMain::btnRemoveClick);
    connect(jobModel_, &TJobListModel::ListSelectionChanged, this, &TfrmMain::UpdateButtons);
    connect(jobModel_, &TJobListModel::ListSelectionChanged, this, &TfrmMain::PanelFollowsSelection);

    pnlProfile_ = MakeArea(this, "pnlProfile");
    pnlProfile_->setFrameShape(QFrame::NoFrame);
    pnlPreview_ = MakeArea(this, "pnlPreview");
    pnlPreview_->setFixedWidth(251);  // room for the 243 x 171 picture panel
    pnlPreview_->setMinimumHeight(179);
    new QVBoxLayout(pnlPreview_);
    BuildPreview();
    BuildProfileArea();

    mmoLog_ = new QPlainTextEdit(this);
    mmoLog_->setObjectName(QStringLiteral("mmoLog"));
    mmoLog_->setReadOnly(true);
    mmoLog_->setVisible(false);

    // The preview sits beside the job list; the profile and its parameters
    // take the whole width below them.
    grid->addWidget(lvFiles_, 0, 0);
    grid->addWidget(pnlPreview_, 0, 1);
    grid->addWidget(pnlProfile_, 1, 0, 1, 2);
    grid->addWidget(mmoLog_, 2, 0, 1, 2);
    grid->setRowStretch(0, 1);
    grid->setColumnStretch(0, 1);
}

void TfrmMain::ShowStatus(const QString& line) { lblStatus_->Show(line); }

QWidget* TfrmMain::BuildOutputRow()
{
    auto* row = new QWidget(this);
    row->setObjectName(QStringLiteral("pnlOutput"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(6, 0, 6, 0);
    layout->setSpacing(4);
    auto* label = new QLabel(QString::fromUtf8(kLblOutputFolder), row);
    edtOutPutDir_ = new QLineEdit(row);
    edtOutPutDir_->setObjectName(QStringLiteral("edtOutPutDir"));
    QPalette fieldColours = edtOutPutDir_->palette();
    fieldColours.setColor(QPalette::Base, QColor(TProfilePicker::kBackground));  // as the profile field
    edtOutPutDir_->setPalette(fieldColours);
    btnBrows_ = new QPushButton(QString::fromUtf8(kBtnBrows), row);
    btnBrows_->setObjectName(QStringLiteral("btnBrows"));
    btnOpen_ = new QPushButton(QString::fromUtf8(kBtnOpen), row);
    btnOpen_->setObjectName(QStringLiteral("btnOpen"));
    btnStartOut_ = new QPushButton(QString::fromUtf8(kBtnStartOut), row);
    btnStartOut_->setObjectName(QStringLiteral("btnStartOut"));
    label->setBuddy(edtOutPutDir_);
    layout->addWidget(label);
    layout->addWidget(edtOutPutDir_, 1);
    layout->addWidget(btnBrows_);
    layout->addWidget(btnOpen_);
    layout->addSpacing(12);
    layout->addWidget(btnStartOut_);
    connect(edtOutPutDir_, &QLineEdit::textChanged, this, &TfrmMain::edtOutPutDirChange);
    // A typed folder is taken on Enter or when another control gets the
    // focus, not on each key nor when a dialog or another program takes it.
    connect(edtOutPutDir_, &QLineEdit::textEdited, this, [this] { outputTyped_ = true; });
    connect(edtOutPutDir_, &QLineEdit::returnPressed, this, &TfrmMain::TakeTypedOutputDir);
    edtOutPutDir_->installEventFilter(new TLeaveFilter(edtOutPutDir_, [this] { TakeTypedOutputDir(); }));
    connect(btnOpen_, &QPushButton::clicked, this, &TfrmMain::btnOpenClick);
    connect(btnBrows_, &QPushButton::clicked, this, &TfrmMain::btnBrowsClick);
    connect(btnStartOut_, &QPushButton::clicked, this, &TfrmMain::btnStartClick);
    return row;
}

// Failure is silent apart from a line in the log; adding or playing retries.
void TfrmMain::LoadLibraries()
{
    TFFmpegLoader& loader = FFLoader();
    if (loader.Loaded(EngineLibraries())) return;
    if (!loader.Load(EngineLibraries())) mmoLog_->appendPlainText(QString::fromStdString(loader.LastError()));
}

void TfrmMain::showEvent(QShowEvent* event)
{
    if (!shownOnce_) {
        shownOnce_ = true;
        FirstShow();
    }
    QMainWindow::showEvent(event);
}

void TfrmMain::FirstShow()
{
    // Where the user left the window, else centred at its own size.
    const QByteArray geometry = QByteArray::fromBase64(QByteArray::fromStdString(ReadSetting(kKeyWindowGeometry, "")));
    if (geometry.isEmpty() || !restoreGeometry(geometry)) {
        resize(kWidth, kHeight);
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            QRect r(QPoint(), frameGeometry().size());
            r.moveCenter(screen->availableGeometry().center());
            move(r.topLeft());
        }
    }
    lvFiles_->RestoreColumnWidths(QString::fromStdString(ReadSetting(kKeyListColumns, "")));

    // Loading the field writes nothing back.
    loadingOutputDir_ = true;
    edtOutPutDir_->setText(QString::fromStdString(ReadSetting(kKeyOutPutDir, DefaultOutputFolder())));
    loadingOutputDir_ = false;

    if (TGlobalObject* global = GlobalObject()) {
        global->SetVersionText(ProgramVersionText());
        setWindowTitle(QString::fromStdString(global->ProductName() + global->VersionText()));
    }
    lvFiles_->BuildColumns();
    RebuildCatalogue();
    if (!recoveryNotice_.isEmpty()) QTimer::singleShot(0, this, [this] { ShowRecoveryNotice(); });
    if (!startFiles_.isEmpty()) {
        // After the window has painted: a long list must not hold it back.
        QTimer::singleShot(0, this, [this] {
            const QStringList files = std::exchange(startFiles_, {});
            AddFiles(files);
        });
    }
}

void TfrmMain::TakeTypedOutputDir()
{
    if (!outputTyped_) return;
    outputTyped_ = false;
    const TTypedFolder typed = CheckTypedFolder(edtOutPutDir_->text());
    bool take = typed.Verdict == TTypedFolder::tfUsable;
    if (typed.Verdict == TTypedFolder::tfRefused) {
        MessageBoxes()->Show(mkWarning, ApplicationTitle(), QString::fromUtf8(kFolderRefused).arg(typed.Path, typed.Reason));
    } else if (typed.Verdict == TTypedFolder::tfMissing &&
               MessageBoxes()->Question(ApplicationTitle(), QString::fromUtf8(kFolderCreateQuestion).arg(typed.Path))) {
        const QString failure = MakeTypedFolder(typed.Path);
        take = failure.isEmpty();
        if (!take)
            MessageBoxes()->Show(mkWarning, ApplicationTitle(), QString::fromUtf8(kFolderNotCreated).arg(typed.Path, failure));
    }
    if (take) {
        const bool same = edtOutPutDir_->text() == typed.Path;
        edtOutPutDir_->setText(typed.Path);
        if (same) edtOutPutDirChange();
        return;
    }
    // Not taken: the field shows the stored folder again.
    loadingOutputDir_ = true;
    edtOutPutDir_->setText(QString::fromStdString(ReadSetting(kKeyOutPutDir, DefaultOutputFolder())));
    loadingOutputDir_ = false;
}

void TfrmMain::edtOutPutDirChange()
{
    if (loadingOutputDir_ || outputTyped_) return;
    WriteSetting(kKeyOutPutDir, edtOutPutDir_->text().toStdString());
    ShowDestinations();
}

// A confirmed folder that differs from the field and is not empty.
void TfrmMain::btnBrowsClick()
{
    const std::string folder = ChooseFolder(this, ReadSetting(kKeyOutPutDir, DefaultOutputFolder()));
    if (folder.empty() || QString::fromStdString(folder) == edtOutPutDir_->text()) return;
    edtOutPutDir_->setText(QString::fromStdString(folder));  // the change handler stores it
}

void TfrmMain::StopAndQuit()
{
    quitAfterRun_ = true;
    // A dialog open now would keep its own loop, and with it the program,
    // running after the window closed: it is answered "no" first, and the
    // stop comes back once that loop has ended.
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && modal != frmProgress_) {
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
        QMetaObject::invokeMethod(this, &TfrmMain::StopAndQuit, Qt::QueuedConnection);
        return;
    }
    close();
}

// Opens the stored folder, not the field's text.
void TfrmMain::btnOpenClick()
{
    if (edtOutPutDir_->text().size() > 2) OpenOrTell(ReadSetting(kKeyOutPutDir, DefaultOutputFolder()));
}

// During a run, closing asks first (a stop signal does not); the run is
// then stopped and the window closes once it is over, with every row's
// account in the saved list. Otherwise the categories' states are stored,
// and the global object goes.
void TfrmMain::closeEvent(QCloseEvent* event)
{
    if (driver_ && driver_->Running()) {
        event->ignore();
        if (!quitAfterRun_) {
            if (!MessageBoxes()->Question(ApplicationTitle(), QString::fromUtf8(kStopQuestion))) return;
            quitAfterRun_ = true;
        }
        btnStopClick();
        return;
    }
    event->accept();
    PreviewStop();
    if (picker_) {
        picker_->HideList();
        if (shownOnce_) picker_->StoreCategoryStates();
    }
    if (shownOnce_) {
        WriteSetting(kKeyWindowGeometry, saveGeometry().toBase64().toStdString());
        WriteSetting(kKeyListColumns, lvFiles_->ColumnWidthsText().toStdString());
    }
    driver_.reset();
    StopSavingJobList();
    if (frmProgress_) frmProgress_->Close();
    FreeGlobalObject();
}

}  // namespace quorvia::ui
