/*
 * Runs a folder picker made of a QFileSystemModel limited to folders and shown in a QTreeView.
 * Choose stores the start folder and runs the dialog. showEvent selects that folder, or the stored
 * output folder, or the nearest existing one above it, and the current index then drives the path
 * field and the Ok button. userMoved_, set by the event filter, decides whether model changes
 * recentre the selection (RestoreView) or hold the row the user was looking at still (anchor_).
 * New folders are created on disk and then named in place: the delegate hands the typed name to
 * RenameFolder on a later event-loop pass.
 */
#include "ui/FormDirectory.h"

#include "ui/Application.h"
#include "ui/MessageBoxes.h"
#include "ui/Messages.h"
#include "ui/ProgramSettings.h"

#include "app/Paths.h"

#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStorageInfo>
#include <QTreeView>
#include <QVBoxLayout>
#include <filesystem>
#include <system_error>

namespace quorvia::ui {
namespace {

TFileSystemTypeProbe& ProbeSlot()
{
    // A function-local static; it stays empty until SetFileSystemTypeProbe fills it.
    static TFileSystemTypeProbe slot;
    return slot;
}

QByteArray FileSystemType(const QString& path)
{
    // With no probe installed, the type comes from QStorageInfo.
    if (ProbeSlot()) return ProbeSlot()(path);
    return QStorageInfo(path).fileSystemType();
}

void PickerMessage(const QString& text) { MessageBoxes()->Show(mkInformation, ApplicationTitle(), text); }

// The folder that exists nearest to the path: itself or the first folder above it.
QString ExistingFolder(QString path)
{
    // An empty path is not entered into the loop and falls through to the home folder. For
    // example, "/data/new/sub" where only "/data" exists returns "/data".
    path = QDir::cleanPath(path);
    while (!path.isEmpty() && !QFileInfo(path).isDir()) {
        const QString up = QFileInfo(path).path();
        // At the root, path() returns the same string, so without this check the loop would never
        // end.
        if (up == path) break;
        path = up;
    }
    return QFileInfo(path).isDir() ? path : QDir::homePath();
}

// Hands the name typed in place to the window; the renaming waits until the
// editor has closed, as the model moves the row it renames.
class TFolderNameDelegate : public QStyledItemDelegate {
public:
    using TRename = std::function<void(const QPersistentModelIndex&, const QString&)>;
    TFolderNameDelegate(QObject* parent, TRename rename) : QStyledItemDelegate(parent), rename_(std::move(rename)) {}
    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override
    {
        // Nothing is written to the model here. The trimmed text goes out with a persistent index,
        // so the index stays valid after the rename moves the row.
        if (auto* edit = qobject_cast<QLineEdit*>(editor)) rename_(QPersistentModelIndex(index), edit->text().trimmed());
    }

private:
    TRename rename_;
};

}  // namespace

bool IsCdRomFileSystem(const QByteArray& type)
{
    const QByteArray t = type.toLower();
    return t == "iso9660" || t == "udf";
}

void SetFileSystemTypeProbe(TFileSystemTypeProbe probe) { ProbeSlot() = std::move(probe); }

TfmDirectory::TfmDirectory(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmDirectory"));
    setWindowTitle(QString::fromUtf8(kDirectoryTitle));
    setModal(true);
    auto* label = new QLabel(QString::fromUtf8(kLblSelectDirectory), this);
    model_ = new QFileSystemModel(this);
    // Folders only, without "." and "..".
    model_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    // Writable so a new folder can be named in place; the tree starts no
    // renaming of its own (see the edit triggers).
    model_->setReadOnly(false);
    model_->setRootPath(QStringLiteral("/"));
    tree_ = new QTreeView(this);
    tree_->setObjectName(QStringLiteral("tvFolders"));
    tree_->setModel(model_);
    tree_->setRootIndex(model_->index(QStringLiteral("/")));
    // Only the name column stays visible.
    for (int c = 1; c < model_->columnCount(); ++c) tree_->hideColumn(c);
    tree_->header()->hide();
    tree_->setSelectionMode(QAbstractItemView::SingleSelection);
    tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree_->setItemDelegate(new TFolderNameDelegate(tree_, [this](const QPersistentModelIndex& index, const QString& name) {
        // Deferred with a zero timer so RenameFolder runs after the editor has closed.
        QTimer::singleShot(0, this, [this, index, name] { RenameFolder(index, name); });
    }));
    // Whole pixels, so the view can be held exactly where the user left it.
    tree_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    label->setBuddy(tree_);

    auto* pathLabel = new QLabel(QString::fromUtf8(kLblFolderPath), this);
    edtPath_ = new QLineEdit(this);
    edtPath_->setObjectName(QStringLiteral("edtPath"));
    pathLabel->setBuddy(edtPath_);
    btnNewFolder_ = new QPushButton(QString::fromUtf8(kBtnNewFolder), this);
    btnNewFolder_->setObjectName(QStringLiteral("btnNewFolder"));
    // Not auto-default, so Enter on a focused New Folder or Cancel button does not take the
    // default role away from Ok.
    btnNewFolder_->setAutoDefault(false);
    btnOk_ = new QPushButton(QString::fromUtf8(kBtnOkPlain), this);
    btnOk_->setObjectName(QStringLiteral("btnOk"));
    btnOk_->setDefault(true);
    btnCancel_ = new QPushButton(QString::fromUtf8(kBtnCancelPlain), this);
    btnCancel_->setObjectName(QStringLiteral("btnCancel"));
    btnCancel_->setAutoDefault(false);

    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(pathLabel);
    pathRow->addWidget(edtPath_, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnNewFolder_);
    buttons->addStretch(1);
    buttons->addWidget(btnOk_);
    buttons->addWidget(btnCancel_);
    auto* column = new QVBoxLayout(this);
    column->addWidget(label);
    column->addWidget(tree_, 1);
    column->addLayout(pathRow);
    column->addLayout(buttons);

    connect(tree_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
        edtPath_->setText(SelectedFolder());
        ApplySelectionRule();
    });
    // After a rename in place, the path field shows the new name.
    connect(model_, &QFileSystemModel::fileRenamed, this, [this] { edtPath_->setText(SelectedFolder()); });
    // The model's own handlers run first (connected by setModel), so the
    // view has taken in the change when the view is restored.
    connect(model_, &QAbstractItemModel::rowsAboutToBeInserted, this, &TfmDirectory::RememberView);
    connect(model_, &QAbstractItemModel::rowsAboutToBeRemoved, this, &TfmDirectory::RememberView);
    connect(model_, &QAbstractItemModel::layoutAboutToBeChanged, this, &TfmDirectory::RememberView);
    connect(model_, &QAbstractItemModel::rowsInserted, this, &TfmDirectory::RestoreView);
    connect(model_, &QAbstractItemModel::rowsRemoved, this, &TfmDirectory::RestoreView);
    connect(model_, &QAbstractItemModel::layoutChanged, this, &TfmDirectory::RestoreView);
    // Mouse and wheel events reach the viewport, keys reach the tree, and the scroll bar is
    // watched for drags; all of them set userMoved_. The path field is watched for Enter.
    tree_->viewport()->installEventFilter(this);
    tree_->installEventFilter(this);
    tree_->verticalScrollBar()->installEventFilter(this);
    edtPath_->installEventFilter(this);
    connect(btnNewFolder_, &QPushButton::clicked, this, &TfmDirectory::btnNewFolderClick);
    connect(btnOk_, &QPushButton::clicked, this, &TfmDirectory::btnOkClick);
    connect(btnCancel_, &QPushButton::clicked, this, &TfmDirectory::btnCancelClick);
    resize(kWidth, kHeight);
}

