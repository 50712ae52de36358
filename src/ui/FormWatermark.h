#pragma once
// The watermark and effects window: text and picture watermarks and the
// colour and exposure settings of one job, every preview frame treated with
// the values on screen through the effects module (the routine the
// conversion uses). "&Ok" writes the job; created anew each time it opens.
#include <QColor>
#include <QDialog>
#include <QFont>
#include <QString>

#include "effects/JobEffects.h"
#include "ui/JobPreviewPaint.h"

class QCheckBox;
class QComboBox;
class QFontComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QSpinBox;

namespace quorvia {
class TJobList;
}

namespace quorvia::ui {

class TPreviewTransport;

// The font, colour and picture-file dialogs of the window (tests answer them).
class IWatermarkDialogs {
public:
    virtual ~IWatermarkDialogs() = default;
    virtual bool ChooseFont(QWidget* parent, QFont& font) = 0;
    virtual bool ChooseColor(QWidget* parent, QColor& color) = 0;
    virtual QString ChooseBitmap(QWidget* parent) = 0;
};
IWatermarkDialogs* WatermarkDialogs();
// Replaces the dialogs (null restores Qt's); returns the previous ones.
IWatermarkDialogs* SetWatermarkDialogs(IWatermarkDialogs* dialogs);

class TfrmWaterMark : public QDialog {
    Q_OBJECT
public:
    static constexpr int kWidth = 786;
    static constexpr int kHeight = 605;

    explicit TfrmWaterMark(TJobList& jobs, QWidget* parent = nullptr);
    ~TfrmWaterMark() override;

    TPreviewTransport& Preview() { return *preview_; }
    // The settings the controls show now.
    TJobEffects Settings() const;

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* BuildTextPage();
    QWidget* BuildImagePage();
    QWidget* BuildEffectPage();
    void ShowRow();
    void LoadControls(const TJobEffects& fx);
    void EnableRules();
    void SettingsChanged();
    void ApplyFontToEdit();
    void btnFontClick();
    void btnColorClick();
    void btnBrowsClick();
    void btnClearTextClick();
    void btnClearImageClick();
    void btnResetClick();
    void btnOkClick();

    TJobList& jobs_;
    int row_ = -1;
    bool loading_ = false;
    QColor color_ = Qt::black;
    TJobPreviewPainter painter_;
    TCropMargins crop_;
    TPreviewTransport* preview_ = nullptr;

    QPlainTextEdit* edtFont_ = nullptr;
    QFontComboBox* suiFontCmb_ = nullptr;
    QComboBox* suiFontSizeCmb_ = nullptr;
    QPushButton* suiColorBoxcmb_ = nullptr;
    QCheckBox* suiChkBold_ = nullptr;
    QCheckBox* suiChkItalic_ = nullptr;
    QCheckBox* suiChkUnderline_ = nullptr;
    QCheckBox* suiChkStrikeOut_ = nullptr;
    QSlider* trcTextHoriz_ = nullptr;
    QSlider* trcTextVert_ = nullptr;
    QLineEdit* edtAddImage_ = nullptr;
    QSlider* trcImageHoriz_ = nullptr;
    QSlider* trcImageVert_ = nullptr;
    QSlider* trcImageAlpha_ = nullptr;
    QRadioButton* rbTransparent1_ = nullptr;
    QRadioButton* rbTransparent2_ = nullptr;
    QSlider* trcBrightness_ = nullptr;
    QSlider* trcContrast_ = nullptr;
    QSlider* trcSaturation_ = nullptr;
    QSlider* trcExposure_ = nullptr;
    QCheckBox* chkProcessText_ = nullptr;
    QCheckBox* chkProcessImage_ = nullptr;
};

}  // namespace quorvia::ui
