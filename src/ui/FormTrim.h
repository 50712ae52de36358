#pragma once
// The trim window: start and end of the part of a source that is converted,
// picked while the file plays. Writes TrimStart and TrimDuration of the
// current row's job and the row's "Trimmed Length" cell, on "Ok" only.
// Start and end are either taken from the playing preview or typed
// (hh:mm:ss.mmm, mm:ss or seconds) and confirmed with Enter or the "Ok"
// beside the field, which then seeks there.
// Created on first use and kept; each showing opens the current row again.
#include <QDialog>
#include <cstdint>

#include "ui/JobPreviewPaint.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace quorvia {
class TJobList;
}

namespace quorvia::ui {

class TPreviewTransport;

class TfrmTrim : public QDialog {
    Q_OBJECT
public:
    static constexpr int kWidth = 615;
    static constexpr int kHeight = 435;

    explicit TfrmTrim(TJobList& jobs, QWidget* parent = nullptr);
    ~TfrmTrim() override;

    TPreviewTransport& Preview() { return *preview_; }
    int64_t Start() const { return start_; }
    int64_t End() const { return end_; }

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ShowRow();
    void Opened(int64_t duration);
    void ShowTimes();
    void Confirm(bool asEnd);
    void TakePosition(bool asEnd);
    bool TakeTyped(bool asEnd);
    bool TakePendingTyped();
    void SetTime(bool asEnd, int64_t time);
    void btnResetClick();
    void btnOkClick();

    TJobList& jobs_;
    int row_ = -1;
    int64_t start_ = 0;
    int64_t end_ = 0;
    TJobPreviewPainter painter_;
    TPreviewTransport* preview_ = nullptr;

    QLabel* lblSourceName_ = nullptr;
    QLineEdit* edtStart_ = nullptr;
    QLineEdit* edtEnd_ = nullptr;
    QLineEdit* edtTrimLength_ = nullptr;
    QPushButton* btnOk1_ = nullptr;
    QPushButton* btnOk2_ = nullptr;
    QPushButton* btnReset_ = nullptr;
    QPushButton* btnDefault_ = nullptr;
    QPushButton* btnOk_ = nullptr;
    QPushButton* btnCancel_ = nullptr;
};

}  // namespace quorvia::ui
