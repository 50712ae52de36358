/*
 * Builds the video and audio groups of combo boxes, fills them from the current profile's choice
 * lists, sets them to its stored values through a TFormatProfileStore, and writes the user's
 * changes back. In pmWriteOnChange mode each change handler writes at once, first calling
 * EnsureSetUp so that a never-set-up profile gets all its defaults stored. In pmWriteOnConfirm
 * mode the handlers write nothing and StoreAll writes every box on request. The loading_ flag
 * stops writes while Load and SelectDefaults set boxes in code, and checking_ stops nested checks
 * while a message box holds the focus. UpdateSizeRule recomputes the target size state and its
 * warning whenever a box it reads or the source facts change.
 */
#include "ui/ParameterPanel.h"

#include "ui/EditWindowSupport.h"
#include "jobs/NumberText.h"
#include "jobs/TargetSize.h"
#include "profiles/ProfileVocabulary.h"

#include "app/GlobalObject.h"
#include "app/Paths.h"
#include "profiles/ProfileDefaults.h"
#include "ui/Application.h"
#include "ui/ItemPainting.h"
#include "ui/MessageBoxes.h"
#include "ui/Messages.h"
#include "ui/ParameterRules.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <utility>

namespace quorvia::ui {
namespace {

// Stored zoom words; a zoom box index is a position in this array, and Load matches only the first
// three.
constexpr const char* kZoomValues[] = {"full", "lbox", "pan", "center"};
// Position of the letter box item in the zoom box, which SelectDefaults selects.
constexpr int kLetterBoxIndex = 1;
constexpr const char* kZoomKey = "paraZoom";

// Label in column 0, box in column 1; the buddy link makes the label's mnemonic move the focus to
// the box.
void AddRow(QGridLayout* grid, int row, const char* caption, QComboBox* box)
{
    auto* label = new QLabel(QString::fromUtf8(caption));
    label->setBuddy(box);
    grid->addWidget(label, row, 0);
    grid->addWidget(box, row, 1);
}

// For an editable box this is the edit text, so a typed value that is not listed is returned too.
std::string Text(const QComboBox* box) { return box->currentText().toStdString(); }

// The program's two INI files, as the global object names them.
TFormatProfileStore ProgramStore()
{
    // Without a global object the default file paths are used.
    if (const TGlobalObject* g = GlobalObject()) return {g->FormatFile(), g->SettingsFile()};
    return {DefaultFormatFile(), DefaultSettingsFile()};
}

}  // namespace

TParameterPanel::TParameterPanel(TMode mode, QWidget* parent)
    : QWidget(parent), mode_(mode), store_(ProgramStore())
{
    setObjectName(QStringLiteral("pnlParameterBoxes"));
    grpVideo_ = new QGroupBox(QString::fromUtf8(kGrpVideoOptions), this);
    grpVideo_->setObjectName(QStringLiteral("grpVideo"));
    grpAudio_ = new QGroupBox(QString::fromUtf8(kGrpAudioOptions), this);
    grpAudio_->setObjectName(QStringLiteral("grpAudio"));

    frameSize_ = MakeBox(grpVideo_, "cboFrameSize", true);
    videoEncoder_ = MakeBox(grpVideo_, "cboVideoEncoder", false);
    videoBitRate_ = MakeBox(grpVideo_, "cboVideoBitRate", true);
    frameRate_ = MakeBox(grpVideo_, "cboFrameRate", false);
    zoom_ = MakeBox(grpVideo_, "cboZoom", false);
    targetSize_ = MakeBox(grpVideo_, "cboTargetSize", true);
    targetSize_->addItem(QString::fromUtf8(kTargetSizeOff));
    for (const char* size : kTargetSizes) targetSize_->addItem(QString::fromUtf8(size));
    // Shows every size at once, with no scrolling.
    targetSize_->setMaxVisibleItems(targetSize_->count());
    targetSize_->setToolTip(QString::fromUtf8(kHintTargetSize));
    sampleRate_ = MakeBox(grpAudio_, "cboSampleRate", true);
    audioBitRate_ = MakeBox(grpAudio_, "cboAudioBitRate", true);
    audioEncoder_ = MakeBox(grpAudio_, "cboAudioEncoder", false);
    channel_ = MakeBox(grpAudio_, "cboChannel", false);
    volume_ = MakeBox(grpAudio_, "cboVolume", false);
    channel_->setMinimumContentsLength(15);  // "stereo 2 channels" stays whole

    auto* video = new QGridLayout(grpVideo_);
    video->setContentsMargins(6, 4, 6, 4);
    video->setVerticalSpacing(3);
    AddRow(video, 0, kLblFrameSize, frameSize_);
    AddRow(video, 1, kLblVideoEncoder, videoEncoder_);
    AddRow(video, 2, kLblVideoBitRate, videoBitRate_);
    AddRow(video, 3, kLblFrameRate, frameRate_);
    AddRow(video, 4, kLblZoom, zoom_);
    AddRow(video, 5, kLblTargetSize, targetSize_);
    // Only the box column stretches, so the labels keep their width.
    video->setColumnStretch(1, 1);

    auto* audio = new QGridLayout(grpAudio_);
    audio->setContentsMargins(6, 4, 6, 4);
    audio->setVerticalSpacing(3);
    AddRow(audio, 0, kLblSampleRate, sampleRate_);
    AddRow(audio, 1, kLblAudioBitRate, audioBitRate_);
    AddRow(audio, 2, kLblAudioEncoder, audioEncoder_);
    AddRow(audio, 3, kLblChannel, channel_);
    AddRow(audio, 4, kLblVolume, volume_);
    audio->setColumnStretch(1, 1);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto* row = new QHBoxLayout;
    // Equal stretch factors give both groups the same width.
    row->addWidget(grpVideo_, 1);
    row->addWidget(grpAudio_, 1);
    column->addLayout(row);
    // Hidden until ApplyGroupRule finds a copy-streams profile.
    copyNotice_ = CopyNoticeLabel(kCopyNoticePanel, this);
    copyNotice_->hide();
    column->addWidget(copyNotice_);
    // Starts with no text; UpdateSizeRule sets its text and visibility.
    sizeWarning_ = CopyNoticeLabel("", this);
    sizeWarning_->setObjectName(QStringLiteral("lblSizeWarning"));
    sizeWarning_->hide();
    column->addWidget(sizeWarning_);
    // Only the write-on-change mode gets a Default button; in the other mode btnDefault_ stays
    // null.
    if (mode_ == pmWriteOnChange) {
        btnDefault_ = new QPushButton(QString::fromUtf8(kBtnDefault), this);
        btnDefault_->setObjectName(QStringLiteral("btnDefault"));
        // Placed by the window (beside the profile field).
        connect(btnDefault_, &QPushButton::clicked, this, &TParameterPanel::Default);
    }
    // Tab order: video boxes top to bottom, then audio, then "Default".
    QWidget* order[] = {frameSize_, videoEncoder_, videoBitRate_, frameRate_, zoom_, targetSize_,
                        sampleRate_, audioBitRate_, audioEncoder_, channel_, volume_};
    // Each call puts order[i] after order[i-1], chaining all eleven boxes.
    for (size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);
    if (btnDefault_) setTabOrder(volume_, btnDefault_);
    // Signals are wired last, once every box they name exists.
    Connect();
}

QComboBox* TParameterPanel::MakeBox(QWidget* parent, const char* name, bool editable)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setEditable(editable);
    // NoInsert keeps Enter from adding typed text to the list.
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setItemDelegate(new TChoiceItemDelegate(box));
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    box->setMinimumContentsLength(7);
    box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    if (editable) {
        // Completion would turn a typed "1" into a listed "1000".
        box->setCompleter(nullptr);
        // Key presses are filtered on both the line edit and the box; eventFilter watches
        // focus-out only on the box itself.
        box->lineEdit()->installEventFilter(this);
        box->installEventFilter(this);
    }
    return box;
}

