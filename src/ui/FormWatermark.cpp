/*
 * Runs the watermark and effects window for the current job row: three tab pages (text, image,
 * effects) beside a preview of the row's source. Each showing queues ShowRow, which loads the
 * job's crop and effects into the controls under the loading_ flag and opens the source. After
 * that, any control change rebuilds a TJobEffects from the controls through Settings and hands it,
 * with the crop, to the painter that draws the preview frames. Font, colour and bitmap choices go
 * through a replaceable IWatermarkDialogs, which by default uses the Qt standard dialogs. Ok
 * writes the settings and the positions the painter last used into the job; closing switches the
 * player's hook off and stops the preview.
 */
#include "ui/FormWatermark.h"

#include "jobs/JobList.h"
#include "ui/EditWindowSupport.h"
#include "ui/FrameSinkWidget.h"
#include "ui/Messages.h"
#include "ui/PreviewTransport.h"
#include "ui/SelectionSlider.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFileDialog>
#include <QFontComboBox>
#include <QFontDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace quorvia::ui {

namespace {

// The default dialogs. Each chooser changes its argument only when the user picks something, and
// reports whether they did.
class TQtWatermarkDialogs : public IWatermarkDialogs {
public:
    bool ChooseFont(QWidget* parent, QFont& font) override
    {
        bool ok = false;
        // getFont sets ok to false on cancel; the passed font is then left as it was.
        const QFont chosen = QFontDialog::getFont(&ok, font, parent);
        if (ok) font = chosen;
        return ok;
    }
    bool ChooseColor(QWidget* parent, QColor& color) override
    {
        // getColor returns an invalid colour on cancel, so the same test decides both the change
        // and the result.
        const QColor chosen = QColorDialog::getColor(color, parent);
        if (chosen.isValid()) color = chosen;
        return chosen.isValid();
    }
    QString ChooseBitmap(QWidget* parent) override
    {
        // A cancelled file dialog gives an empty string, which btnBrowsClick ignores.
        return QFileDialog::getOpenFileName(parent, {}, {}, QString::fromUtf8(kBmpFilter) + QStringLiteral(";;"));
    }
};

TQtWatermarkDialogs qtDialogs;
// The active dialogs start as the Qt ones; SetWatermarkDialogs swaps them.
IWatermarkDialogs* dialogs = &qtDialogs;

// Passed with the source name to EditSourceCaption to build the window title.
constexpr size_t kCaptionLimit = 56;
constexpr size_t kCaptionKept = 50;
// The transparency slider's value after the image is cleared, within its 0 to 255 range.
constexpr int kClearedAlpha = 125;

QSlider* MakeSlider(QWidget* parent, const char* name, int low, int high)
{
    auto* s = new QSlider(Qt::Horizontal, parent);
    s->setObjectName(QLatin1String(name));
    s->setRange(low, high);
    return s;
}

// A slider with its number in an edit that takes a typed number (positions,
// opacity; Enter or leaving the edit moves the slider, anything outside the
// range is not taken) or a spin box set both ways (effects), on one grid row.
QSlider* SliderRow(QGridLayout* grid, int row, const char* caption, const char* name, int low, int high,
                   const char* numberName, bool spin, const char* unit = nullptr)
{
    // The grid was created on its page, so every control of the row is parented to that page.
    QWidget* page = grid->parentWidget();
    QSlider* s = MakeSlider(page, name, low, high);
    auto* label = new QLabel(QString::fromUtf8(caption), page);
    label->setBuddy(s);
    grid->addWidget(label, row, 0);
    grid->addWidget(s, row, 1);
    if (spin) {
        auto* box = new QSpinBox(page);
        box->setObjectName(QLatin1String(numberName));
        box->setRange(low, high);
        // The two-way link does not loop: setValue emits valueChanged only when the value actually
        // changes.
        QObject::connect(s, &QSlider::valueChanged, box, &QSpinBox::setValue);
        QObject::connect(box, &QSpinBox::valueChanged, s, &QSlider::setValue);
        grid->addWidget(box, row, 2);
    } else {
        auto* edit = new TTypedEdit(QStringLiteral("0"), page);
        edit->setObjectName(QLatin1String(numberName));
        edit->setMaximumWidth(48);
        QObject::connect(s, &QSlider::valueChanged, edit, [edit](int v) { edit->setText(QString::number(v)); });
        // editingFinished comes with Enter or with the edit losing focus.
        QObject::connect(edit, &QLineEdit::editingFinished, s, [edit, s, low, high] {
            bool ok = false;
            const int typed = edit->text().trimmed().toInt(&ok);
            // On a 0 to 100 row, a typed 40 moves the slider to 40; 150 or "abc" beeps and
            // restores the slider's value.
            if (ok && typed >= low && typed <= high) {
                s->setValue(typed);
                return;
            }
            // Not a number of the range: the edit shows the slider's value again.
            QApplication::beep();
            edit->setText(QString::number(s->value()));
        });
        grid->addWidget(edit, row, 2);
    }
    // The unit label goes in a fourth column only when there is one, as for the percent rows.
    if (unit) grid->addWidget(new QLabel(QString::fromUtf8(unit), page), row, 3);
    return s;
}

QCheckBox* Check(QWidget* parent, const char* caption, const char* name)
{
    auto* c = new QCheckBox(QString::fromUtf8(caption), parent);
    c->setObjectName(QLatin1String(name));
    return c;
}

}  // namespace

