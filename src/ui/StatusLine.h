#pragma once
// A passing line beside a window's buttons (where a snapshot went): the
// middle of a long path is left out to fit, the whole line is its tooltip,
// and it takes no room from the buttons.
#include <QLabel>
#include <QString>

class QTimer;

namespace quorvia::ui {

class TStatusLine : public QLabel {
    Q_OBJECT
public:
    explicit TStatusLine(QWidget* parent = nullptr);
    // Shown for shownMs, then cleared; 0 keeps it until the next Show or Clear.
    void Show(const QString& line, int shownMs = 30000);
    void Clear();
    // The whole line (also while shortened on screen).
    QString Line() const { return line_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void Fit();

    QString line_;
    QTimer* timer_ = nullptr;
};

}  // namespace quorvia::ui