// Zoom and target size have no key; a key outside these cases gives nullptr.
QComboBox* TParameterPanel::Box(TChoiceKey key) const
{
    switch (key) {
    case TChoiceKey::ckVideoSize: return frameSize_;
    case TChoiceKey::ckVideoBitRate: return videoBitRate_;
    case TChoiceKey::ckFrameRate: return frameRate_;
    case TChoiceKey::ckVideoEncoder: return videoEncoder_;
    case TChoiceKey::ckAudioBitRate: return audioBitRate_;
    case TChoiceKey::ckSampleRate: return sampleRate_;
    case TChoiceKey::ckAudioEncoder: return audioEncoder_;
    case TChoiceKey::ckChannel: return channel_;
    case TChoiceKey::ckVolume: return volume_;
    }
    return nullptr;
}

void TParameterPanel::Connect()
{
    // activated fires only on a user's choice, not on setCurrentIndex in code, so programmatic
    // selection never reaches these handlers.
    connect(videoEncoder_, &QComboBox::activated, this, &TParameterPanel::VideoEncoderChange);
    connect(frameRate_, &QComboBox::activated, this, &TParameterPanel::FrameRateChange);
    connect(zoom_, &QComboBox::activated, this, &TParameterPanel::ZoomChange);
    connect(frameSize_, &QComboBox::activated, this, &TParameterPanel::FrameSizePicked);
    connect(targetSize_, &QComboBox::activated, this, &TParameterPanel::TargetSizeChange);
    // textEdited fires only on typing, not on setEditText, so Load's edit text does not run this
    // handler.
    connect(targetSize_->lineEdit(), &QLineEdit::textEdited, this, &TParameterPanel::TargetSizeChange);
    // The warning follows every box it depends on.
    for (QComboBox* box : {frameSize_, frameRate_, audioBitRate_, audioEncoder_})
        connect(box, &QComboBox::currentTextChanged, this, [this] { UpdateSizeRule(); });
    // Typed numeric boxes are validated and written both on a pick and on every edit.
    for (TChoiceKey key : {TChoiceKey::ckVideoBitRate, TChoiceKey::ckSampleRate, TChoiceKey::ckAudioBitRate}) {
        QComboBox* box = Box(key);
        connect(box, &QComboBox::activated, this, [this, key] { TypedValueChange(key); });
        connect(box->lineEdit(), &QLineEdit::textEdited, this, [this, key] { TypedValueChange(key); });
    }
    // List-only boxes write their index and text on each pick.
    for (TChoiceKey key : {TChoiceKey::ckAudioEncoder, TChoiceKey::ckChannel, TChoiceKey::ckVolume})
        connect(Box(key), &QComboBox::activated, this, [this, key] { ListItemChange(key); });
}

