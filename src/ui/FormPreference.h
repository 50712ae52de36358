/*
 * Declares the preferences dialog. Its widgets are created in the constructor and owned by the
 * dialog through Qt parenting. The public getters hand out those pointers so callers and tests can
 * drive the dialog. The private handlers keep the one-of-two check-box rule, enable the quality
 * controls and serve the four buttons.
 */
#pragma once
// The preferences window: snapshot folder, sizes, formats and JPEG quality,
// and the conversion threads' priority, in section "settings" of the
// program INI. Written only by "&Ok" (and "&Browse", at once).
#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QSpinBox;

namespace quorvia::ui {

class TfrmPreference : public QDialog {
    Q_OBJECT
public:
    // The size the dialog takes when built and again at each showing.
    static constexpr int kWidth = 480;
    static constexpr int kHeight = 390;

    explicit TfrmPreference(QWidget* parent = nullptr);

    QLineEdit* FolderField() const { return edtSnapDir_; }
    QCheckBox* FullSize() const { return chkFull_; }
    QCheckBox* SmallSize() const { return chkSmall_; }
    QCheckBox* Bmp() const { return chkBmp_; }
    QCheckBox* Jpg() const { return chkJpg_; }
    QSpinBox* QualitySpin() const { return spnQuality_; }
    QSlider* QualitySlider() const { return sldQuality_; }
    // index must be 0 to 3; the array is read without a check.
    QRadioButton* Priority(int index) const { return rdoPriority_[index]; }
    QPushButton* OkButton() const { return btnOk_; }
    QPushButton* CancelButton() const { return btnCancel_; }
    QPushButton* DefaultButton() const { return btnDefault_; }
    QPushButton* OpenButton() const { return btnOpen_; }
    QPushButton* BrowsButton() const { return btnBrows_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void KeepOneChecked(QCheckBox* changed, QCheckBox* other);
    void EnableQuality();
    void btnOpenClick();
    void btnBrowsClick();
    void btnDefaultClick();
    void btnOkClick();

    QLineEdit* edtSnapDir_ = nullptr;
    QPushButton* btnOpen_ = nullptr;
    QPushButton* btnBrows_ = nullptr;
    QCheckBox* chkFull_ = nullptr;
    QCheckBox* chkSmall_ = nullptr;
    QCheckBox* chkBmp_ = nullptr;
    QCheckBox* chkJpg_ = nullptr;
    QLabel* lblQuality_ = nullptr;
    QLabel* lblQualityNote_ = nullptr;
    QSpinBox* spnQuality_ = nullptr;
    QSlider* sldQuality_ = nullptr;
    QButtonGroup* grpPriority_ = nullptr;
    // One per priority, each index equal to its id in grpPriority_.
    QRadioButton* rdoPriority_[4] = {};
    QPushButton* btnOk_ = nullptr;
    QPushButton* btnCancel_ = nullptr;
    QPushButton* btnDefault_ = nullptr;
};

}  // namespace quorvia::ui