IWatermarkDialogs* WatermarkDialogs() { return dialogs; }

IWatermarkDialogs* SetWatermarkDialogs(IWatermarkDialogs* replacement)
{
    IWatermarkDialogs* old = dialogs;
    // A null replacement brings back the Qt dialogs; the old pointer is returned so a caller can
    // put it back.
    dialogs = replacement ? replacement : &qtDialogs;
    return old;
}

TfrmWaterMark::TfrmWaterMark(TJobList& jobs, QWidget* parent) : QDialog(parent), jobs_(jobs)
{
    setObjectName(QStringLiteral("frmWaterMark"));
    setWindowTitle(QString::fromUtf8(kWaterTitle));
    preview_ = new TPreviewTransport(this);
    // Each preview frame is drawn by the painter, which SettingsChanged keeps fed.
    preview_->Painter = [this](BgrPicture& frame) { painter_.Paint(frame); };
    preview_->Screen()->setFixedSize(364, 236);

    auto* pages = new QTabWidget(this);
    pages->setObjectName(QStringLiteral("pgcWaterMark"));
    pages->addTab(BuildTextPage(), QString::fromUtf8(kPageAddText));
    pages->addTab(BuildImagePage(), QString::fromUtf8(kPageAddImage));
    pages->addTab(BuildEffectPage(), QString::fromUtf8(kPageEffect));

    auto* previewGroup = new QGroupBox(QString::fromUtf8(kGrpSourcePreview), this);
    auto* pv = new QVBoxLayout(previewGroup);
    pv->addWidget(preview_->Screen());
    pv->addWidget(preview_->Slider());
    auto* transport = new QHBoxLayout;
    transport->addWidget(preview_->PlayButton());
    transport->addWidget(preview_->PauseButton());
    transport->addWidget(preview_->TimeLabel(), 1);
    transport->addWidget(preview_->LengthLabel(), 1);
    pv->addLayout(transport);
    pv->addStretch();

    auto* btnOk = EditButton(this, kBtnWaterOk, "btnOk");
    btnOk->setDefault(true);
    auto* btnCancel = EditButton(this, kBtnWaterCancel, "btnCancel");
    connect(btnOk, &QPushButton::clicked, this, &TfrmWaterMark::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* top = new QHBoxLayout;
    top->addWidget(pages, 1);
    top->addWidget(previewGroup);
    LayOutEditWindow(this, top, btnOk, btnCancel, kCopyNoticeEffects);
    resize(kWidth, kHeight);
}

TfrmWaterMark::~TfrmWaterMark() = default;

QWidget* TfrmWaterMark::BuildTextPage()
{
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    // The multi-line edit that holds the watermark text; Settings reads it as WaterText.
    edtFont_ = new QPlainTextEdit(page);
    edtFont_->setObjectName(QStringLiteral("edtFont"));
    edtFont_->setMaximumHeight(70);
    grid->addWidget(edtFont_, 0, 0, 1, 4);
    suiFontCmb_ = new QFontComboBox(page);
    suiFontCmb_->setObjectName(QStringLiteral("suiFontCmb"));
    suiFontSizeCmb_ = new QComboBox(page);
    suiFontSizeCmb_->setObjectName(QStringLiteral("suiFontSizeCmb"));
    suiColorBoxcmb_ = EditButton(page, kBtnColorDialog, "suiColorBoxcmb");
    auto* btnFont = EditButton(page, kBtnFontDialog, "btnFont");
    // The control spans one column with an extra widget beside it over two columns, or three
    // columns on its own.
    const auto labelled = [&](int row, const char* caption, QWidget* w, QWidget* extra) {
        auto* label = new QLabel(QString::fromUtf8(caption), page);
        label->setBuddy(w);
        grid->addWidget(label, row, 0);
        grid->addWidget(w, row, 1, 1, extra ? 1 : 3);
        if (extra) grid->addWidget(extra, row, 2, 1, 2);
    };
    labelled(1, kLblFont, suiFontCmb_, btnFont);
    labelled(2, kLblFontSize, suiFontSizeCmb_, nullptr);
    labelled(3, kLblFontColor, suiColorBoxcmb_, nullptr);
    auto* styles = new QHBoxLayout;
    suiChkBold_ = Check(page, kChkBold, "suiChkBold");
    suiChkItalic_ = Check(page, kChkItalic, "suiChkItalic");
    suiChkUnderline_ = Check(page, kChkUnderline, "suiChkUnderline");
    suiChkStrikeOut_ = Check(page, kChkStrikeOut, "suiChkStrikeOut");
    // Each style box restyles the text edit, and that restyling also pushes the settings to the
    // preview.
    for (QCheckBox* c : {suiChkBold_, suiChkItalic_, suiChkUnderline_, suiChkStrikeOut_}) {
        styles->addWidget(c);
        connect(c, &QCheckBox::toggled, this, &TfrmWaterMark::ApplyFontToEdit);
    }
    grid->addLayout(styles, 4, 0, 1, 4);
    trcTextHoriz_ = SliderRow(grid, 5, kLblHorizontalPosition, "trcTextHoriz", 0, 100, "edtTextHoriz", false, kLblPercent);
    trcTextVert_ = SliderRow(grid, 6, kLblVerticalPosition, "trcTextVert", 0, 100, "edtTextVert", false, kLblPercent);
    auto* clear = EditButton(page, kBtnClearText, "btnClearText");
    grid->addWidget(clear, 7, 0);
    grid->setRowStretch(8, 1);

    // Typing enables or disables the text sliders and restyles the edit, which pushes the new
    // text.
    connect(edtFont_, &QPlainTextEdit::textChanged, this, [this] {
        EnableRules();
        ApplyFontToEdit();
    });
    connect(suiFontCmb_, &QFontComboBox::currentFontChanged, this, &TfrmWaterMark::ApplyFontToEdit);
    // While LoadControls refills the list these still restyle the edit, but SettingsChanged
    // returns early while loading_ is set.
    connect(suiFontSizeCmb_, &QComboBox::currentIndexChanged, this, &TfrmWaterMark::ApplyFontToEdit);
    connect(suiColorBoxcmb_, &QPushButton::clicked, this, &TfrmWaterMark::btnColorClick);
    connect(btnFont, &QPushButton::clicked, this, &TfrmWaterMark::btnFontClick);
    connect(clear, &QPushButton::clicked, this, &TfrmWaterMark::btnClearTextClick);
    // The position sliders push the settings straight away.
    for (QSlider* s : {trcTextHoriz_, trcTextVert_}) connect(s, &QSlider::valueChanged, this, &TfrmWaterMark::SettingsChanged);
    return page;
}

QWidget* TfrmWaterMark::BuildImagePage()
{
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    edtAddImage_ = new QLineEdit(page);
    edtAddImage_->setObjectName(QStringLiteral("edtAddImage"));
    edtAddImage_->setReadOnly(true);
    auto* label = new QLabel(QString::fromUtf8(kLblImage), page);
    auto* brows = EditButton(page, kBtnBrowsImage, "btnBrows");
    label->setBuddy(brows);
    grid->addWidget(label, 0, 0);
    grid->addWidget(edtAddImage_, 0, 1, 1, 2);
    grid->addWidget(brows, 0, 3);
    trcImageHoriz_ = SliderRow(grid, 1, kLblHorizontalPosition, "trcImageHoriz", 0, 100, "edtImageHoriz", false, kLblPercent);
    trcImageVert_ = SliderRow(grid, 2, kLblVerticalPosition, "trcImageVert", 0, 100, "edtImageVert", false, kLblPercent);
    // Transparency has no unit label.
    trcImageAlpha_ = SliderRow(grid, 3, kLblTransparency, "trcImageAlpha", 0, 255, "edtImageAlpha", false);
    rbTransparent1_ = new QRadioButton(QString::fromUtf8(kRbTransparent1), page);
    rbTransparent1_->setObjectName(QStringLiteral("rbTransparent1"));
    rbTransparent2_ = new QRadioButton(QString::fromUtf8(kRbTransparent2), page);
    rbTransparent2_->setObjectName(QStringLiteral("rbTransparent2"));
    // The first style is checked until LoadControls sets the job's style.
    rbTransparent1_->setChecked(true);
    grid->addWidget(rbTransparent1_, 4, 0, 1, 2);
    grid->addWidget(rbTransparent2_, 5, 0, 1, 2);
    auto* clear = EditButton(page, kBtnClearImage, "btnClearImage");
    grid->addWidget(clear, 6, 0);
    grid->setRowStretch(7, 1);

    connect(brows, &QPushButton::clicked, this, &TfrmWaterMark::btnBrowsClick);
    connect(clear, &QPushButton::clicked, this, &TfrmWaterMark::btnClearImageClick);
    // A new image path or a cleared one switches the image sliders and pushes the settings.
    connect(edtAddImage_, &QLineEdit::textChanged, this, [this] {
        EnableRules();
        SettingsChanged();
    });
    for (QSlider* s : {trcImageHoriz_, trcImageVert_, trcImageAlpha_})
        connect(s, &QSlider::valueChanged, this, &TfrmWaterMark::SettingsChanged);
    // One connection covers both buttons: in the exclusive pair, checking either one toggles
    // rbTransparent1_.
    connect(rbTransparent1_, &QRadioButton::toggled, this, &TfrmWaterMark::SettingsChanged);
    return page;
}

QWidget* TfrmWaterMark::BuildEffectPage()
{
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    trcBrightness_ = SliderRow(grid, 0, kLblBrightness, "trcBrightness", 0, 512, "spedtBrightness", true);
    trcContrast_ = SliderRow(grid, 1, kLblContrast, "trcContrast", -100, 100, "spedtContrast", true);
    trcSaturation_ = SliderRow(grid, 2, kLblSaturation, "trcSaturation", 0, 512, "spedtSaturation", true);
    trcExposure_ = SliderRow(grid, 3, kLblExposure, "trcExposure", -255, 512, "spedtExposure", true);
    chkProcessText_ = Check(page, kChkProcessText, "chkProcessText");
    chkProcessImage_ = Check(page, kChkProcessImage, "chkProcessImage");
    grid->addWidget(chkProcessText_, 4, 0, 1, 3);
    grid->addWidget(chkProcessImage_, 5, 0, 1, 3);
    auto* reset = EditButton(page, kBtnCropReset, "btnReset");
    grid->addWidget(reset, 6, 0);
    grid->setRowStretch(7, 1);
    for (QSlider* s : {trcBrightness_, trcContrast_, trcSaturation_, trcExposure_})
        connect(s, &QSlider::valueChanged, this, &TfrmWaterMark::SettingsChanged);
    for (QCheckBox* c : {chkProcessText_, chkProcessImage_})
        connect(c, &QCheckBox::toggled, this, &TfrmWaterMark::SettingsChanged);
    connect(reset, &QPushButton::clicked, this, &TfrmWaterMark::btnResetClick);
    return page;
}

void TfrmWaterMark::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    QMetaObject::invokeMethod(this, [this] { ShowRow(); }, Qt::QueuedConnection);
}