// ------------------------------------------------------------------ loading

void TParameterPanel::Fill(QComboBox* box, TChoiceKey key)
{
    // Reads the list of code_, so code_ must be set before any Fill.
    const TChoiceList list = store_.ReadChoiceList(code_, key);
    box->clear();
    for (const std::string& item : list.Items) box->addItem(QString::fromStdString(item));
    box->setEnabled(list.Enabled);
    // At least 1, because an empty list would give 0.
    box->setMaxVisibleItems(std::max(1, box->count()));
}

void TParameterPanel::FillZoom()
{
    zoom_->clear();
    // The two modes differ only in the captions of the first two items; there are always three,
    // matching kZoomValues[0..2].
    if (mode_ == pmWriteOnChange)
        zoom_->addItems({kZoomFullScreen, kZoomLetterBox, kZoomPanAndScan});
    else
        zoom_->addItems({kZoomFullScreenSettings, kZoomLetterBoxSettings, kZoomPanAndScan});
    zoom_->setMaxVisibleItems(zoom_->count());
}

void TParameterPanel::SetText(QComboBox* box, const std::string& text)
{
    // An exact match selects the item; otherwise an editable box shows the text unlisted, and a
    // list-only box keeps its selection.
    const int index = box->findText(QString::fromStdString(text), Qt::MatchExactly);
    if (index >= 0) box->setCurrentIndex(index);
    else if (box->isEditable()) box->setEditText(QString::fromStdString(text));
}

void TParameterPanel::SelectIndex(QComboBox* box, int index)
{
    // An index outside the list clears the selection; for example stored index 5 with 3 items
    // gives -1.
    box->setCurrentIndex(index >= 0 && index < box->count() ? index : -1);
}

