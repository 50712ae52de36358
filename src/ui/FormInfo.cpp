/*
 * Fills a read-only information dialog for one media file from a probe. Load clears every field,
 * then loads the engine libraries if they are not loaded yet and opens the file with a probe. It
 * fills the length, the video and audio boxes and the details pane from the probe's structures and
 * its description text. The helpers in the unnamed namespace turn figures into text: a stated
 * value wins, an estimate gets the "about" form, and anything else gets the not-known text. The
 * constructor builds the boxes once, and Box finds them later by their object names.
 */
#include "ui/FormInfo.h"

#include "media/Loader.h"
#include "probe/AVProbe.h"
#include "probe/InfoFormat.h"
#include "ui/Messages.h"

#include <QFontDatabase>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>
#include <string_view>

namespace quorvia::ui {
namespace {

QString Number(int64_t value) { return QString::number(value); }

// A figure the file states as it is, one worked out from others as "about N".
QString Figure(int64_t stated, int64_t estimated)
{
    if (stated > 0) return Number(stated);
    if (estimated > 0) return QString::fromUtf8(kInfoAbout).arg(estimated);
    return QString::fromUtf8(kInfoNotKnown);
}

// "25", "29.97": the rate a person reads, not its fraction.
QString FrameRateText(int num, int den)
{
    if (num <= 0 || den <= 0) return QString::fromUtf8(kInfoNotKnown);
    // Example: 30000/1001 gives "29.97"; 25/1 gives "25.00", loses its zeros to "25." and then its
    // point to "25".
    QString text = QString::number(static_cast<double>(num) / den, 'f', 2);
    while (text.endsWith(QLatin1Char('0'))) text.chop(1);
    if (text.endsWith(QLatin1Char('.'))) text.chop(1);
    return text;
}

// The codec word of the first stream line with the mark ("Audio: aac (LC), ..." -> "aac").
QString CodecWord(const std::string& text, const char* mark)
{
    const size_t at = text.find(mark);
    if (at == std::string::npos) return {};
    // Spaces after the mark are skipped; a mark with nothing but spaces after it gives an empty
    // word.
    const size_t from = text.find_first_not_of(' ', at + std::string_view(mark).size());
    if (from == std::string::npos) return {};
    // The word only: the description goes on with the profile and tag.
    const size_t end = std::min({text.find(',', from), text.find(" (", from), text.find('\r', from)});
    // When no delimiter follows, the minimum is npos and the rest of the text is taken.
    return QString::fromStdString(text.substr(from, end == std::string::npos ? std::string::npos : end - from));
}

// The stream's rate, else the file's (stated or from its size and length)
// less what the sound streams state for themselves.
QString VideoBitRate(TCustomAVProbe& probe, const TVideoStreamInfo& video, const TFileStreamInfo& file)
{
    if (video.BitRate > 0) return Number(video.BitRate);
    int64_t rest = file.BitRate > 0 ? file.BitRate : EstimateBitRate(probe.FileSize(), file.Duration);
    // Neither a stated nor an estimated rate: the not-known text.
    if (rest <= 0) return Figure(-1, -1);
    for (int i = 0; i < probe.StreamCount(); ++i) {
        TAudioStreamInfo audio;
        // An audio rate is taken off only when it is below what remains, so rest stays positive
        // and the result is always shown in the "about" form. Example: a file rate of 1200000 with
        // one 128000 audio stream shows "about 1072000".
        if (probe.IsAudioStream(i) && probe.GetAudioStreamInfo(i, audio) && audio.BitRate > 0 && audio.BitRate < rest)
            rest -= audio.BitRate;
    }
    return Figure(-1, rest);
}

}  // namespace

// Cut between characters as a reader sees them, so no UTF-8 sequence or
// accented letter is split.
QString ShortFileName(const std::string& path)
{
    const QString name = QString::fromStdString(path);
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, name);
    int count = 0;
    int cut = -1;
    // Each step moves to the end of the next grapheme, so count ends as the number of graphemes
    // and cut is the position just after the 40th one.
    while (characters.toNextBoundary() != -1) {
        ++count;
        if (count == 40) cut = characters.position();
    }
    // Example: a 50-grapheme path ending in "clip.mp4" becomes its first 40 graphemes, "..",
    // ".mp4" and two spaces. A path with no extension gets only ".." and the spaces.
    if (count < 46) return name;
    const QString extension = QString::fromStdString(std::filesystem::path(path).extension().string());
    return name.left(cut) + QStringLiteral("..") + extension + QStringLiteral("  ");
}