void TfmDirectory::showEvent(QShowEvent* event)
{
    resize(kWidth, kHeight);
    // The caller's start folder wins; otherwise the stored output folder setting is used, with the
    // program's default as its fallback.
    const std::string start = startFolder_.empty() ? ReadSetting(kKeyOutPutDir, DefaultOutputFolder()) : startFolder_;
    SelectFolder(ExistingFolder(QString::fromStdString(start)));
    QDialog::showEvent(event);
}

bool TfmDirectory::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (watched == edtPath_) {
        if (type == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            // Enter goes to the typed folder instead of closing the window.
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                GoToTypedPath();
                return true;
            }
        }
        return QDialog::eventFilter(watched, event);
    }
    // The event is still passed on; this only records that the user has touched the tree.
    if (type == QEvent::MouseButtonPress || type == QEvent::Wheel || type == QEvent::KeyPress) userMoved_ = true;
    return QDialog::eventFilter(watched, event);
}

// The folders above it are opened so the selection shows.
void TfmDirectory::SelectFolder(const QString& path)
{
    const QModelIndex index = model_->index(path);
    for (QModelIndex up = index.parent(); up.isValid(); up = up.parent()) tree_->expand(up);
    // Cleared so a folder the code selects counts as the start again, and model changes keep
    // recentring on it until the user touches the tree.
    userMoved_ = false;
    tree_->setCurrentIndex(index);
    tree_->scrollTo(index, QAbstractItemView::PositionAtCenter);
    edtPath_->setText(SelectedFolder());
    ApplySelectionRule();
}