void TParameterPanel::Load(int code)
{
    // Set first, because Fill, NeverSetUp and the group rule all read code_.
    code_ = code;
    // Keeps every handler from writing while the boxes are set in code.
    loading_ = true;
    for (TChoiceKey key : kAllChoiceKeys) Fill(Box(key), key);

    // A missing key gives "lbox"; a null list or empty value disables the zoom box without
    // refilling it.
    const std::string zoom = store_.ReadPara(code, kZoomKey, "lbox");
    if (zoom != kNullList && !zoom.empty()) {
        FillZoom();
        zoom_->setEnabled(true);
        int index = -1;
        // Only full, lbox and pan are matched; any other stored word leaves no selection.
        for (int i = 0; i < 3; ++i)
            if (zoom == kZoomValues[i]) index = i;
        zoom_->setCurrentIndex(index);
    } else {
        zoom_->setEnabled(false);
    }

    // The literal defaults apply only when the key is missing.
    SetText(frameSize_, store_.ReadPara(code, "paraVideoSize", "320x240"));
    SetText(videoBitRate_, store_.ReadPara(code, "paraVideoBitRate", "768"));
    SetText(sampleRate_, store_.ReadPara(code, "paraSampleRate", "44100"));
    SetText(audioBitRate_, store_.ReadPara(code, "paraAudioBitRate", "96"));
    // List-only boxes are restored by stored index, 0 when missing.
    for (TChoiceKey key : {TChoiceKey::ckFrameRate, TChoiceKey::ckVideoEncoder, TChoiceKey::ckChannel,
                           TChoiceKey::ckVolume, TChoiceKey::ckAudioEncoder})
        SelectIndex(Box(key), store_.ReadIndex(code, IndexKeyName(key), 0));
    const std::string size = store_.ReadPara(code, kParaTargetSize, "0");
    // "0" or an empty value shows the off caption.
    targetSize_->setEditText(size == "0" || size.empty() ? QString::fromUtf8(kTargetSizeOff) : QString::fromStdString(size));
    // Runs after all values are set, since it may clear the zoom and it recomputes the warning.
    ApplyGroupRule();
    // A profile never set up shows the choices its first change (or the
    // next Start) will store.
    if (NeverSetUp()) SelectDefaults();
    loading_ = false;
}

bool TParameterPanel::NeverSetUp() const
{
    // A code with no section in the format INI counts as set up, so it gets no defaults.
    return store_.FormatIni().SectionExists(ProfileSection(code_)) && ProfileNeverSetUp(store_, code_);
}

// Read as it is, a profile the user never set up would give audio only at a
// volume of 3: before its first value is written, all its default choices
// are stored, indices included.
void TParameterPanel::EnsureSetUp()
{
    // Does nothing in confirm mode or for a profile already set up.
    if (mode_ != pmWriteOnChange || !NeverSetUp()) return;
    StoreDefaultChoices(store_, code_);
    for (TChoiceKey key : kAllChoiceKeys) {
        const TChoiceList list = store_.ReadChoiceList(code_, key);
        const int index = store_.DefaultIndex(code_, key);
        // An index is written only for an enabled list it fits; a default index of 4 for a 4-item
        // list is skipped.
        if (list.Enabled && index >= 0 && index < static_cast<int>(list.Items.size()))
            store_.WriteIndex(code_, IndexKeyName(key), index);
    }
}

// Enabled groups follow their encoder box; this overrides the lists' own state.
// A copy-streams profile has nothing to choose: every box is off and the
// notice says why.
void TParameterPanel::ApplyGroupRule()
{
    // Copying the streams disables both groups whatever their lists say.
    const bool copies = store_.CopiesStreams(code_);
    // An empty encoder list turns its whole group off, overriding the enabled state Fill set.
    const bool video = videoEncoder_->count() > 0 && !copies;
    for (QComboBox* box : {frameSize_, videoBitRate_, frameRate_, videoEncoder_, zoom_}) box->setEnabled(video);
    const bool audio = audioEncoder_->count() > 0 && !copies;
    for (QComboBox* box : {sampleRate_, channel_, volume_, audioEncoder_, audioBitRate_}) box->setEnabled(audio);
    if (copies) zoom_->setCurrentIndex(-1);  // pictures are not scaled at all
    copyNotice_->setVisible(copies);
    // Enabled states just changed, and the size rule reads them.
    UpdateSizeRule();
}

