/*
 * Drives the file-information window (TfrmInfo) as a user would, through the main window's
 * "pmFileInfo" action. The tests compare its boxes with what ffprobe (Probe) reports and with what
 * the engine's command-line tool prints. Sources are generated fixtures, some of which leave their
 * frame count or stream bit rate unstated. One window is reused across selections, and Load can be
 * called directly to switch between video, audio-only and unreadable files. ShortFileName is
 * tested on its own for how it shortens long names.
 */
#include "MainWindowSupport.h"
#include "UiTestSupport.h"

#include "support/Fixtures.h"
#include "ui/FormInfo.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QJsonArray>
#include <QJsonObject>
#include <QPushButton>
#include <QTest>
#include <filesystem>

using namespace quorvia;
using namespace quorvia::test;
using ui::TfrmInfo;

namespace {

class FileInfoWindowTest : public UiTest {};

// What the command-line tool prints for the file, without the last newline.
QString EngineInfo(const std::string& file)
{
    std::string out;
    // Exit status 0 is required; the output is the text the Details pane must match exactly once
    // trailing newlines are gone.
    EXPECT_EQ(RunCommand(ShellQuote(QUORVIA_ENGINE_CLI) + " --info " + ShellQuote(file), &out), 0);
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return QString::fromStdString(out);
}

// Names are cut between characters as a reader sees them.
TEST(FileInfoName, LongPathsAreShortenedToFortyCharactersAndTheExtension)
{
    // 1 + 55 + 4 = 60 characters, so the expected name is the first 40 ("/" and 39 'a'), then
    // "...avi" and two spaces.
    const QString sixty = QStringLiteral("/") + QString(55, QLatin1Char('a')) + QStringLiteral(".avi");
    const QString german = QStringLiteral("/tmp/\u00dcberraschung_\u65e5\u672c\u8a9e_Ausflug_an_den_Bodensee_2023.mp4");
    // An accent written as a second code point, and a character past 16 bits, at the cut.
    const QString accent = QString(39, QLatin1Char('c')) + QStringLiteral("e\u0301") + QString(10, QLatin1Char('d')) +
                           QStringLiteral(".mkv");
    // 39 'c' put the emoji's surrogate pair at the cut, and the expected name keeps both halves.
    const QString emoji = QString(39, QLatin1Char('c')) + QStringLiteral("\U0001F600") + QString(10, QLatin1Char('d')) +
                          QStringLiteral(".mkv");
    // By these rows, 45-character names (45 'b', or 43 ideographs and ".x") stay whole, while the
    // 54-character german path and the 55-character accent and emoji paths are cut. In the accent
    // row the combining mark stays with its 'e'.
    const struct {
        QString path, shown;
    } cases[] = {
        {sixty, sixty.left(40) + QStringLiteral("...avi  ")},
        {QString(45, QLatin1Char('b')), QString(45, QLatin1Char('b'))},
        {QString(43, QChar(0x65e5)) + QStringLiteral(".x"), QString(43, QChar(0x65e5)) + QStringLiteral(".x")},
        {german, german.left(40) + QStringLiteral("...mp4  ")},
        {accent, QString(39, QLatin1Char('c')) + QStringLiteral("e\u0301...mkv  ")},
        {emoji, QString(39, QLatin1Char('c')) + QStringLiteral("\U0001F600...mkv  ")},
    };
    // ShortFileName takes the UTF-8 path as std::string and returns a QString, so the non-ASCII
    // rows also test the decoding.
    for (const auto& c : cases) EXPECT_EQ(ui::ShortFileName(c.path.toStdString()), c.shown) << c.path.toStdString();
}

// What the window shows for sources that state their figures and sources
// that leave them out; ffprobe tells what each file states.
TEST_F(FileInfoWindowTest, FiguresTheFileLeavesOutAreWorkedOutAndMarked)
{
    // 25 frames a second for 2 seconds gives the 50 frames expected in most rows.
    const std::string video = "-f lavfi -i testsrc2=size=160x120:rate=25 -f lavfi -i sine=r=44100 -t 2 ";
    const std::string longName =
        dir.file("\u00dcberraschung_\u65e5\u672c\u8a9e_Ausflug_an_den_Bodensee_im_Sommer_2023.mp4");
    // A copy under a long non-ASCII name tests the name label on a file that states its figures.
    std::filesystem::copy_file(CachedFixture("info-h264.mp4", video + "-c:v libx264 -c:a aac"), longName);
    const struct {
        std::string file;
        const char* format;
        const char* frameRate;
        const char* totalFrames;
        const char* bitRate;  // "stated", "about" (the file's rate less the sound's) or the text shown
    } cases[] = {
        {CachedFixture("info-h264-video.mkv", "-f lavfi -i testsrc2=size=160x120:rate=25 -t 2 -c:v libx264"), "h264", "25",
         "about 50", "about"},
        {CachedFixture("info-vp8.webm", "-f lavfi -i testsrc2=size=160x120:rate=25 -t 2 -c:v libvpx -deadline realtime"),
         "vp8", "25", "about 50", "about"},
        {CachedFixture("info-ntsc.mp4",
                       "-f lavfi -i testsrc2=size=160x120:rate=30000/1001 -t 2 -c:v libx264 -an"),
         "h264", "29.97", "60", "stated"},
        {CachedFixture("info-mpeg2.ts", video + "-c:v mpeg2video -c:a mp2"), "mpeg2video", "25", "about 50", "about"},
        {CachedFixture("info-raw.h264", "-f lavfi -i testsrc2=size=160x120:rate=25 -t 2 -c:v libx264 -f h264"),
         "h264", "25", "N/A", "N/A"},
        {longName, "h264", "25", "50", "stated"},
    };
    ui::TfrmMain w;
    w.show();
    // Rows are added one per pass, so row i is always the file just added and the one selected.
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.file);
        w.AddFiles({QString::fromStdString(c.file)});
        ASSERT_EQ(w.Jobs().Count(), static_cast<int>(i) + 1);
        w.Jobs().Select(static_cast<int>(i));
        FindAction(&w, "pmFileInfo")->trigger();
        auto* info = w.findChild<TfrmInfo*>();
        ASSERT_NE(info, nullptr);
        // QTRY_VERIFY polls, so the window may become visible after trigger returns.
        QTRY_VERIFY(info->isVisible());