void TfrmWaterMark::ShowRow()
{
    row_ = EditedRow(jobs_);
    if (row_ < 0) return;
    const TlvFilesRecord& job = jobs_.Record(row_);
    // The crop is kept and passed with every SettingsChanged, so the preview draws on the cropped
    // frame.
    crop_ = {job.CropTop, job.CropLeft, job.CropBottom, job.CropRight};
    LoadControls(job.Effects);
    setWindowTitle(QString::fromUtf8(kWaterCaptionPrefix) + EditSourceCaption(job.SourceFile, kCaptionLimit, kCaptionKept));
    preview_->Open(job.SourceFile);
}

void TfrmWaterMark::LoadControls(const TJobEffects& fx)
{
    // While loading_ is set, each control change skips the push to the painter; one push follows
    // at the end.
    loading_ = true;
    trcTextHoriz_->setValue(fx.WaterTextHorz);
    trcTextVert_->setValue(fx.WaterTextVert);
    trcImageHoriz_->setValue(fx.WaterImageHorz);
    trcImageVert_->setValue(fx.WaterImageVert);
    // A negative stored alpha shows as 0.
    trcImageAlpha_->setValue(std::max(fx.WaterImageAlpha, 0));
    (fx.WaterImageStyle == 1 ? rbTransparent1_ : rbTransparent2_)->setChecked(true);
    suiFontSizeCmb_->clear();
    // The size list is rebuilt at each load with 64 entries, from 7 to 70.
    for (int size = 7; size <= 70; ++size) suiFontSizeCmb_->addItem(QString::number(size));
    trcBrightness_->setValue(fx.Brightness);
    trcContrast_->setValue(fx.Contrast);
    trcSaturation_->setValue(fx.Saturation);
    trcExposure_->setValue(fx.Exposure);
    chkProcessText_->setChecked(fx.ProcessText);
    chkProcessImage_->setChecked(fx.ProcessImage);
    // The font fields are loaded only for a job with text; otherwise size 7 and black are set, and
    // the font and style boxes keep what they showed before.
    if (!fx.WaterText.empty()) {
        suiFontCmb_->setCurrentFont(QFont(QString::fromStdString(fx.WaterFont.Name)));
        // A size outside 7 to 70 matches no entry, so the first entry, 7, stays selected.
        suiFontSizeCmb_->setCurrentText(QString::number(fx.WaterFont.Size));
        // The stored colour is read as 0xRRGGBB.
        color_ = QColor::fromRgb(fx.WaterFont.Color);
        suiChkBold_->setChecked(fx.WaterFont.Bold);
        suiChkItalic_->setChecked(fx.WaterFont.Italic);
        suiChkUnderline_->setChecked(fx.WaterFont.Underline);
        suiChkStrikeOut_->setChecked(fx.WaterFont.StrikeOut);
        // The text is set last, so its textChanged restyles the edit with the fonts already
        // loaded.
        edtFont_->setPlainText(QString::fromStdString(fx.WaterText));
    } else {
        suiFontSizeCmb_->setCurrentIndex(0);
        color_ = Qt::black;
    }
    edtAddImage_->setText(QString::fromStdString(fx.WaterImage));
    loading_ = false;
    // With loading_ cleared, one EnableRules and one ApplyFontToEdit run; the latter pushes the
    // loaded settings once.
    EnableRules();
    ApplyFontToEdit();
}

