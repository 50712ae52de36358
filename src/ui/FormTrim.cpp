#include "ui/FormTrim.h"

#include "jobs/JobList.h"
#include "ui/EditWindowSupport.h"
#include "ui/FrameSinkWidget.h"
#include "ui/Messages.h"
#include "ui/PreviewTransport.h"
#include "ui/SelectionSlider.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace quorvia::ui {

namespace {

constexpr int64_t kAlmostNothing = 1000;  // microseconds

QLineEdit* TimeEdit(QWidget* parent, const char* name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::NoFocus);
    return e;
}

}  // namespace

TfrmTrim::TfrmTrim(TJobList& jobs, QWidget* parent) : QDialog(parent), jobs_(jobs)
{
    setObjectName(QStringLiteral("frmTrim"));
    setWindowTitle(QString::fromUtf8(kTrimTitle));
    preview_ = new TPreviewTransport(this);
    preview_->Painter = [this](BgrPicture& frame) { painter_.Paint(frame); };
    preview_->OnOpened = [this](int64_t duration) { Opened(duration); };
    preview_->OnEnded = [this] {
        preview_->Slider()->ClearSelection();
        preview_->Slider()->setEnabled(false);
        preview_->TimeLabel()->setText(QString::fromUtf8(kPreviewClearTime));
        preview_->LengthLabel()->setText(QString::fromUtf8(kPreviewClearTime));
    };
    preview_->Screen()->setFixedSize(372, 260);

    auto* left = new QVBoxLayout;
    left->addWidget(preview_->Screen());
    left->addWidget(preview_->Slider());
    auto* transport = new QHBoxLayout;
    transport->addWidget(preview_->PlayButton());
    transport->addWidget(preview_->PauseButton());
    transport->addSpacing(8);
    transport->addWidget(preview_->TimeLabel(), 1);
    transport->addWidget(preview_->LengthLabel(), 1);
    left->addLayout(transport);
    left->addStretch();

    lblSourceName_ = new QLabel(this);
    lblSourceName_->setObjectName(QStringLiteral("lblSourceName"));
    lblSourceName_->setWordWrap(true);
    edtStart_ = TimeEdit(this, "edtStart");
    edtEnd_ = TimeEdit(this, "edtEnd");
    edtTrimLength_ = TimeEdit(this, "edtTrimLength");
    {
        QPalette p = edtTrimLength_->palette();
        p.setColor(QPalette::Base, palette().color(QPalette::Light));
        p.setColor(QPalette::Text, Qt::black);
        edtTrimLength_->setPalette(p);
    }
    btnOk1_ = EditButton(this, kBtnTakeTime, "btnOk1");
    btnOk2_ = EditButton(this, kBtnTakeTime, "btnOk2");
    btnReset_ = EditButton(this, kBtnTrimReset, "btnReset");
    btnDefault_ = EditButton(this, kBtnDefaultAccel, "btnDefault");
    btnOk_ = EditButton(this, kBtnOkPlain, "btnOk");
    btnOk_->setDefault(true);
    btnCancel_ = EditButton(this, kBtnCancelPlain, "btnCancel");

    auto* right = new QGridLayout;
    int r = 0;
    right->addWidget(new QLabel(QString::fromUtf8(kLblTrimSourceName), this), r++, 0, 1, 2);
    right->addWidget(lblSourceName_, r++, 0, 1, 2);
    const auto timeRow = [&](const char* caption, QLineEdit* edit, QPushButton* take) {
        auto* label = new QLabel(QString::fromUtf8(caption) + QLatin1Char(' ') + QString::fromUtf8(kLblTimeUnits), this);
        label->setBuddy(edit);
        right->addWidget(label, r++, 0, 1, 2);
        right->addWidget(edit, r, 0);
        if (take) right->addWidget(take, r, 1);
        ++r;
    };
    timeRow(kLblSetStart, edtStart_, btnOk1_);
    timeRow(kLblSetEnd, edtEnd_, btnOk2_);
    timeRow(kLblTrimLength, edtTrimLength_, nullptr);
    auto* resets = new QHBoxLayout;
    resets->addWidget(btnReset_);
    resets->addWidget(btnDefault_);
    right->addLayout(resets, r++, 0, 1, 2);
    right->setRowStretch(r, 1);

    auto* top = new QHBoxLayout;
    top->addLayout(left);
    top->addSpacing(8);
    top->addLayout(right, 1);
    LayOutEditWindow(this, top, btnOk_, btnCancel_);

    connect(btnOk1_, &QPushButton::clicked, this, [this] { TakePosition(false); });
    connect(btnOk2_, &QPushButton::clicked, this, [this] { TakePosition(true); });
    connect(btnReset_, &QPushButton::clicked, this, &TfrmTrim::btnResetClick);
    connect(btnDefault_, &QPushButton::clicked, this, &TfrmTrim::btnResetClick);
    connect(btnOk_, &QPushButton::clicked, this, &TfrmTrim::btnOkClick);
    connect(btnCancel_, &QPushButton::clicked, this, &QDialog::reject);

    ChainTabOrder({preview_->Slider(), preview_->PlayButton(), preview_->PauseButton(), btnOk1_, btnOk2_, btnReset_,
                   btnDefault_, btnOk_, btnCancel_});
    resize(kWidth, kHeight);
}