void TfmDirectory::RememberView()
{
    if (!userMoved_) return;
    // The row at the top-left of the viewport and its current y position, recorded before the
    // change moves anything.
    anchor_ = tree_->indexAt(QPoint(0, 0));
    anchorTop_ = anchor_.isValid() ? tree_->visualRect(anchor_).top() : 0;
}

// Rows arriving above what the user looks at must not move it.
void TfmDirectory::RestoreView()
{
    // Before the user has touched the tree, every model change recentres on the selection instead.
    if (!userMoved_) {
        if (tree_->currentIndex().isValid()) tree_->scrollTo(tree_->currentIndex(), QAbstractItemView::PositionAtCenter);
        return;
    }
    if (!anchor_.isValid()) return;
    QScrollBar* bar = tree_->verticalScrollBar();
    // The scroll bar moves by as far as the anchor row moved. For example, if the row was at 0 and
    // is now at 120, the view scrolls down 120 so the row is back at the top. This relies on
    // per-pixel scrolling.
    bar->setValue(bar->value() + tree_->visualRect(anchor_).top() - anchorTop_);
    // Cleared, so a later change without a RememberView first leaves the view alone.
    anchor_ = QPersistentModelIndex();
}

QString TfmDirectory::SelectedFolder() const
{
    const QModelIndex index = tree_->currentIndex();
    return index.isValid() ? model_->filePath(index) : QString();
}

// There are no virtual folders under "/": any real folder may be chosen.
void TfmDirectory::ApplySelectionRule() { btnOk_->setEnabled(tree_->currentIndex().isValid()); }

bool TfmDirectory::GoToTypedPath()
{
    const QString typed = edtPath_->text().trimmed();
    if (typed.isEmpty()) {
        // Nothing typed: the selection stands.
        edtPath_->setText(SelectedFolder());
        return true;
    }
    QString path = typed;
    // "~" and paths starting with "~/" are expanded to the home folder.
    if (path == QLatin1String("~") || path.startsWith(QLatin1String("~/"))) path = QDir::homePath() + path.mid(1);
    // Relative paths are resolved against the selected folder, or the home folder when none is
    // selected. For example, "../tmp" typed while "/srv" is selected becomes "/tmp" after
    // cleanPath.
    if (QDir::isRelativePath(path)) path = QDir(SelectedFolder().isEmpty() ? QDir::homePath() : SelectedFolder()).filePath(path);
    path = QDir::cleanPath(path);
    if (!QFileInfo(path).isDir()) {
        // The message shows the text exactly as typed, not the resolved path.
        PickerMessage(QString::fromUtf8(kMsgNoSuchFolder).arg(typed));
        return false;
    }
    SelectFolder(path);
    return true;
}