void TfrmWaterMark::EnableRules()
{
    // The text sliders work only with text, and the three image sliders only with an image path.
    const bool text = !edtFont_->toPlainText().isEmpty();
    trcTextHoriz_->setEnabled(text);
    trcTextVert_->setEnabled(text);
    const bool image = !edtAddImage_->text().isEmpty();
    for (QSlider* s : {trcImageHoriz_, trcImageVert_, trcImageAlpha_}) s->setEnabled(image);
}

// The text is shown in its own font and colour.
void TfrmWaterMark::ApplyFontToEdit()
{
    QFont f = suiFontCmb_->currentFont();
    // An empty list gives 0, which becomes 7.
    const int size = suiFontSizeCmb_->currentText().toInt();
    f.setPointSize(size > 0 ? size : 7);
    f.setBold(suiChkBold_->isChecked());
    f.setItalic(suiChkItalic_->isChecked());
    f.setUnderline(suiChkUnderline_->isChecked());
    f.setStrikeOut(suiChkStrikeOut_->isChecked());
    edtFont_->setFont(f);
    QPalette p = edtFont_->palette();
    // The text colour is shown both in the edit and as the colour button's background.
    p.setColor(QPalette::Text, color_);
    edtFont_->setPalette(p);
    QPalette b = suiColorBoxcmb_->palette();
    b.setColor(QPalette::Button, color_);
    suiColorBoxcmb_->setPalette(b);
    // Every font, style or colour change ends with the settings pushed to the preview.
    SettingsChanged();
}