TfrmTrim::~TfrmTrim() = default;

void TfrmTrim::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    resize(kWidth, kHeight);
    // A kept window shows nothing of its last file until this one has opened.
    lblSourceName_->clear();
    edtStart_->clear();
    edtEnd_->clear();
    edtTrimLength_->clear();
    preview_->TimeLabel()->clear();
    preview_->LengthLabel()->clear();
    // Opened once the window is on screen, so the display has its size.
    QMetaObject::invokeMethod(this, [this] { ShowRow(); }, Qt::QueuedConnection);
}

void TfrmTrim::ShowRow()
{
    row_ = EditedRow(jobs_);
    if (row_ < 0) return;
    const TlvFilesRecord& job = jobs_.Record(row_);
    painter_.SetFromRecord(job);
    preview_->Open(job.SourceFile);
}

void TfrmTrim::Opened(int64_t duration)
{
    if (row_ < 0) return;
    const TlvFilesRecord& job = jobs_.Record(row_);
    lblSourceName_->setText(EditSourceCaption(job.SourceFile));
    start_ = job.TrimStart >= 0 ? job.TrimStart : 0;
    end_ = job.TrimDuration > 0 ? job.TrimStart + job.TrimDuration : duration;
    ShowTimes();
    preview_->Slider()->SetSelection(preview_->SliderPositionOf(start_), preview_->SliderPositionOf(end_));
}

void TfrmTrim::ShowTimes()
{
    edtStart_->setText(EditTimeText(start_));
    edtEnd_->setText(EditTimeText(end_));
    edtTrimLength_->setText(EditTimeText(end_ - start_));
}

// The position shown becomes the start or the end; nothing while it is 0.
void TfrmTrim::TakePosition(bool asEnd)
{
    const int64_t pts = preview_->Player().CurrentPTS();
    if (pts <= 0) return;
    (asEnd ? end_ : start_) = pts;
    (asEnd ? edtEnd_ : edtStart_)->setText(EditTimeText(pts));
    if (end_ > start_) edtTrimLength_->setText(EditTimeText(end_ - start_));
    TSelectionSlider* slider = preview_->Slider();
    if (asEnd)
        slider->SetSelEnd(preview_->SliderPositionOf(end_));
    else
        slider->SetSelStart(preview_->SliderPositionOf(start_));
}

void TfrmTrim::btnResetClick()
{
    start_ = 0;
    end_ = preview_->Duration();
    ShowTimes();
    preview_->Slider()->SetSelection(0, preview_->Slider()->maximum());
}

void TfrmTrim::btnOkClick()
{
    if (row_ >= 0 && row_ < jobs_.Count()) {
        TlvFilesRecord& job = jobs_.Record(row_);
        const int64_t duration = preview_->Duration();
        const bool rangeValid = start_ >= 0 && end_ > 0 && start_ < end_ && end_ <= duration;
        const int64_t length = rangeValid ? end_ - start_ : duration;
        if (length <= 0) {
            job.TrimStart = 0;
            job.TrimDuration = 0;
        } else {
            job.TrimStart = start_ > 0 ? start_ : 0;
            job.TrimDuration = (length < kAlmostNothing || duration - length < kAlmostNothing) ? 0 : length;
            jobs_.SetTrimmedLength(row_, std::to_string(length / 1000000));
        }
        jobs_.RecordChanged(row_);  // the saved job list follows
    }
    accept();
}

void TfrmTrim::done(int result)
{
    preview_->Stop(true);
    QDialog::done(result);
}

}  // namespace quorvia::ui
