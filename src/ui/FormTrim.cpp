/*
 * Runs the trim window: the current job row's source plays in a preview transport while the start
 * and end of the converted part are picked. The picked times are shown in three fields and
 * mirrored as the slider's selection. Each showing clears the fields and queues ShowRow, which
 * opens the row's source; the preview's open callback, Opened, then fills start and end from the
 * job's trim or the full duration. Times come either from the preview position or from typed text
 * through Confirm, and both paths end in SetTime. Ok first takes any still-typed field, then
 * writes the job's trim and its trimmed-length cell. Every way of closing stops the preview.
 */
#include "ui/FormTrim.h"

#include "jobs/JobList.h"
#include "ui/EditWindowSupport.h"
#include "ui/FrameSinkWidget.h"
#include "ui/MessageBoxes.h"
#include "ui/Messages.h"
#include "ui/PreviewTransport.h"
#include "ui/SelectionSlider.h"
#include "ui/TypedTime.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace quorvia::ui {

namespace {

// One millisecond. A length shorter than this, or one that falls short of the whole file by less
// than this, is stored as a TrimDuration of 0.
constexpr int64_t kAlmostNothing = 1000;  // microseconds

// Typed fields get the hint; the other is read-only and left out of the focus chain, for the
// computed length.
QLineEdit* TimeEdit(QWidget* parent, const char* name, bool typed)
{
    auto* e = new TTypedEdit(parent);
    e->setObjectName(QLatin1String(name));
    if (typed) {
        e->setToolTip(QString::fromUtf8(kHintTypedTime));
    } else {
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::NoFocus);
    }
    return e;
}

}  // namespace

