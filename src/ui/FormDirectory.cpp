#include "ui/FormDirectory.h"

#include "ui/Application.h"
#include "ui/MessageBoxes.h"
#include "ui/Messages.h"

#include <QDir>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStorageInfo>
#include <QTreeView>
#include <QVBoxLayout>

namespace quorvia::ui {
namespace {

TFileSystemTypeProbe& ProbeSlot()
{
    static TFileSystemTypeProbe slot;
    return slot;
}

QByteArray FileSystemType(const QString& path)
{
    if (ProbeSlot()) return ProbeSlot()(path);
    return QStorageInfo(path).fileSystemType();
}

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
    model_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    model_->setRootPath(QStringLiteral("/"));
    tree_ = new QTreeView(this);
    tree_->setObjectName(QStringLiteral("tvFolders"));
    tree_->setModel(model_);
    tree_->setRootIndex(model_->index(QStringLiteral("/")));
    for (int c = 1; c < model_->columnCount(); ++c) tree_->hideColumn(c);
    tree_->header()->hide();
    tree_->setSelectionMode(QAbstractItemView::SingleSelection);
    label->setBuddy(tree_);
    btnOk_ = new QPushButton(QString::fromUtf8(kBtnOkPlain), this);
    btnOk_->setObjectName(QStringLiteral("btnOk"));
    btnOk_->setDefault(true);
    btnCancel_ = new QPushButton(QString::fromUtf8(kBtnCancelPlain), this);
    btnCancel_->setObjectName(QStringLiteral("btnCancel"));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOk_);
    buttons->addWidget(btnCancel_);
    auto* column = new QVBoxLayout(this);
    column->addWidget(label);
    column->addWidget(tree_, 1);
    column->addLayout(buttons);

    connect(tree_->selectionModel(), &QItemSelectionModel::currentChanged, this, &TfmDirectory::ApplySelectionRule);
    connect(model_, &QFileSystemModel::directoryLoaded, this,
            [this] { tree_->scrollTo(tree_->currentIndex(), QAbstractItemView::PositionAtCenter); });
    connect(btnOk_, &QPushButton::clicked, this, &TfmDirectory::btnOkClick);
    connect(btnCancel_, &QPushButton::clicked, this, &TfmDirectory::btnCancelClick);
    resize(kWidth, kHeight);
}

void TfmDirectory::showEvent(QShowEvent* event)
{
    resize(kWidth, kHeight);
    SelectFolder(QDir::homePath());
    QDialog::showEvent(event);
}

// The folders above it are opened so the selection shows; the model reads
// folders in the background, so the tree scrolls again once they are read.
void TfmDirectory::SelectFolder(const QString& path)
{
    const QModelIndex index = model_->index(path);
    for (QModelIndex up = index.parent(); up.isValid(); up = up.parent()) tree_->expand(up);
    tree_->setCurrentIndex(index);
    tree_->scrollTo(index, QAbstractItemView::PositionAtCenter);
    ApplySelectionRule();
}

QString TfmDirectory::SelectedFolder() const
{
    const QModelIndex index = tree_->currentIndex();
    return index.isValid() ? model_->filePath(index) : QString();
}

// There are no virtual folders under "/": any real folder may be chosen.
void TfmDirectory::ApplySelectionRule() { btnOk_->setEnabled(tree_->currentIndex().isValid()); }

std::string TfmDirectory::Choose()
{
    result_.clear();
    exec();
    return result_;
}

void TfmDirectory::btnOkClick()
{
    const QString path = SelectedFolder();
    if (path.isEmpty()) return;
    if (IsCdRomFileSystem(FileSystemType(path))) {
        result_.clear();
        MessageBoxes()->Show(mkInformation, ApplicationTitle(), QString::fromUtf8(kMsgCdRomFolder));
        return;
    }
    result_ = path.toStdString();
    accept();
}

void TfmDirectory::btnCancelClick()
{
    result_.clear();
    reject();
}

}  // namespace quorvia::ui
