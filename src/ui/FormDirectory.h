#pragma once
// The folder picker ("Browse"): a folders-only tree of the file system
// rooted at "/", opening at the folder the caller names (the stored output
// folder when it names none). A path can be typed, and a new folder made
// inside the selected one. A folder on an optical disc is refused with a
// message and the window stays open.
//
// The tree's model reads folders in the background, so rows keep arriving
// after the window shows: until the user touches the tree it keeps the start
// folder in view; after that it keeps still what the user sees.
#include <QDialog>
#include <QPersistentModelIndex>
#include <functional>
#include <string>

class QFileSystemModel;
class QLineEdit;
class QPushButton;
class QTreeView;

namespace quorvia::ui {

// True for the file system types of optical discs.
bool IsCdRomFileSystem(const QByteArray& type);
// The file system type of a folder (QStorageInfo); tests may replace it.
using TFileSystemTypeProbe = std::function<QByteArray(const QString& path)>;
void SetFileSystemTypeProbe(TFileSystemTypeProbe probe);

class TfmDirectory : public QDialog {
    Q_OBJECT
public:
    static constexpr int kWidth = 322;
    static constexpr int kHeight = 351;

    explicit TfmDirectory(QWidget* parent = nullptr);

    // Shows the window modally at startFolder (see SetStartFolder); the
    // chosen folder, empty when cancelled.
    std::string Choose(const std::string& startFolder = {});
    std::string Result() const { return result_; }

    // The folder the next showing opens at: the nearest one that exists of
    // the path and the folders above it; empty means the stored output folder.
    void SetStartFolder(const std::string& path) { startFolder_ = path; }

    QTreeView* Tree() const { return tree_; }
    QLineEdit* PathField() const { return edtPath_; }
    QPushButton* OkButton() const { return btnOk_; }
    QPushButton* NewFolderButton() const { return btnNewFolder_; }
    // Selects a folder in the tree and keeps it in view while folders load.
    void SelectFolder(const QString& path);
    QString SelectedFolder() const;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ApplySelectionRule();
    void RememberView();
    void RestoreView();
    // Goes to the folder typed in the path field; false (after saying why) when it is none.
    bool GoToTypedPath();
    void btnNewFolderClick();
    void RenameFolder(const QPersistentModelIndex& index, const QString& name);
    void btnOkClick();
    void btnCancelClick();

    QFileSystemModel* model_ = nullptr;
    QTreeView* tree_ = nullptr;
    QLineEdit* edtPath_ = nullptr;
    QPushButton* btnNewFolder_ = nullptr;
    QPushButton* btnOk_ = nullptr;
    QPushButton* btnCancel_ = nullptr;
    std::string startFolder_;
    std::string result_;
    // Set once the user clicks, scrolls or types in the tree: from then on
    // the picker never moves the view to the selection by itself.
    bool userMoved_ = false;
    // The row at the top of the view before the model changed, and where it was.
    QPersistentModelIndex anchor_;
    int anchorTop_ = 0;
};

}  // namespace quorvia::ui