// A size needs a bit rate to set: profiles without one (the editing
// intermediates, the copies, sound only) offer none. A size set takes the
// bit rate box's place.
void TParameterPanel::UpdateSizeRule()
{
    // A target size is offered only with an enabled, non-empty bit rate list, a video encoder list
    // and no stream copying.
    const bool offered = videoBitRate_->count() > 0 && store_.ReadChoiceList(code_, TChoiceKey::ckVideoBitRate).Enabled &&
                         !store_.CopiesStreams(code_) && videoEncoder_->count() > 0;
    targetSize_->setEnabled(offered);
    const double megabytes = offered ? TargetSize() : 0;
    // A positive target size disables the bit rate box it replaces; when nothing is offered the
    // bit rate box keeps its state.
    if (offered) videoBitRate_->setEnabled(megabytes <= 0);

    QString warning;
    // Warns only with a positive target size and a known source length.
    if (megabytes > 0 && sourceSeconds_ > 0) {
        // Starts from the source picture; a "WxH" frame size text replaces it unless it is
        // kAsSource, and an unreadable part becomes 0. For example "640x360" gives 640 and 360.
        int width = sourceWidth_, height = sourceHeight_;
        const std::string size = Text(frameSize_);
        if (const size_t x = size.find('x'); x != std::string::npos && size != kAsSource) {
            width = IntegerValue(size.substr(0, x)).value_or(0);
            height = IntegerValue(size.substr(x + 1)).value_or(0);
        }
        const auto rate = NumberValue(Text(frameRate_));
        // The box's frame rate when it reads as a positive number, else the source rate; 25 is
        // used below when both are unknown.
        const double fps = rate && *rate > 0 ? static_cast<double>(*rate) : sourceRate_;
        const auto kbits = NumberValue(Text(audioBitRate_));
        // Audio bits per second: "96" gives 96000, unreadable text 128000, and no audio encoder
        // list 0.
        const int64_t audio = audioEncoder_->count() > 0 ? (kbits ? static_cast<int64_t>(*kbits * 1000) : 128000) : 0;
        const auto fit = FitToSize(megabytes, sourceSeconds_, audio, LowerCase(store_.Format(code_)), "", width,
                                   height, fps > 0 ? fps : 25);
        // Too small when no fit exists or the bits per pixel are positive but below
        // kWatchableBitsPerPixel; zero bits per pixel does not warn.
        const bool tooSmall = !fit || (fit->BitsPerPixel > 0 && fit->BitsPerPixel < kWatchableBitsPerPixel);
        if (tooSmall) {
            // A smaller frame is suggested only when a fit exists; an empty suggestion gives the
            // larger-target advice.
            const std::string smaller =
                fit ? WatchableFrameSize(fit->VideoBitRate, fps > 0 ? fps : 25, width, height) : std::string();
            const QString advice = smaller.empty()
                                       ? QString::fromUtf8(kSizeTryLargerTarget)
                                       : QString::fromUtf8(kSizeTrySmallerFrame).arg(QString::fromStdString(smaller));
            // Arguments in order: megabytes, rounded seconds, bits per pixel to 3 decimals,
            // advice.
            warning = QString::fromUtf8(kSizeTooSmall)
                          .arg(megabytes)
                          .arg(qRound(sourceSeconds_))
                          .arg(fit ? fit->BitsPerPixel : 0.0, 0, 'f', 3)
                          .arg(advice);
        }
    }
    // An empty warning hides the label.
    sizeWarning_->setText(warning);
    sizeWarning_->setVisible(!warning.isEmpty());
}

double TParameterPanel::TargetSize() const
{
    const auto mb = NumberValue(Text(targetSize_));
    // A zero or negative number also counts as off.
    return mb && *mb > 0 ? static_cast<double>(*mb) : 0;
}

void TParameterPanel::SetSourceFacts(double seconds, int width, int height, double frameRate)
{
    sourceSeconds_ = seconds;
    sourceWidth_ = width;
    sourceHeight_ = height;
    sourceRate_ = frameRate;
    // The warning follows new facts at once.
    UpdateSizeRule();
}