TfrmInfo::TfrmInfo(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmInfo"));
    setWindowTitle(QString::fromUtf8(kInfoTitle));
    // The maximum size is above kWidth and kHeight, so the first resize is not clipped.
    setMinimumSize(130, 32);
    setMaximumSize(420, 460);

    auto* column = new QVBoxLayout(this);
    auto* top = new QFormLayout;
    lblName_ = new QLabel(this);
    lblName_->setObjectName(QStringLiteral("lblName"));
    lblLength_ = new QLabel(this);
    lblLength_->setObjectName(QStringLiteral("lblLength"));
    top->addRow(QString::fromUtf8(kLblFileName), lblName_);
    top->addRow(QString::fromUtf8(kLblDuration), lblLength_);
    column->addLayout(top);

    auto* video = new QGroupBox(QString::fromUtf8(kGrpVideo), this);
    auto* videoForm = new QFormLayout(video);
    edtFormat_ = AddBox(videoForm, kInfoFormat, "edtFormat");
    edtResloution_ = AddBox(videoForm, kInfoResolution, "edtResloution");
    edtBitRate_ = AddBox(videoForm, kInfoBitRate, "edtBitRate");
    edtFrameRate_ = AddBox(videoForm, kInfoFrameRate, "edtFrameRate");
    edtTotalFrame_ = AddBox(videoForm, kInfoTotalFrame, "edtTotalFrame");
    auto* audio = new QGroupBox(QString::fromUtf8(kGrpAudio), this);
    auto* audioForm = new QFormLayout(audio);
    edtAudioForamt_ = AddBox(audioForm, kInfoFormat, "edtAudioForamt");
    edtAudioBitRate_ = AddBox(audioForm, kInfoBitRate, "edtAudioBitRate");
    edtSampleRate_ = AddBox(audioForm, kInfoSampleRate, "edtSampleRate");
    edtChannel_ = AddBox(audioForm, kInfoChannel, "edtChannel");
    auto* groups = new QHBoxLayout;
    // Room for the longest figures: "about" and a bit rate on the video
    // side, a bit rate or sample rate on the audio side.
    const QFontMetrics metrics = edtBitRate_->fontMetrics();
    for (QLineEdit* box : {edtFormat_, edtResloution_, edtBitRate_, edtFrameRate_, edtTotalFrame_})
        box->setMinimumWidth(metrics.horizontalAdvance(QStringLiteral("about 0000000")) + 10);
    for (QLineEdit* box : {edtAudioForamt_, edtAudioBitRate_, edtSampleRate_, edtChannel_})
        box->setMinimumWidth(metrics.horizontalAdvance(QStringLiteral("000000")) + 10);
    // Narrow margins leave the captions their room within the window's width.
    for (QFormLayout* form : {videoForm, audioForm}) {
        form->setContentsMargins(6, 6, 6, 6);
        form->setHorizontalSpacing(4);
    }
    groups->addWidget(video);
    groups->addWidget(audio);
    column->addLayout(groups);

    mmoInfo_ = new QPlainTextEdit(this);
    mmoInfo_->setObjectName(QStringLiteral("mmoInfo"));
    mmoInfo_->setReadOnly(true);
    // The description is shown unwrapped in a fixed-pitch font; the pane takes the spare height
    // through its stretch.
    mmoInfo_->setLineWrapMode(QPlainTextEdit::NoWrap);
    mmoInfo_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    column->addWidget(mmoInfo_, 1);

    btnOk_ = new QPushButton(QString::fromUtf8(kBtnOk), this);
    btnOk_->setObjectName(QStringLiteral("btnOk"));
    btnOk_->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOk_);
    column->addLayout(buttons);
    connect(btnOk_, &QPushButton::clicked, this, &QDialog::accept);
    resize(kWidth, kHeight);
}