// "New Folder", else "New Folder 2", "New Folder 3"...; the user names it in place.
void TfmDirectory::btnNewFolderClick()
{
    const QString parent = SelectedFolder();
    if (parent.isEmpty()) {
        PickerMessage(QString::fromUtf8(kMsgSelectParentFolder));
        return;
    }
    const QString base = QString::fromUtf8(kNewFolderName);
    QString name = base;
    // The existence check also counts a file of that name, so a file can push the number up.
    for (int n = 2; QFileInfo::exists(parent + QLatin1Char('/') + name); ++n) name = QStringLiteral("%1 %2").arg(base).arg(n);
    const QString path = QDir(parent).filePath(name);
    std::error_code error;
    if (!std::filesystem::create_directory(std::filesystem::path(path.toStdString()), error)) {
        // create_directory returns false without an error when the folder already exists, so the
        // message is given a reason anyway.
        if (!error) error = std::make_error_code(std::errc::file_exists);
        PickerMessage(QString::fromUtf8(kMsgFolderNotCreated).arg(parent, QString::fromStdString(error.message())));
        return;
    }
    // SelectFolder also resets userMoved_, so the new folder is kept centred while the model picks
    // it up. edit then opens the in-place editor, which the tree's edit triggers would not open.
    SelectFolder(path);
    tree_->setFocus();
    tree_->edit(tree_->currentIndex());
}

// Only a name that can be used, and the reason otherwise; the folder stays selected.
void TfmDirectory::RenameFolder(const QPersistentModelIndex& index, const QString& name)
{
    // The index is invalid if the row has gone since the editor closed.
    if (!index.isValid()) return;
    const QString old = model_->fileName(index);
    if (name == old) return;
    // Any rejected name leaves the folder under its old name and still selected.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name == QLatin1String(".") || name == QLatin1String("..")) {
        PickerMessage(QString::fromUtf8(kMsgFolderNameInvalid));
        return;
    }
    const QDir folder = QFileInfo(model_->filePath(index)).dir();
    // Any existing entry counts, whether file or folder.
    if (QFileInfo::exists(folder.filePath(name))) {
        PickerMessage(QString::fromUtf8(kMsgFolderNameTaken).arg(name));
        return;
    }
    if (!model_->setData(index, name)) {
        PickerMessage(QString::fromUtf8(kMsgFolderNotRenamed).arg(old, name));
        return;
    }
    // The row moves when it is renamed, so it is looked up again by its new path to reselect it.
    const QModelIndex renamed = model_->index(folder.filePath(name));
    tree_->setCurrentIndex(renamed);
    tree_->scrollTo(renamed);
}

std::string TfmDirectory::Choose(const std::string& startFolder)
{
    // startFolder_ stays set, so later showings open there too. Only btnOkClick fills result_; any
    // other close returns it empty.
    startFolder_ = startFolder;
    result_.clear();
    exec();
    return result_;
}

void TfmDirectory::btnOkClick()
{
    // A path typed but not yet gone to is what the user means.
    if (edtPath_->text() != SelectedFolder() && !GoToTypedPath()) return;
    const QString path = SelectedFolder();
    // Covers a typed path that failed or a tree with nothing current; the window stays open.
    if (path.isEmpty()) return;
    if (IsCdRomFileSystem(FileSystemType(path))) {
        // Refused: result_ is emptied and the window stays open for another choice.
        result_.clear();
        MessageBoxes()->Show(mkInformation, ApplicationTitle(), QString::fromUtf8(kMsgCdRomFolder));
        return;
    }
    result_ = path.toStdString();
    accept();
}

void TfmDirectory::btnCancelClick()
{
    // Emptied so Result() reports the cancel even after an earlier choice.
    result_.clear();
    reject();
}

}  // namespace quorvia::ui
