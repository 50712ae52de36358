#pragma once
// The folder picker ("Brows"): a folders-only tree of the file system
// rooted at "/", starting at the home folder. A folder on an optical disc is
// refused with a message and the window stays open.
#include <QDialog>
#include <functional>
#include <string>

class QFileSystemModel;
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

    // Shows the window modally; the chosen folder, empty when cancelled.
    std::string Choose();
    std::string Result() const { return result_; }

    QTreeView* Tree() const { return tree_; }
    QPushButton* OkButton() const { return btnOk_; }
    // Selects a folder in the tree (the home folder on show).
    void SelectFolder(const QString& path);
    QString SelectedFolder() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ApplySelectionRule();
    void btnOkClick();
    void btnCancelClick();

    QFileSystemModel* model_ = nullptr;
    QTreeView* tree_ = nullptr;
    QPushButton* btnOk_ = nullptr;
    QPushButton* btnCancel_ = nullptr;
    std::string result_;
};

}  // namespace quorvia::ui
