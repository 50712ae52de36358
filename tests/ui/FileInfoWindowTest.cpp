#include "MainWindowSupport.h"
#include "UiTestSupport.h"

#include "support/Fixtures.h"
#include "ui/FormInfo.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using namespace quorvia;
using namespace quorvia::test;
using ui::TfrmInfo;

namespace {

class FileInfoWindowTest : public UiTest {};

// What the command-line tool prints for the file, without the last newline.
QString EngineInfo(const std::string& file)
{
    std::string out;
    EXPECT_EQ(RunCommand(ShellQuote(QUORVIA_ENGINE_CLI) + " --info " + ShellQuote(file), &out), 0);
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return QString::fromStdString(out);
}

TEST(FileInfoName, LongPathsAreShortenedToFortyCharactersAndTheExtension)
{
    const std::string sixty = "/" + std::string(55, 'a') + ".avi";
    ASSERT_EQ(sixty.size(), 60u);
    EXPECT_EQ(ui::ShortFileName(sixty), QString::fromStdString(sixty.substr(0, 40) + "...avi  "));
    const std::string fortyFive(45, 'b');
    EXPECT_EQ(ui::ShortFileName(fortyFive), QString::fromStdString(fortyFive));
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
    EXPECT_EQ(info->windowTitle(), QString("File infomation"));
    EXPECT_TRUE(info->isModal());
    EXPECT_EQ(info->Details()->toPlainText(), EngineInfo(clip));
    EXPECT_EQ(info->NameLabel()->text(), ui::ShortFileName(clip));
    EXPECT_TRUE(info->LengthLabel()->text().endsWith(" Second"));
    EXPECT_TRUE(info->LengthLabel()->text().startsWith("2.0")) << info->LengthLabel()->text().toStdString();
    EXPECT_EQ(info->Box("edtFormat")->text(), QString("mov,mp4,m4a,3gp,3g2,mj2"));
    EXPECT_EQ(info->Box("edtResloution")->text(), QString("320x240"));
    EXPECT_EQ(info->Box("edtFrameRate")->text(), QString("25"));
    EXPECT_EQ(info->Box("edtTotalFrame")->text(), QString("1"));
    EXPECT_EQ(info->Box("edtAudioForamt")->text(), QString("aac"));
    EXPECT_EQ(info->Box("edtSampleRate")->text(), QString("44100"));
    EXPECT_EQ(info->Box("edtChannel")->text(), QString("2"));
    QTest::mouseClick(info->OkButton(), Qt::LeftButton);
    EXPECT_FALSE(info->isVisible());

    // No selection: the reused window shows nothing.
    w.Jobs().Select(-1);
    FindAction(&w, "pmFileInfo")->trigger();
    EXPECT_EQ(w.findChildren<TfrmInfo*>().size(), 1);
    EXPECT_TRUE(info->Details()->toPlainText().isEmpty());
    EXPECT_TRUE(info->Box("edtResloution")->text().isEmpty());
    QTest::keyClick(info, Qt::Key_Escape);
}

TEST_F(FileInfoWindowTest, AudioOnlyFileClearsTheVideoBoxes)
{
    TfrmInfo info;
    ASSERT_TRUE(info.Load(FixturePath(Fixture::Mp4)));
    ASSERT_FALSE(info.Box("edtResloution")->text().isEmpty());
    ASSERT_TRUE(info.Load(FixturePath(Fixture::Mp3)));
    EXPECT_TRUE(info.Box("edtResloution")->text().isEmpty());
    EXPECT_EQ(info.Box("edtAudioForamt")->text(), QString("mp3"));
    EXPECT_FALSE(info.Load(FixturePath(Fixture::TextAsMp4)));
    EXPECT_FALSE(info.Details()->toPlainText().isEmpty()) << "the reason is shown";
}

}  // namespace