TfrmTrim::TfrmTrim(TJobList& jobs, QWidget* parent) : QDialog(parent), jobs_(jobs)
{
    setObjectName(QStringLiteral("frmTrim"));
    setWindowTitle(QString::fromUtf8(kTrimTitle));
    preview_ = new TPreviewTransport(this);
    // Each preview frame is drawn by the job's painter, which ShowRow sets from the record.
    preview_->Painter = [this](BgrPicture& frame) { painter_.Paint(frame); };
    preview_->OnOpened = [this](int64_t duration) { Opened(duration); };
    // Rewound to the start: the labels keep their captions and the length.
    preview_->OnEnded = [this] {
        // Only the slider and the time label are touched; start_, end_ and the three fields keep
        // their values.
        preview_->Slider()->ClearSelection();
        preview_->Slider()->setEnabled(false);
        preview_->TimeLabel()->setText(preview_->PositionText(0));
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
    edtStart_ = TimeEdit(this, "edtStart", true);
    edtEnd_ = TimeEdit(this, "edtEnd", true);
    edtTrimLength_ = TimeEdit(this, "edtTrimLength", false);
    {
        // The length field is painted with the palette's Light colour and black text.
        QPalette p = edtTrimLength_->palette();
        p.setColor(QPalette::Base, palette().color(QPalette::Light));
        p.setColor(QPalette::Text, Qt::black);
        edtTrimLength_->setPalette(p);
    }
    btnOk1_ = EditButton(this, kBtnTakeTime, "btnOk1");
    btnOk2_ = EditButton(this, kBtnTakeEndTime, "btnOk2");
    btnOk1_->setToolTip(QString::fromUtf8(kHintTakeStart));
    btnOk2_->setToolTip(QString::fromUtf8(kHintTakeEnd));
    btnReset_ = EditButton(this, kBtnTrimReset, "btnReset");
    btnDefault_ = EditButton(this, kBtnDefaultAccel, "btnDefault");
    btnOk_ = EditButton(this, kBtnOkPlain, "btnOk");
    btnOk_->setDefault(true);
    btnCancel_ = EditButton(this, kBtnCancelPlain, "btnCancel");

    auto* right = new QGridLayout;
    int r = 0;
    right->addWidget(new QLabel(QString::fromUtf8(kLblTrimSourceName), this), r++, 0, 1, 2);
    right->addWidget(lblSourceName_, r++, 0, 1, 2);
    // Each time row takes two grid rows: the caption, then the edit with its take button beside it
    // when there is one.
    const auto timeRow = [&](const char* caption, QLineEdit* edit, QPushButton* take) {
        auto* label = new QLabel(QString::fromUtf8(caption) + QLatin1Char(' ') + QString::fromUtf8(kLblTimeUnits), this);
        label->setBuddy(edit);
        right->addWidget(label, r++, 0, 1, 2);
        right->addWidget(edit, r, 0);
        if (take) right->addWidget(take, r, 1);
        ++r;
    };
    timeRow(kLblSetStartKeyed, edtStart_, btnOk1_);
    timeRow(kLblSetEndKeyed, edtEnd_, btnOk2_);
    timeRow(kLblTrimLength, edtTrimLength_, nullptr);
    auto* resets = new QHBoxLayout;
    resets->addWidget(btnReset_);
    resets->addWidget(btnDefault_);
    right->addLayout(resets, r++, 0, 1, 2);
    // The stretch below the last row keeps the rows at the top.
    right->setRowStretch(r, 1);

    auto* top = new QHBoxLayout;
    top->addLayout(left);
    top->addSpacing(8);
    top->addLayout(right, 1);
    LayOutEditWindow(this, top, btnOk_, btnCancel_);

    // Both take buttons and Enter in either field go to Confirm, which chooses between typed text
    // and the preview's position.
    connect(btnOk1_, &QPushButton::clicked, this, [this] { Confirm(false); });
    connect(btnOk2_, &QPushButton::clicked, this, [this] { Confirm(true); });
    connect(edtStart_, &QLineEdit::returnPressed, this, [this] { Confirm(false); });
    connect(edtEnd_, &QLineEdit::returnPressed, this, [this] { Confirm(true); });
    connect(btnReset_, &QPushButton::clicked, this, &TfrmTrim::btnResetClick);
    // Default does exactly what Reset does.
    connect(btnDefault_, &QPushButton::clicked, this, &TfrmTrim::btnResetClick);
    connect(btnOk_, &QPushButton::clicked, this, &TfrmTrim::btnOkClick);
    connect(btnCancel_, &QPushButton::clicked, this, &QDialog::reject);

    ChainTabOrder({preview_->Slider(), preview_->PlayButton(), preview_->PauseButton(), edtStart_, btnOk1_, edtEnd_,
                   btnOk2_, btnReset_, btnDefault_, btnOk_, btnCancel_});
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
    // The modified flags are reset, so Confirm takes the preview position until the user types
    // again.
    edtStart_->setModified(false);
    edtEnd_->setModified(false);
    edtTrimLength_->clear();
    preview_->TimeLabel()->clear();
    preview_->LengthLabel()->clear();
    // Opened once the window is on screen, so the display has its size.
    QMetaObject::invokeMethod(this, [this] { ShowRow(); }, Qt::QueuedConnection);
}

void TfrmTrim::ShowRow()
{
    // A negative row means no row is edited; nothing opens and the fields stay empty.
    row_ = EditedRow(jobs_);
    if (row_ < 0) return;
    const TlvFilesRecord& job = jobs_.Record(row_);
    // The painter is set from the record before Open, so the first frame is already drawn with the
    // job's settings.
    painter_.SetFromRecord(job);
    preview_->Open(job.SourceFile);
}

void TfrmTrim::Opened(int64_t duration)
{
    // Opened can only use a row that ShowRow accepted.
    if (row_ < 0) return;
    const TlvFilesRecord& job = jobs_.Record(row_);
    lblSourceName_->setText(EditSourceCaption(job.SourceFile));
    // A negative TrimStart counts as 0. With a TrimDuration of 0 or less the end is the file's
    // duration; otherwise, e.g. start 2,000,000 and duration 5,000,000, the end is 7,000,000 µs.
    start_ = job.TrimStart >= 0 ? job.TrimStart : 0;
    end_ = job.TrimDuration > 0 ? job.TrimStart + job.TrimDuration : duration;
    ShowTimes();
    preview_->Slider()->SetSelection(preview_->SliderPositionOf(start_), preview_->SliderPositionOf(end_));
    // The preview starts at position 0, whatever the start of the selection.
    preview_->TimeLabel()->setText(preview_->PositionText(0));
}

void TfrmTrim::ShowTimes()
{
    edtStart_->setText(EditTimeText(start_));
    edtEnd_->setText(EditTimeText(end_));
    // The length field shows end minus start, with no check here that the end comes after the
    // start.
    edtTrimLength_->setText(EditTimeText(end_ - start_));
}

// Enter in a field or the "Ok" beside it: the time typed there, or, when
// nothing was typed since it was last shown, the preview's time.
void TfrmTrim::Confirm(bool asEnd)
{
    // isModified is true once the user has typed since the field's text was last set, because
    // setText resets the flag.
    if ((asEnd ? edtEnd_ : edtStart_)->isModified())
        TakeTyped(asEnd);
    else
        TakePosition(asEnd);
}

// The position shown becomes the start or the end; nothing while it is 0.
void TfrmTrim::TakePosition(bool asEnd)
{
    const int64_t pts = preview_->Player().CurrentPTS();
    if (pts <= 0) return;
    SetTime(asEnd, pts);
}

// A typed end past the file's end is the file's end; anything else that
// would not give a range inside the file is refused and left in the field
// to be corrected. A time taken seeks the preview there.
bool TfrmTrim::TakeTyped(bool asEnd)
{
    QLineEdit* edit = asEnd ? edtEnd_ : edtStart_;
    const int64_t duration = preview_->Duration();
    const QString typed = edit->text().trimmed();
    // An empty optional means the text could not be read as a time.
    std::optional<int64_t> time = ParseTypedTime(typed.toStdString());
    QString refusal;
    if (!time) {
        refusal = QString::fromUtf8(kTrimNotATime).arg(typed);
    } else if (asEnd) {
        // The end is clamped first: with a 60,000,000 µs file, a typed 75 s becomes 60,000,000,
        // and it is refused only if it is not after start_.
        time = std::min(*time, duration);
        if (*time <= start_)
            refusal = QString::fromUtf8(kTrimEndNotAfterStart).arg(EditTimeText(*time), EditTimeText(start_));
    } else if (*time >= duration) {
        refusal = QString::fromUtf8(kTrimStartBeyondLength).arg(EditTimeText(*time), EditTimeText(duration));
    } else if (*time >= end_) {
        refusal = QString::fromUtf8(kTrimStartNotBeforeEnd).arg(EditTimeText(*time), EditTimeText(end_));
    }
    if (!refusal.isEmpty()) {
        // The field keeps its text and its modified flag, so the next Confirm or Ok tries it
        // again.
        MessageBoxes()->Show(mkWarning, QString::fromUtf8(kTrimTitle), refusal);
        edit->setFocus();
        edit->selectAll();
        return false;
    }
    // SetTime's setText clears the field's modified flag, so a taken value is not taken again.
    SetTime(asEnd, *time);
    preview_->SeekTo(*time);
    return true;
}

// "Ok" of the window takes what is still typed in the fields, as Enter would;
// a start typed past the old end waits for the new end.
bool TfrmTrim::TakePendingTyped()
{
    // The typed start is parsed only to choose the order. With end_ at 10 s, a typed start of 15 s
    // and a typed end of 20 s, the end is taken first, then the start is accepted as 15 < 20.
    const std::optional<int64_t> start = ParseTypedTime(edtStart_->text().trimmed().toStdString());
    const bool startFirst = !start || *start < end_;
    // The first pass handles the end when startFirst is false, the start otherwise.
    for (bool asEnd : {!startFirst, startFirst}) {
        QLineEdit* edit = asEnd ? edtEnd_ : edtStart_;
        // Only fields typed in are taken; the first refusal stops here and keeps the window open.
        if (edit->isModified() && !TakeTyped(asEnd)) return false;
    }
    return true;
}

void TfrmTrim::SetTime(bool asEnd, int64_t time)
{
    (asEnd ? end_ : start_) = time;
    (asEnd ? edtEnd_ : edtStart_)->setText(EditTimeText(time));
    // While the end is not after the start, the length field keeps its last value.
    if (end_ > start_) edtTrimLength_->setText(EditTimeText(end_ - start_));
    TSelectionSlider* slider = preview_->Slider();
    // Only the changed edge of the slider's selection moves.
    if (asEnd)
        slider->SetSelEnd(preview_->SliderPositionOf(end_));
    else
        slider->SetSelStart(preview_->SliderPositionOf(start_));
}

void TfrmTrim::btnResetClick()
{
    // Reset selects the whole file and the slider's full range.
    start_ = 0;
    end_ = preview_->Duration();
    ShowTimes();
    preview_->Slider()->SetSelection(0, preview_->Slider()->maximum());
}

void TfrmTrim::btnOkClick()
{
    // A refused typed time leaves the window open with the field selected.
    if (!TakePendingTyped()) return;
    if (row_ >= 0 && row_ < jobs_.Count()) {
        TlvFilesRecord& job = jobs_.Record(row_);
        const int64_t duration = preview_->Duration();
        // An invalid range falls back to the whole duration as the length.
        const bool rangeValid = start_ >= 0 && end_ > 0 && start_ < end_ && end_ <= duration;
        const int64_t length = rangeValid ? end_ - start_ : duration;
        // A length of 0 or less, e.g. with a duration of 0, clears the trim altogether.
        if (length <= 0) {
            job.TrimStart = 0;
            job.TrimDuration = 0;
        } else {
            job.TrimStart = start_ > 0 ? start_ : 0;
            // With a 60,000,000 µs file and a range of 0 to 59,999,500, the gap of 500 is under
            // kAlmostNothing, so TrimDuration becomes 0; a length of 500 also becomes 0.
            job.TrimDuration = (length < kAlmostNothing || duration - length < kAlmostNothing) ? 0 : length;
            // The cell shows whole seconds, truncated: 59,999,500 / 1,000,000 gives "59". It is
            // set even when TrimDuration is stored as 0.
            jobs_.SetTrimmedLength(row_, std::to_string(length / 1000000));
        }
        jobs_.RecordChanged(row_);  // the saved job list follows
    }
    accept();
}

void TfrmTrim::done(int result)
{
    // done is reached by accept and by reject alike, so the preview stops on every close.
    preview_->Stop(true);
    QDialog::done(result);
}

}  // namespace quorvia::ui