        const QJsonObject probe = Probe(c.file);
        QJsonObject stream;
        int64_t soundRate = 0;
        for (const QJsonValue& v : probe["streams"].toArray()) {
            const QJsonObject s = v.toObject();
            // Only the first video stream is compared, and the audio bit rates of every stream are
            // summed.
            if (s["codec_type"].toString() == "video" && stream.isEmpty()) stream = s;
            if (s["codec_type"].toString() == "audio") soundRate += s["bit_rate"].toString().toLongLong();
        }
        QString bitRate = QString::fromUtf8(c.bitRate);
        if (bitRate == "stated") {
            ASSERT_TRUE(stream.contains("bit_rate"));
            bitRate = stream["bit_rate"].toString();
        } else if (bitRate == "about") {
            ASSERT_FALSE(stream.contains("bit_rate"));
            // For example, a format rate of 300000 with 128000 of sound is expected as "about
            // 172000".
            bitRate = QString("about %1").arg(probe["format"].toObject()["bit_rate"].toString().toLongLong() - soundRate);
        }
        EXPECT_EQ(info->Box("edtFormat")->text(), QString(c.format));
        EXPECT_EQ(info->Box("edtResloution")->text(), QString("160x120"));
        EXPECT_EQ(info->Box("edtFrameRate")->text(), QString(c.frameRate));
        EXPECT_EQ(info->Box("edtTotalFrame")->text(), QString(c.totalFrames));
        EXPECT_EQ(info->Box("edtBitRate")->text(), bitRate);
        // A replacement character would mean the name was cut inside a multi-byte UTF-8 sequence.
        EXPECT_FALSE(info->NameLabel()->text().contains(QChar::ReplacementCharacter));
        // The text before the first ".." of the shortened name must be a prefix of the full path.
        EXPECT_TRUE(QString::fromStdString(c.file).startsWith(info->NameLabel()->text().section("..", 0, 0)));
        // Ok must hide the window, because the next pass finds the same TfrmInfo child again.
        QTest::mouseClick(info->OkButton(), Qt::LeftButton);
        ASSERT_FALSE(info->isVisible());
    }
}

