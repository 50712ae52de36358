#include "ui/FormInfo.h"

#include "media/Loader.h"
#include "probe/AVProbe.h"
#include "ui/Messages.h"

#include <QFontDatabase>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>

namespace quorvia::ui {
namespace {

QString Number(int64_t value) { return QString::number(value); }

}  // namespace

QString ShortFileName(const std::string& path)
{
    if (path.size() < 46) return QString::fromStdString(path);
    return QString::fromStdString(path.substr(0, 40) + ".." + std::filesystem::path(path).extension().string() + "  ");
}

TfrmInfo::TfrmInfo(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmInfo"));
    setWindowTitle(QString::fromUtf8(kInfoTitle));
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
    edtResloution_ = AddBox(videoForm, kInfoResloution, "edtResloution");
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
    groups->addWidget(video);
    groups->addWidget(audio);
    column->addLayout(groups);

    mmoInfo_ = new QPlainTextEdit(this);
    mmoInfo_->setObjectName(QStringLiteral("mmoInfo"));
    mmoInfo_->setReadOnly(true);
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
    label->setBuddy(box);
    form->addRow(label, box);
    return box;
}

QLineEdit* TfrmInfo::Box(const char* name) const { return findChild<QLineEdit*>(QLatin1String(name)); }

void TfrmInfo::ClearAll()
{
    lblName_->clear();
    lblLength_->clear();
    for (QLineEdit* box : findChildren<QLineEdit*>()) box->clear();
    mmoInfo_->clear();
}

// Every field is filled or cleared for each file, so nothing of an earlier
// file stays behind (an audio-only file shows its audio and clears the video).
bool TfrmInfo::Load(const std::string& path)
{
    ClearAll();
    if (path.empty()) return false;
    lblName_->setText(ShortFileName(path));
    TFFmpegLoader& loader = FFLoader();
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
    const int64_t ms = file.Duration < 0 ? 0 : file.Duration / 1000;
    lblLength_->setText(QString::asprintf(kInfoSeconds, static_cast<int>(ms / 1000), static_cast<int>(ms % 1000)));
    edtFormat_->setText(QString::fromStdString(probe.FormatName()));

    TVideoStreamInfo v;
    if (probe.GetVideoStreamInfo(-1, v)) {
        edtResloution_->setText(QStringLiteral("%1x%2").arg(v.Width).arg(v.Height));
        edtBitRate_->setText(Number(v.BitRate));
        edtFrameRate_->setText(Number(v.FrameRateNum));
        edtTotalFrame_->setText(Number(v.FrameRateDen));
    }
    std::string text = probe.GetInfoText();
    TAudioStreamInfo a;
    if (probe.GetAudioStreamInfo(-1, a)) {
        edtAudioBitRate_->setText(Number(a.BitRate));
        edtSampleRate_->setText(Number(a.SampleRate));
        edtChannel_->setText(Number(a.Channels));
        const size_t mark = text.find(kAudioMark);
        if (mark != std::string::npos && mark + 7 <= text.size()) {
            const size_t from = mark + 7;
            // The codec word only: the description goes on with the profile and tag.
            const size_t end = std::min(text.find(',', from), text.find(" (", from));
            edtAudioForamt_->setText(QString::fromStdString(text.substr(from, end == std::string::npos ? std::string::npos : end - from)));
        }
    }
    for (size_t p; (p = text.find("\r\n")) != std::string::npos;) text.replace(p, 2, "\n");
    mmoInfo_->setPlainText(QString::fromStdString(text));
    return true;
}

}  // namespace quorvia::ui