// Built from the controls alone; the size and style come from the edit's font as ApplyFontToEdit
// set it, the family from the combo. The pixel positions are left as TJobEffects sets them, and Ok
// fills them in.
TJobEffects TfrmWaterMark::Settings() const
{
    TJobEffects fx;
    fx.WaterText = edtFont_->toPlainText().toStdString();
    const QFont f = edtFont_->font();
    fx.WaterFont.Name = suiFontCmb_->currentFont().family().toStdString();
    fx.WaterFont.Size = f.pointSize();
    // The alpha byte is dropped, leaving 0xRRGGBB.
    fx.WaterFont.Color = color_.rgb() & 0xFFFFFF;
    fx.WaterFont.Bold = f.bold();
    fx.WaterFont.Italic = f.italic();
    fx.WaterFont.Underline = f.underline();
    fx.WaterFont.StrikeOut = f.strikeOut();
    fx.WaterTextHorz = trcTextHoriz_->value();
    fx.WaterTextVert = trcTextVert_->value();
    fx.WaterImage = edtAddImage_->text().toStdString();
    fx.WaterImageHorz = trcImageHoriz_->value();
    fx.WaterImageVert = trcImageVert_->value();
    fx.WaterImageAlpha = trcImageAlpha_->value();
    // 1 or 2, matching what LoadControls reads back.
    fx.WaterImageStyle = rbTransparent1_->isChecked() ? 1 : 2;
    fx.Brightness = trcBrightness_->value();
    fx.Contrast = trcContrast_->value();
    fx.Saturation = trcSaturation_->value();
    fx.Exposure = trcExposure_->value();
    fx.ProcessText = chkProcessText_->isChecked();
    fx.ProcessImage = chkProcessImage_->isChecked();
    return fx;
}