void TParameterPanel::TargetSizeChange()
{
    // Digits typed behind "off" replace it.
    const QString text = targetSize_->currentText();
    const QString off = QString::fromUtf8(kTargetSizeOff);
    // With the off caption shown, typing 7 after it leaves "<off>7", which becomes "7".
    if (text.startsWith(off) && text.size() > off.size()) targetSize_->setEditText(text.mid(off.size()));
    UpdateSizeRule();
    // The warning updates in both modes; only main mode outside loading writes.
    if (loading_ || mode_ != pmWriteOnChange) return;
    EnsureSetUp();
    const double mb = TargetSize();
    // Off or no number is stored as "0", the value Load reads as off.
    store_.WritePara(code_, kParaTargetSize, mb > 0 ? Text(targetSize_) : "0");
}

// ------------------------------------------------------------------ handlers

void TParameterPanel::VideoEncoderChange()
{
    // Index -1 means nothing is chosen, so nothing is written.
    if (loading_ || mode_ != pmWriteOnChange || videoEncoder_->currentIndex() < 0) return;
    EnsureSetUp();
    // Both the list index and the chosen text are stored.
    store_.WriteIndex(code_, IndexKeyName(TChoiceKey::ckVideoEncoder), videoEncoder_->currentIndex());
    StoreChoice(store_, code_, TChoiceKey::ckVideoEncoder, Text(videoEncoder_));
}

void TParameterPanel::FrameRateChange() { ListItemChange(TChoiceKey::ckFrameRate); }

void TParameterPanel::ZoomChange()
{
    const int index = zoom_->currentIndex();
    // Only indices 0 to 2 exist in the box and are written.
    if (loading_ || mode_ != pmWriteOnChange || index < 0 || index > 2) return;
    EnsureSetUp();
    store_.WritePara(code_, kZoomKey, kZoomValues[index]);
}

void TParameterPanel::FrameSizePicked()
{
    // A pick from the list is written without CheckFrameSize; typed text is checked when the box
    // loses the focus.
    if (loading_ || mode_ != pmWriteOnChange || frameSize_->currentIndex() < 0) return;
    EnsureSetUp();
    store_.WriteIndex(code_, IndexKeyName(TChoiceKey::ckVideoSize), frameSize_->currentIndex());
    store_.WritePara(code_, ParaKeyName(TChoiceKey::ckVideoSize), Text(frameSize_));
}

void TParameterPanel::ListItemChange(TChoiceKey key)
{
    QComboBox* box = Box(key);
    // Box(key) must be one of the list boxes wired in Connect.
    if (loading_ || mode_ != pmWriteOnChange || box->currentIndex() < 0) return;
    EnsureSetUp();
    store_.WriteIndex(code_, IndexKeyName(key), box->currentIndex());
    StoreChoice(store_, code_, key, Text(box));
}

bool TParameterPanel::ValidateTyped(TChoiceKey key)
{
    const std::string text = Text(Box(key));
    switch (key) {
    case TChoiceKey::ckVideoBitRate:
        if (ValidVideoBitRate(text)) return true;
        // Refuse shows the message and puts the focus back in the box.
        Refuse(videoBitRate_, kMsgVideoBitRateInvalid);
        return false;
    case TChoiceKey::ckSampleRate:
        if (ValidSampleRate(text)) return true;
        Refuse(sampleRate_, kMsgSampleRateInvalid);
        return false;
    case TChoiceKey::ckAudioBitRate:
        if (ValidAudioBitRate(text)) return true;
        Refuse(audioBitRate_, kMsgAudioBitRateInvalid);
        return false;
    default: return true;
    }
}

bool TParameterPanel::TypedValueChange(TChoiceKey key)
{
    // Confirm mode returns true unchecked here; its typed values are validated on focus-out
    // instead.
    if (loading_ || mode_ != pmWriteOnChange) return true;
    if (!ValidateTyped(key)) return false;
    EnsureSetUp();
    QComboBox* box = Box(key);
    const QString text = box->currentText();
    // Text that is not a listed item stores index -1 while the text itself is still written; for
    // example unlisted "900" gives -1 and "900".
    store_.WriteIndex(code_, IndexKeyName(key), box->findText(text, Qt::MatchExactly));
    store_.WritePara(code_, ParaKeyName(key), text.toStdString());
    return true;
}

