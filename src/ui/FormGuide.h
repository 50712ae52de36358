#pragma once
// The user guide in a window of the program: the Markdown guide that ships
// beside the program, with its pictures, links opened by the system.
#include <QDialog>

class QTextBrowser;

namespace quorvia::ui {

class TfrmGuide : public QDialog {
    Q_OBJECT
public:
    static constexpr int kWidth = 800;
    static constexpr int kHeight = 640;

    explicit TfrmGuide(QWidget* parent = nullptr);

    // Shows the guide file (Markdown; pictures relative to it); false when it
    // cannot be read.
    bool ShowGuide(const QString& path);
    QTextBrowser* Browser() const { return browser_; }

private:
    QTextBrowser* browser_ = nullptr;
};

}  // namespace quorvia::ui