TEST_F(FileInfoWindowTest, ContextMenuShowsTheSelectedSourceAsTheEngineDescribesIt)
{
    const std::string clip = FixturePath(Fixture::Mp4);
    ui::TfrmMain w;
    w.show();
    w.AddFiles({QString::fromStdString(clip)});
    w.Jobs().Select(0);
    FindAction(&w, "pmFileInfo")->trigger();
    auto* info = w.findChild<TfrmInfo*>();
    ASSERT_NE(info, nullptr);
    QTRY_VERIFY(info->isVisible());
    EXPECT_EQ(info->windowTitle(), QString("File information"));
    EXPECT_TRUE(info->isModal());
    // The Details pane is compared with the engine tool's whole output, without the trailing
    // newline.
    EXPECT_EQ(info->Details()->toPlainText(), EngineInfo(clip));
    EXPECT_EQ(info->NameLabel()->text(), ui::ShortFileName(clip));
    EXPECT_TRUE(info->LengthLabel()->text().endsWith(" Second"));
    EXPECT_TRUE(info->LengthLabel()->text().startsWith("2.0")) << info->LengthLabel()->text().toStdString();
    EXPECT_EQ(info->Box("edtFormat")->text(), QString("mpeg4"));
    EXPECT_EQ(info->Box("edtResloution")->text(), QString("320x240"));
    EXPECT_EQ(info->Box("edtFrameRate")->text(), QString("25"));
    EXPECT_EQ(info->Box("edtTotalFrame")->text(), QString("50"));
    // Only labels with a buddy are captions, so the file name and length labels are left out.
    QStringList captions;
    for (const QLabel* label : info->findChildren<QLabel*>())
        if (label->buddy()) captions << label->text();
    EXPECT_TRUE(captions.contains("Resolution:")) << captions.join('|').toStdString();
    EXPECT_EQ(info->Box("edtAudioForamt")->text(), QString("aac"));
    EXPECT_EQ(info->Box("edtSampleRate")->text(), QString("44100"));
    EXPECT_EQ(info->Box("edtChannel")->text(), QString("2"));
    QTest::mouseClick(info->OkButton(), Qt::LeftButton);
    EXPECT_FALSE(info->isVisible());

    // No selection: the reused window shows nothing.
    w.Jobs().Select(-1);
    FindAction(&w, "pmFileInfo")->trigger();
    // The window is reused rather than made a second time.
    EXPECT_EQ(w.findChildren<TfrmInfo*>().size(), 1);
    EXPECT_TRUE(info->Details()->toPlainText().isEmpty());
    EXPECT_TRUE(info->Box("edtResloution")->text().isEmpty());
    QTest::keyClick(info, Qt::Key_Escape);
}

// Load returns false for a file it cannot read, and it still writes the reason to Details.
TEST_F(FileInfoWindowTest, AudioOnlyFileClearsTheVideoBoxes)
{
    TfrmInfo info;
    ASSERT_TRUE(info.Load(FixturePath(Fixture::Mp4)));
    ASSERT_FALSE(info.Box("edtResloution")->text().isEmpty());
    ASSERT_TRUE(info.Load(FixturePath(Fixture::Mp3)));
    // Loading an audio-only file after a video must empty the box left over from the video.
    EXPECT_TRUE(info.Box("edtResloution")->text().isEmpty());
    EXPECT_EQ(info.Box("edtAudioForamt")->text(), QString("mp3"));
    EXPECT_FALSE(info.Load(FixturePath(Fixture::TextAsMp4)));
    EXPECT_FALSE(info.Details()->toPlainText().isEmpty()) << "the reason is shown";
}

}  // namespace