void TParameterPanel::Refuse(QComboBox* box, const char* message)
{
    MessageBoxes()->Show(mkPlain, ApplicationTitle(), QString::fromUtf8(message));
    // With at least two items the second is selected; otherwise the refused text stays.
    if (box->count() > 1) box->setCurrentIndex(1);
    box->setFocus();
}

bool TParameterPanel::CheckFrameSize()
{
    // checking_ stops a nested call while a message box is up; a disabled box is accepted
    // unchecked.
    if (checking_ || !frameSize_->isEnabled()) return true;
    checking_ = true;
    const QString text = frameSize_->currentText();
    // Looked up before any correction, so for a corrected text n belongs to the text as typed.
    const int n = frameSize_->findText(text, Qt::MatchExactly);
    const TFrameSizeResult result = ::quorvia::ui::CheckFrameSize(text.toStdString());
    bool accepted = true;
    switch (result.Verdict) {
    // The as-source choice is accepted and nothing is written.
    case TFrameSizeVerdict::fvAsSource: break;
    case TFrameSizeVerdict::fvInvalid:
        Refuse(frameSize_, kMsgFrameSizeInvalid);
        accepted = false;
        break;
    case TFrameSizeVerdict::fvCorrected:
        MessageBoxes()->Show(mkWarning, QString::fromUtf8(kInputErrorTitle),
                             QString::fromUtf8(kMsgFrameSizeEven) + "\n" + QString::fromUtf8(kMsgFrameSizeCorrect) +
                                 QString::fromStdString(result.Text));
        frameSize_->setEditText(QString::fromStdString(result.Text));
        frameSize_->setFocus();
        // A corrected text is then written like an accepted one.
        [[fallthrough]];
    case TFrameSizeVerdict::fvAccepted:
        if (mode_ == pmWriteOnChange) {
            EnsureSetUp();
            // Unlisted text stores index 0, unlike TypedValueChange, which stores -1.
            store_.WriteIndex(code_, IndexKeyName(TChoiceKey::ckVideoSize), n >= 0 ? n : 0);
            store_.WritePara(code_, ParaKeyName(TChoiceKey::ckVideoSize), Text(frameSize_));
        }
        break;
    }
    checking_ = false;
    return accepted;
}

void TParameterPanel::SelectDefaults()
{
    // The earlier value is restored afterwards, so a call from inside Load leaves loading_ set.
    const bool wasLoading = std::exchange(loading_, true);
    // The four editable boxes are refilled from their lists before the defaults are selected.
    Fill(frameSize_, TChoiceKey::ckVideoSize);
    Fill(videoBitRate_, TChoiceKey::ckVideoBitRate);
    Fill(audioBitRate_, TChoiceKey::ckAudioBitRate);
    Fill(sampleRate_, TChoiceKey::ckSampleRate);
    // A default index that does not fit its list clears that box.
    for (TChoiceKey key : kAllChoiceKeys) SelectIndex(Box(key), store_.DefaultIndex(code_, key));
    // Letter box: the picture keeps its shape.
    if (zoom_->count() > kLetterBoxIndex) zoom_->setCurrentIndex(kLetterBoxIndex);
    // Runs last, so a copy-streams profile loses the letter box selection again.
    ApplyGroupRule();
    loading_ = wasLoading;
}

void TParameterPanel::Default()
{
    SelectDefaults();
    // Confirm mode stops after selecting; nothing is written until StoreAll.
    if (mode_ != pmWriteOnChange) return;
    // The change handlers write every value; boxes without choices are
    // skipped (their empty text would only raise a message).
    auto run = [this](QComboBox* box, const std::function<void()>& handler) {
        // A box that is disabled or has no items is skipped.
        if (box->isEnabled() && box->count() > 0) handler();
    };
    // The first handler to run calls EnsureSetUp; the target size is not written here.
    run(videoEncoder_, [this] { VideoEncoderChange(); });
    // Validates the frame size, may show a message, and writes it.
    run(frameSize_, [this] { CheckFrameSize(); });
    run(frameRate_, [this] { FrameRateChange(); });
    run(videoBitRate_, [this] { TypedValueChange(TChoiceKey::ckVideoBitRate); });
    run(zoom_, [this] { ZoomChange(); });
    run(audioEncoder_, [this] { ListItemChange(TChoiceKey::ckAudioEncoder); });
    run(audioBitRate_, [this] { TypedValueChange(TChoiceKey::ckAudioBitRate); });
    run(sampleRate_, [this] { TypedValueChange(TChoiceKey::ckSampleRate); });
    run(channel_, [this] { ListItemChange(TChoiceKey::ckChannel); });
    run(volume_, [this] { ListItemChange(TChoiceKey::ckVolume); });
}

