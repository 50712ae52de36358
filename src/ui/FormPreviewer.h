#pragma once
// The engine's preview window on the desktop: a small always-on-top tool
// window, centred on the screen, its client area exactly the picture's size,
// captioned with the picture's time; a left-button press drags it. Closing
// it tells the task to stop previewing.
#include "engine/Previewer.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

namespace quorvia::ui {

class TfrmPreviewer : public QWidget {
    Q_OBJECT
public:
    TfrmPreviewer();
    void ShowPicture(const BgrPicture& bitmap, const QString& caption);
    bool Closed() const { return closed_; }
    const QImage& Picture() const { return picture_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QImage picture_;
    bool closed_ = false;
    bool placed_ = false;
};

// Makes TPreviewer open TfrmPreviewer windows (user-interface thread only).
void InstallPreviewWindows();
// The preview windows now open (for tests and the command line).
QList<TfrmPreviewer*> OpenPreviewWindows();

}  // namespace quorvia::ui