void TfrmWaterMark::SettingsChanged()
{
    // Nothing reaches the painter while controls are being set in bulk.
    if (loading_) return;
    painter_.SetLive(Settings(), crop_);
}

void TfrmWaterMark::btnFontClick()
{
    // The dialog opens on the font the text edit shows now.
    QFont f = edtFont_->font();
    if (!WatermarkDialogs()->ChooseFont(this, f)) return;
    // The controls are set under loading_, so the preview gets a single push from the
    // ApplyFontToEdit that follows.
    loading_ = true;
    suiFontCmb_->setCurrentFont(f);
    // Clamped to the list: a chosen 72 becomes 70 and 5 becomes 7.
    suiFontSizeCmb_->setCurrentText(QString::number(std::clamp(f.pointSize(), 7, 70)));
    suiChkBold_->setChecked(f.bold());
    suiChkItalic_->setChecked(f.italic());
    suiChkUnderline_->setChecked(f.underline());
    suiChkStrikeOut_->setChecked(f.strikeOut());
    loading_ = false;
    ApplyFontToEdit();
}

void TfrmWaterMark::btnColorClick()
{
    // color_ changes only on a choice, and only then is it applied.
    if (WatermarkDialogs()->ChooseColor(this, color_)) ApplyFontToEdit();
}

