#pragma once
// The settings window: a dialog version of the profile picker and the
// parameter panel. It edits the same per-profile values but writes them only
// when the user confirms with "&Ok".
#include <QDialog>
#include <functional>

class QPushButton;

namespace quorvia::ui {

class TProfilePicker;
class TParameterPanel;

class TfrmSettings : public QDialog {
    Q_OBJECT
public:
    static constexpr int kWidth = 475;
    static constexpr int kHeight = 370;

    // confirmed runs after "&Ok" wrote everything (the main window rebuilds
    // its catalogue).
    TfrmSettings(const std::string& settingsFile, std::function<void()> confirmed, QWidget* parent = nullptr);

    TProfilePicker* Picker() const { return picker_; }
    TParameterPanel* Panel() const { return panel_; }
    QPushButton* OkButton() const { return btnOk_; }
    QPushButton* CancelButton() const { return btnCancel_; }
    QPushButton* DefaultButton() const { return btnDefault_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void btnOkClick();

    std::string settingsFile_;
    std::function<void()> confirmed_;
    TProfilePicker* picker_ = nullptr;
    TParameterPanel* panel_ = nullptr;
    QPushButton* btnOk_ = nullptr;
    QPushButton* btnCancel_ = nullptr;
    QPushButton* btnDefault_ = nullptr;
};

}  // namespace quorvia::ui