void TParameterPanel::StoreAll(int code, const std::string& description)
{
    // Writes to `code`, which can differ from the loaded code_.
    store_.WritePara(code, "Description", description);
    for (TChoiceKey key : kAllChoiceKeys) {
        QComboBox* box = Box(key);
        // Unlisted text gives index -1.
        store_.WriteIndex(code, IndexKeyName(key), box->findText(box->currentText(), Qt::MatchExactly));
        // Empty text writes no choice.
        if (!box->currentText().isEmpty()) StoreChoice(store_, code, key, Text(box));
    }
    const int zoom = zoom_->currentIndex();
    // The bound keeps the index inside kZoomValues.
    if (zoom >= 0 && zoom < 4) store_.WritePara(code, kZoomKey, kZoomValues[zoom]);
    // The target size is written only when the size rule offers it.
    if (targetSize_->isEnabled()) {
        const double mb = TargetSize();
        store_.WritePara(code, kParaTargetSize, mb > 0 ? Text(targetSize_) : "0");
    }
}

// ------------------------------------------------------------------ keys and focus

bool TParameterPanel::FilterKey(QComboBox* box, QKeyEvent* key)
{
    const QString text = key->text();
    // Keys without printable text and Ctrl shortcuts pass unchanged; returning true swallows the
    // key.
    if (text.isEmpty() || !text.at(0).isPrint() || (key->modifiers() & Qt::ControlModifier)) return false;
    // A character outside Latin-1 becomes 0 here.
    const char c = text.at(0).toLatin1();
    // The frame size box beeps only; numeric boxes, the target size included, also show a message.
    if (box == frameSize_) {
        if (FrameSizeKeyAccepted(Text(box), c)) return false;
        QApplication::beep();
        return true;
    }
    if (NumericKeyAccepted(c)) return false;
    QApplication::beep();
    MessageBoxes()->Show(mkPlain, ApplicationTitle(), QString::fromUtf8(kMsgEnterNumerical));
    return true;
}

bool TParameterPanel::eventFilter(QObject* watched, QEvent* event)
{
    // Whole megabytes only.
    if (targetSize_ && (watched == targetSize_ || watched == targetSize_->lineEdit()) &&
        event->type() == QEvent::KeyPress)
        return FilterKey(targetSize_, static_cast<QKeyEvent*>(event));
    // Watches the three typed numeric boxes and the frame size box.
    for (QComboBox* box : {frameSize_, videoBitRate_, sampleRate_, audioBitRate_}) {
        if (!box) continue;  // not made yet: the panel is being built
        if ((watched == box || watched == box->lineEdit()) && event->type() == QEvent::KeyPress)
            return FilterKey(box, static_cast<QKeyEvent*>(event));
        if (watched == box && event->type() == QEvent::FocusOut) {
            // A popup of the box itself, a dialog or another program takes the
            // focus without the user leaving the box: the check waits until
            // another control of this window gets it.
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason) break;
            // The frame size is checked in both modes; the numeric boxes are validated here only
            // in confirm mode, since main mode validates on each edit.
            if (box == frameSize_) CheckFrameSize();
            else if (mode_ == pmWriteOnConfirm && !checking_) {
                // Blocks a nested validation while the refusal message takes the focus.
                checking_ = true;
                ValidateTyped(box == videoBitRate_   ? TChoiceKey::ckVideoBitRate
                              : box == sampleRate_ ? TChoiceKey::ckSampleRate
                                                   : TChoiceKey::ckAudioBitRate);
                checking_ = false;
            }
            // The box is found, so the scan ends.
            break;
        }
    }
    // A focus-out is never swallowed; the base class still handles it.
    return QWidget::eventFilter(watched, event);
}

}  // namespace quorvia::ui
