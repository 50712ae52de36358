#pragma once
// The file information window: name, length, container, the first video
// and audio streams' main figures and the prober's whole description of the
// selected job's source. Created once by the main window and reused.
#include <QDialog>
#include <string>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QFormLayout;
class QPushButton;

namespace quorvia::ui {

// The name as the window shows it: the path when shorter than 46 characters,
// otherwise its first 40 characters, "..", its extension and two spaces.
QString ShortFileName(const std::string& path);

class TfrmInfo : public QDialog {
    Q_OBJECT
public:
    static constexpr int kWidth = 407;
    static constexpr int kHeight = 453;

    explicit TfrmInfo(QWidget* parent = nullptr);

    // Fills the window from the file; an empty path clears it. False when the
    // file cannot be read (the window is cleared and shows the reason).
    bool Load(const std::string& path);

    QLineEdit* Box(const char* name) const;
    QLabel* NameLabel() const { return lblName_; }
    QLabel* LengthLabel() const { return lblLength_; }
    QPlainTextEdit* Details() const { return mmoInfo_; }
    QPushButton* OkButton() const { return btnOk_; }

private:
    void ClearAll();
    QLineEdit* AddBox(QFormLayout* form, const char* caption, const char* name);

    QLabel* lblName_ = nullptr;
    QLabel* lblLength_ = nullptr;
    QLineEdit* edtFormat_ = nullptr;
    QLineEdit* edtResloution_ = nullptr;
    QLineEdit* edtBitRate_ = nullptr;
    QLineEdit* edtFrameRate_ = nullptr;
    QLineEdit* edtTotalFrame_ = nullptr;
    QLineEdit* edtAudioForamt_ = nullptr;
    QLineEdit* edtAudioBitRate_ = nullptr;
    QLineEdit* edtSampleRate_ = nullptr;
    QLineEdit* edtChannel_ = nullptr;
    QPlainTextEdit* mmoInfo_ = nullptr;
    QPushButton* btnOk_ = nullptr;
};

}  // namespace quorvia::ui
