#pragma once
// The "Video Options" and "Audio Options" groups: ten boxes filled from the
// current profile's choice lists in the format INI and set to the user's
// values in the program INI.
//
// Two modes: the main window's panel writes every accepted change at once;
// the settings window's panel writes nothing until its window confirms
// (StoreAll), and validates typed values when a box loses the focus.
#include "profiles/ChoiceList.h"
#include "profiles/FormatProfile.h"

#include <QWidget>
#include <string>

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;

namespace quorvia::ui {

class TParameterPanel : public QWidget {
    Q_OBJECT
public:
    enum TMode { pmWriteOnChange, pmWriteOnConfirm };

    TParameterPanel(TMode mode, QWidget* parent = nullptr);

    // Fills and sets the boxes for a profile. Loading writes nothing; a
    // profile never set up shows its default choices.
    void Load(int code);
    // Main mode: stores all default choices of a profile never set up (run
    // before its first change is written, and at the start of a batch).
    void EnsureSetUp();
    int Code() const { return code_; }

    // The frame size check, on leaving the box and at the start of a batch.
    // False when the text was refused.
    bool CheckFrameSize();

    // "Default": main mode refills, selects and writes the defaults; confirm
    // mode only selects them.
    void Default();

    // What the size check knows of the file it is for (the selected row):
    // length in seconds, picture size and rate (0 unknown). The panel warns
    // when the target size leaves too few bits for the picture.
    void SetSourceFacts(double seconds, int width, int height, double frameRate);

    // Confirm mode: writes every box to the profile section of `code`.
    void StoreAll(int code, const std::string& description);

    QComboBox* Box(TChoiceKey key) const;
    QComboBox* ZoomBox() const { return zoom_; }
    QComboBox* TargetSizeBox() const { return targetSize_; }
    // Main mode's "Default" button; the window lays it out.
    QPushButton* DefaultButton() const { return btnDefault_; }
    QGroupBox* VideoGroup() const { return grpVideo_; }
    QGroupBox* AudioGroup() const { return grpAudio_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QComboBox* MakeBox(QWidget* parent, const char* name, bool editable);
    void Fill(QComboBox* box, TChoiceKey key);
    void FillZoom();
    void SetText(QComboBox* box, const std::string& text);
    void SelectIndex(QComboBox* box, int index);
    void ApplyGroupRule();
    bool NeverSetUp() const;
    void SelectDefaults();
    void Connect();

    // Change handlers (main mode writes).
    void VideoEncoderChange();
    void FrameRateChange();
    void ZoomChange();
    void TargetSizeChange();
    void UpdateSizeRule();
    // The target size typed or picked, megabytes; 0 for "off" or no number.
    double TargetSize() const;
    void FrameSizePicked();
    bool TypedValueChange(TChoiceKey key);
    void ListItemChange(TChoiceKey key);
    bool ValidateTyped(TChoiceKey key);
    void Refuse(QComboBox* box, const char* message);
    bool FilterKey(QComboBox* box, QKeyEvent* key);

    TMode mode_;
    TFormatProfileStore store_;
    int code_ = kDefaultFormatCode;
    bool loading_ = false;
    bool checking_ = false;

    QGroupBox* grpVideo_ = nullptr;
    QGroupBox* grpAudio_ = nullptr;
    QComboBox* frameSize_ = nullptr;
    QComboBox* videoEncoder_ = nullptr;
    QComboBox* videoBitRate_ = nullptr;
    QComboBox* frameRate_ = nullptr;
    QComboBox* zoom_ = nullptr;
    QComboBox* targetSize_ = nullptr;
    QLabel* sizeWarning_ = nullptr;  // shown when the target size is too small
    double sourceSeconds_ = 0;
    int sourceWidth_ = 0, sourceHeight_ = 0;
    double sourceRate_ = 0;
    QComboBox* sampleRate_ = nullptr;
    QComboBox* audioBitRate_ = nullptr;
    QComboBox* audioEncoder_ = nullptr;
    QComboBox* channel_ = nullptr;
    QComboBox* volume_ = nullptr;
    QPushButton* btnDefault_ = nullptr;
    QLabel* copyNotice_ = nullptr;  // shown for the copy-streams profiles
};

}  // namespace quorvia::ui
