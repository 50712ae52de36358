#pragma once
// A horizontal slider that also shows a selected range (the trim range) as a
// band along its groove. The range is in slider units; an empty range
// (start >= end) shows nothing.
#include <QSlider>

namespace quorvia::ui {

class TSelectionSlider : public QSlider {
    Q_OBJECT
public:
    explicit TSelectionSlider(QWidget* parent = nullptr);

    void SetSelection(int start, int end);
    void SetSelStart(int start) { SetSelection(start, selEnd_); }
    void SetSelEnd(int end) { SetSelection(selStart_, end); }
    void ClearSelection() { SetSelection(0, 0); }
    int SelStart() const { return selStart_; }
    int SelEnd() const { return selEnd_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int selStart_ = 0;
    int selEnd_ = 0;
};

}  // namespace quorvia::ui