void TfrmWaterMark::btnBrowsClick()
{
    const QString file = WatermarkDialogs()->ChooseBitmap(this);
    // A cancelled choice gives an empty name and keeps the current image.
    if (!file.isEmpty()) edtAddImage_->setText(file);
}

void TfrmWaterMark::btnClearTextClick()
{
    // Clearing the text disables the text sliders through textChanged, and the slider resets push
    // the new settings.
    edtFont_->clear();
    trcTextHoriz_->setValue(0);
    trcTextVert_->setValue(0);
}

void TfrmWaterMark::btnClearImageClick()
{
    edtAddImage_->clear();
    trcImageHoriz_->setValue(0);
    trcImageVert_->setValue(0);
    // The alpha goes back to kClearedAlpha, not to 0.
    trcImageAlpha_->setValue(kClearedAlpha);
}

void TfrmWaterMark::btnResetClick()
{
    trcBrightness_->setValue(kNeutralBrightness);
    trcContrast_->setValue(kNeutralContrast);
    trcSaturation_->setValue(kNeutralSaturation);
    trcExposure_->setValue(kNeutralExposure);
    chkProcessText_->setChecked(false);
    chkProcessImage_->setChecked(false);
}

void TfrmWaterMark::btnOkClick()
{
    // The row is checked against the list's current count before it is written.
    if (row_ >= 0 && row_ < jobs_.Count()) {
        TlvFilesRecord& job = jobs_.Record(row_);
        TJobEffects fx = Settings();
        // A watermark the preview never placed keeps no position.
        int32_t tx, ty, ix, iy;
        // LastPositions reports a negative value for a watermark the painter never placed.
        painter_.LastPositions(tx, ty, ix, iy);
        // With tx = -1, WaterTextX is stored as 0 and WaterTextHorz as 0; with tx = 30, WaterTextX
        // is 30 and the slider's percentage is kept.
        fx.WaterTextX = std::max(tx, 0);
        fx.WaterTextY = std::max(ty, 0);
        fx.WaterImageX = std::max(ix, 0);
        fx.WaterImageY = std::max(iy, 0);
        if (tx < 0) fx.WaterTextHorz = 0;
        if (ty < 0) fx.WaterTextVert = 0;
        if (ix < 0) fx.WaterImageHorz = 0;
        if (iy < 0) fx.WaterImageVert = 0;
        // The job's effects are replaced as a whole by what the window shows.
        job.Effects = fx;
        jobs_.RecordChanged(row_);  // the saved job list follows
    }
    accept();
}

void TfrmWaterMark::done(int result)
{
    // The player's hook is switched off before the preview stops, on accept and reject alike.
    preview_->Player().SetHook(false);
    preview_->Stop(true);
    QDialog::done(result);
}

}  // namespace quorvia::ui