QLineEdit* TfrmInfo::AddBox(QFormLayout* form, const char* caption, const char* name)
{
    auto* box = new QLineEdit(this);
    box->setObjectName(QLatin1String(name));
    box->setReadOnly(true);
    auto* label = new QLabel(QString::fromUtf8(caption), this);
    // The buddy sends the caption's mnemonic to its box.
    label->setBuddy(box);
    form->addRow(label, box);
    return box;
}

// Searches all descendants by the names given in AddBox; it gives null when no box has that name.
QLineEdit* TfrmInfo::Box(const char* name) const { return findChild<QLineEdit*>(QLatin1String(name)); }

void TfrmInfo::ClearAll()
{
    lblName_->clear();
    lblLength_->clear();
    // Every line edit is cleared, whichever group it is in. Only the format box gets a tooltip, so
    // only its tooltip is reset.
    for (QLineEdit* box : findChildren<QLineEdit*>()) box->clear();
    edtFormat_->setToolTip({});
    mmoInfo_->clear();
}

// Every field is filled or cleared for each file, so nothing of an earlier
// file stays behind (an audio-only file shows its audio and clears the video).
bool TfrmInfo::Load(const std::string& path)
{
    // Clearing first means each early return below leaves no figures from an earlier file.
    ClearAll();
    if (path.empty()) return false;
    lblName_->setText(ShortFileName(path));
    TFFmpegLoader& loader = FFLoader();
    // Libraries are loaded only when they are not loaded yet; on failure the loader's error fills
    // the details pane.
    if (!loader.Loaded(EngineLibraries()) && !loader.Load(EngineLibraries())) {
        mmoInfo_->setPlainText(QString::fromStdString(loader.LastError()));
        return false;
    }
    TCustomAVProbe probe;
    if (!probe.LoadFile(path)) {
        mmoInfo_->setPlainText(QString::fromStdString(probe.LastErrMsg()));
        return false;
    }
    TFileStreamInfo file;
    probe.GetFileStreamInfo(file);
    // A negative duration counts as zero. Example: a Duration of 83456000 gives ms 83456, which is
    // passed as 83 and 456.
    const int64_t ms = file.Duration < 0 ? 0 : file.Duration / 1000;
    lblLength_->setText(QString::asprintf(kInfoSeconds, static_cast<int>(ms / 1000), static_cast<int>(ms % 1000)));
    const std::string text = probe.GetInfoText();

    TVideoStreamInfo v;
    // When the probe reports no stream of a kind, that group's boxes stay empty from ClearAll.
    if (probe.GetVideoStreamInfo(-1, v)) {
        // The box shows the short word from the description, and its tooltip shows the codec name
        // from the stream structure.
        edtFormat_->setText(CodecWord(text, kVideoMark));
        edtFormat_->setToolTip(QString::fromStdString(v.CodecName));
        edtResloution_->setText(QStringLiteral("%1x%2").arg(v.Width).arg(v.Height));
        edtBitRate_->setText(VideoBitRate(probe, v, file));
        edtFrameRate_->setText(FrameRateText(v.FrameRateNum, v.FrameRateDen));
        // The frame estimate uses the stream's own length when it has one, else the file's.
        const int64_t length = v.DurationUs > 0 ? v.DurationUs : file.Duration;
        edtTotalFrame_->setText(Figure(v.FrameCount, EstimateFrameCount(length, v.FrameRateNum, v.FrameRateDen)));
    }
    TAudioStreamInfo a;
    if (probe.GetAudioStreamInfo(-1, a)) {
        // The audio rate is never estimated: it is the stated figure or the not-known text. The
        // sample rate and channel count are shown as given, even when zero.
        edtAudioBitRate_->setText(Figure(a.BitRate, -1));
        edtSampleRate_->setText(Number(a.SampleRate));
        edtChannel_->setText(Number(a.Channels));
        edtAudioForamt_->setText(CodecWord(text, kAudioMark));
    }
    // Long figures show their beginning.
    for (QLineEdit* box : findChildren<QLineEdit*>()) box->setCursorPosition(0);
    std::string shown = text;
    // Each CR LF pair becomes a single LF before the text reaches the plain-text pane.
    for (size_t p; (p = shown.find("\r\n")) != std::string::npos;) shown.replace(p, 2, "\n");
    mmoInfo_->setPlainText(QString::fromStdString(shown));
    return true;
}

}  // namespace quorvia::ui
