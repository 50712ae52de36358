// Whole conversions driven through the main window as a user does it:
// files added from the command line and the open dialog, a profile picked in
// the catalogue, a parameter changed, Start, and the results read back with
// ffprobe; pausing, cancelling and closing while a run goes on.
#include "ConversionSupport.h"

#include "jobs/JobListFile.h"
#include "ui/FormProgress.h"
#include "ui/ParameterPanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include "ui/StatusLine.h"
#include <QToolButton>
#include <fstream>
#include <map>

using namespace quorvia;
using namespace quorvia::test;
namespace fs = std::filesystem;

namespace {

TEST_F(ConversionTest, CheckedRowsConvertWithThePickedProfileAndParameters)
{
    const std::string a = Source("alpha.mp4"), b = Source("beta.mp4"), c = Source("gamma.mp4");
    ui::TfrmMain w;
    // Two files from the command line, one through the open dialog.
    w.AddFilesAfterStart({QString::fromStdString(a), QString::fromStdString(b)});
    w.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.Jobs().Count() == 2; }, 10000));
    OpenDialog().next = {QString::fromStdString(c)};
    QTest::mouseClick(Find<QToolButton>(&w, "btnAdd"), Qt::LeftButton);
    ASSERT_EQ(w.Jobs().Count(), 3);
    EXPECT_EQ(OpenDialog().shown, 1);
    EXPECT_EQ(w.Jobs().Text(0, jcLength), "2");
    EXPECT_EQ(w.Jobs().Text(2, jcDestinationFile), out + "/gamma_(new).mp4");

    // The middle row is not converted.
    ClickCheckBox(w, 1);
    EXPECT_EQ(w.Jobs().CheckedRows(), (std::vector<int>{0, 2}));

    PickProfile(w, "Matroska Video - MKV", "MKV - Matroska Video (*.mkv)");
    ASSERT_EQ(w.Panel()->Code(), 2200);
    // The encoder box by keyboard (h264 -> mpeg-4), the frame size typed.
    QComboBox* encoder = Find<QComboBox>(&w, "cboVideoEncoder");
    encoder->setFocus();
    QTest::keyClick(encoder, Qt::Key_Down);
    EXPECT_EQ(encoder->currentText(), QString("mpeg-4"));
    QComboBox* size = Find<QComboBox>(&w, "cboFrameSize");
    size->setEditText("176x144");

    // No program to show folders: the run's own opening of the folder fails.
    RecordedOpens().result = false;
    QTest::mouseClick(Find<QToolButton>(&w, "btnStart"), Qt::LeftButton);
    ASSERT_TRUE(w.Driver()->Running());
    EXPECT_TRUE(w.Progress()->isVisible());
    EXPECT_FALSE(Find<QToolButton>(&w, "btnAdd")->isEnabled());
    ASSERT_TRUE(WaitRunOver(w));
    EXPECT_FALSE(w.Progress()->isVisible());
    EXPECT_TRUE(Find<QToolButton>(&w, "btnStart")->isEnabled());
    EXPECT_TRUE(RecordedMessages().shown.empty()) << RecordedMessages().shown[0].Text.toStdString();

    ASSERT_EQ(w.Driver()->Outputs().size(), 2u);
    for (const std::string& output : w.Driver()->Outputs()) {
        const QJsonObject probe = Probe(output);
        EXPECT_TRUE(probe["format"].toObject()["format_name"].toString().contains("matroska")) << output;
        const QJsonObject video = StreamOf(probe, "video");
        EXPECT_EQ(video["codec_name"].toString(), QString("mpeg4")) << output;
        EXPECT_EQ(video["width"].toInt(), 176) << output;
        EXPECT_EQ(video["height"].toInt(), 144) << output;
        EXPECT_EQ(StreamOf(probe, "audio")["codec_name"].toString(), QString("aac")) << output;
        EXPECT_NEAR(Duration(probe), 2.0, 0.3) << output;
    }
    EXPECT_EQ(w.Driver()->Outputs()[0], out + "/alpha_(new).mkv");
    EXPECT_EQ(w.Driver()->Outputs()[1], out + "/gamma_(new).mkv");
    for (const auto& e : fs::directory_iterator(out))
        EXPECT_EQ(e.path().filename().string().find("beta"), std::string::npos) << "unchecked row converted";
    EXPECT_EQ(w.Jobs().Text(0, jcProgress), "100%");
    EXPECT_EQ(w.Jobs().Text(1, jcProgress), "");
    EXPECT_EQ(w.Jobs().Text(2, jcProgress), "100%");
    // Finished rows are unchecked: a second Start does not convert them again.
    EXPECT_TRUE(w.Jobs().CheckedRows().empty());
    // The account of the run, with the way to the folder; the last file's
    // picture is not kept for the next run.
    // ... and that failure is told in it, not by a dialog the run waited for.
    ASSERT_TRUE(QTest::qWaitFor([] { return !RecordedMessages().withAction.empty(); }, 5000));
    EXPECT_EQ(RecordedMessages().withAction[0].Kind, ui::mkWarning);
    EXPECT_EQ(RecordedMessages().withAction[0].Text,
              QString::fromStdString("Converted: 2\n\nNothing could open " + out + ". [Open the output folder]"));
    EXPECT_EQ(w.Driver()->PreviewBitmap().Width(), 0);
    // After the last job: the output folder opens (the box is checked on
    // every showing); no shutdown was asked for.
    EXPECT_EQ(RecordedOpens().opened, std::vector<std::string>{out});
    EXPECT_EQ(RecordedShutdowns().Requests(), 0);
}

// The "Destination File" column shows the very paths Start writes, and
// follows the profile, the output folder, the check marks and the files
// that exist.
TEST_F(ConversionTest, TheDestinationColumnShowsWhatStartWrites)
{
    fs::create_directories(dir.file("a"));
    fs::create_directories(dir.file("b"));
    const std::string a = dir.file("a/clip.mp4"), b = dir.file("b/clip.mp4");
    fs::copy_file(FixturePath(Fixture::Mp4), a);
    fs::copy_file(FixturePath(Fixture::Mp4), b);
    const std::string c = Source("other.mp4");
    const std::string out2 = dir.file("elsewhere");
    fs::create_directories(out2);
    std::ofstream(out2 + "/other_(new).mkv") << "taken";

    ui::TfrmMain w;
    w.show();
    w.AddFiles({QString::fromStdString(a), QString::fromStdString(b), QString::fromStdString(c)});
    ASSERT_EQ(w.Jobs().Count(), 3);
    auto column = [&w] {
        std::vector<std::string> texts;
        for (int row = 0; row < w.Jobs().Count(); ++row) texts.push_back(w.Jobs().Text(row, jcDestinationFile));
        return texts;
    };
    EXPECT_EQ(column(), (std::vector<std::string>{out + "/clip_(new).mp4", out + "/clip_(new_1).mp4",
                                                  out + "/other_(new).mp4"}));

    PickProfile(w, "Matroska Video - MKV", "MKV - Matroska Video (*.mkv)");
    // As a folder chosen with "..." lands in the field.
    Find<QLineEdit>(&w, "edtOutPutDir")->setText(QString::fromStdString(out2));
    ClickCheckBox(w, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return column()[1] == out2 + "/clip_(new).mkv"; }, 5000)) << column()[1];
    const std::vector<std::string> shown = column();
    EXPECT_EQ(shown, (std::vector<std::string>{out2 + "/clip_(new_1).mkv", out2 + "/clip_(new).mkv",
                                               out2 + "/other_(new_1).mkv"}));

    QTest::mouseClick(Find<QToolButton>(&w, "btnStart"), Qt::LeftButton);
    ASSERT_TRUE(WaitRunOver(w));
    EXPECT_EQ(w.Driver()->Outputs(), (std::vector<std::string>{shown[1], shown[2]}));
    for (const std::string& written : {shown[1], shown[2]}) EXPECT_NEAR(Duration(Probe(written)), 2.0, 0.3) << written;
    // Once written, those names are taken: the column moves on.
    ASSERT_TRUE(QTest::qWaitFor([&] { return column()[1] == out2 + "/clip_(new_2).mkv"; }, 5000)) << column()[1];
}

TEST_F(ConversionTest, PauseHoldsTheRunAndResumeFinishesTheFile)
{
    const std::string a = Source("paused.mp4");
    ui::TfrmMain w;
    w.show();
    w.AddFiles({QString::fromStdString(a)});
    QTest::mouseClick(Find<QToolButton>(&w, "btnStart"), Qt::LeftButton);
    ui::TfrmProgress* progress = w.Progress();
    ASSERT_TRUE(progress->isVisible());
    EXPECT_TRUE(progress->OpenFolderBox()->isChecked());
    progress->OpenFolderBox()->setChecked(false);
    QTest::mouseClick(progress->PauseButton(), Qt::LeftButton);
    EXPECT_TRUE(w.Driver()->Paused());
    EXPECT_FALSE(progress->PauseButton()->isEnabled());
    EXPECT_TRUE(progress->ResumeButton()->isEnabled());
    // Held: once the report in flight has landed, the job's progress stays.
    ASSERT_TRUE(Settles([&] { return w.Jobs().Text(0, jcProgress); }, 300));
    const std::string held = w.Jobs().Text(0, jcProgress);
    QTest::qWait(700);
    EXPECT_EQ(w.Jobs().Text(0, jcProgress), held) << "the job went on while paused";
    EXPECT_TRUE(w.Driver()->Running()) << "a paused run does not end";
    QTest::mouseClick(progress->ResumeButton(), Qt::LeftButton);
    EXPECT_FALSE(w.Driver()->Paused());
    EXPECT_TRUE(progress->PauseButton()->isEnabled());
    ASSERT_TRUE(WaitRunOver(w));
    EXPECT_EQ(w.Jobs().Text(0, jcProgress), "100%");
    EXPECT_NEAR(Duration(Probe(w.Driver()->Outputs()[0])), 2.0, 0.3);
    EXPECT_TRUE(RecordedOpens().opened.empty()) << "the folder box was unchecked";
}

TEST_F(ConversionTest, CancelDuringTheFirstJobKeepsAValidShorterFileAndStops)
{
    const std::string first = LongSource("long1.mp4", 12), second = Source("short2.mp4");
    ui::TfrmMain w;
    w.show();
    w.AddFiles({QString::fromStdString(first), QString::fromStdString(second)});
    PickProfile(w, "Matroska Video - MKV", "MKV - Matroska Video (*.mkv)");
    QTest::mouseClick(Find<QToolButton>(&w, "btnStart"), Qt::LeftButton);
    ui::TfrmProgress* progress = w.Progress();
    // Once the first report arrived, hold the run and cancel it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.Jobs().Text(0, jcProgress).empty(); }, 30000));
    QTest::mouseClick(progress->PauseButton(), Qt::LeftButton);
    EXPECT_EQ(progress->Value(3)->text(), QString("[1/2]"));
    // The source and, beside it, the file being written.
    EXPECT_EQ(progress->Value(4)->text(), QString::fromStdString(first) + QString::fromUtf8("  \u2192  long1_(new).mkv"));
    RecordedMessages().takeAction = true;
    QTest::mouseClick(progress->CancelButton(), Qt::LeftButton);
    ASSERT_TRUE(WaitRunOver(w));
    EXPECT_FALSE(progress->isVisible());
    EXPECT_TRUE(RecordedMessages().shown.empty()) << "Cancel stops without a question";
    EXPECT_TRUE(Find<QToolButton>(&w, "btnStart")->isEnabled());
    const std::string stopped = w.Jobs().Text(0, jcProgress);
    EXPECT_EQ(stopped.rfind("Stopped at ", 0), 0u) << stopped;
    EXPECT_EQ(stopped.substr(stopped.size() - 2), " %") << stopped;
    EXPECT_EQ(w.Jobs().Text(1, jcProgress), "Not converted");
    EXPECT_EQ(w.Jobs().CheckedRows(), (std::vector<int>{0, 1})) << "rows not finished stay checked";

    const QJsonObject probe = Probe(w.Driver()->Outputs()[0]);
    EXPECT_EQ(StreamOf(probe, "video")["codec_name"].toString(), QString("h264"));
    EXPECT_GT(Duration(probe), 0.0);
    EXPECT_LT(Duration(probe), 11.0);
    EXPECT_FALSE(fs::exists(w.Driver()->Outputs()[1])) << "the second job ran";
    ASSERT_TRUE(QTest::qWaitFor([] { return !RecordedMessages().withAction.empty(); }, 5000));
    EXPECT_EQ(RecordedMessages().withAction[0].Kind, ui::mkWarning);
    EXPECT_EQ(RecordedMessages().withAction[0].Text,
              QString("Stopped: 1\nNot converted: 1 [Open the output folder]"));
    // A cancelled run opens nothing by itself; the summary's button does.
    EXPECT_EQ(RecordedOpens().opened, std::vector<std::string>{out});
}

// Closing the main window during a run asks first: No keeps the run going;
// Yes stops it, and the window closes once the run is over, the row saying
// where it stopped in the saved list.
TEST_F(ConversionTest, ClosingTheMainWindowDuringARunAsksThenStopsAndCloses)
{
    const std::string a = LongSource("closing.mp4", 12);
    auto w = std::make_unique<ui::TfrmMain>();
    w->show();
    w->AddFiles({QString::fromStdString(a)});
    PickProfile(*w, "Matroska Video - MKV", "MKV - Matroska Video (*.mkv)");
    QTest::mouseClick(Find<QToolButton>(w.get(), "btnStart"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w->Jobs().Text(0, jcProgress).empty(); }, 30000));
    const std::string output = out + "/closing_(new).mkv";

    RecordedMessages().answers = {false};
    EXPECT_FALSE(w->close());
    ASSERT_EQ(RecordedMessages().shown.size(), 1u);
    EXPECT_EQ(RecordedMessages().shown[0].Text, QString("Stop the conversion?"));
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->Driver()->Running()) << "No keeps the run going";

    // The Exit button, answered Yes.
    QTest::mouseClick(Find<QToolButton>(w.get(), "btnExit"), Qt::LeftButton);
    EXPECT_EQ(RecordedMessages().shown.size(), 2u);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w->isVisible(); }, 20000));
    EXPECT_EQ(w->Driver(), nullptr);
    EXPECT_FALSE(w->Progress()->isVisible());
    EXPECT_EQ(GlobalObject(), nullptr);
    w.reset();
    const QJsonObject probe = Probe(output);
    EXPECT_GT(Duration(probe), 0.0);
    EXPECT_LT(Duration(probe), 11.0);
    const TSavedJobList saved = ParseJobListText(FileText(dataHome + "/quorvia/joblist.ini"));
    ASSERT_EQ(saved.Rows.size(), 1u);
    EXPECT_EQ(saved.Rows[0].Progress.rfind("Stopped at ", 0), 0u) << saved.Rows[0].Progress;
    EXPECT_EQ(saved.Rows[0].RunState, rsNone) << "a stopped run is not an interrupted one";
}

// The progress window's close button and Escape ask as well; Cancel does not.
TEST_F(ConversionTest, ClosingTheProgressWindowAsksBeforeStopping)
{
    const std::string a = LongSource("asking.mp4", 12);
    ui::TfrmMain w;
    w.show();
    w.AddFiles({QString::fromStdString(a)});
    PickProfile(w, "Matroska Video - MKV", "MKV - Matroska Video (*.mkv)");
    QTest::mouseClick(Find<QToolButton>(&w, "btnStart"), Qt::LeftButton);
    ui::TfrmProgress* progress = w.Progress();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.Jobs().Text(0, jcProgress).empty(); }, 30000));
    RecordedMessages().answers = {false, false};
    EXPECT_FALSE(progress->close());
    QTest::keyClick(progress, Qt::Key_Escape);
    EXPECT_EQ(RecordedMessages().shown.size(), 2u);
    EXPECT_TRUE(progress->isVisible());
    EXPECT_TRUE(w.Driver()->Running());
    // Yes (no answer left) stops the run.
    progress->close();
    ASSERT_TRUE(WaitRunOver(w));
    EXPECT_FALSE(progress->isVisible());
    EXPECT_EQ(w.Jobs().Text(0, jcProgress).rfind("Stopped at ", 0), 0u);
}

// A source gone since it was added: the start ends with the engine's
// message, no window stays open, nothing is left behind and the list can be
// started again once the row is removed.
TEST_F(ConversionTest, AVanishedSourceStopsTheStartWithAMessage)
{
    const std::string gone = Source("gone.mp4"), kept = Source("kept.mp4");
    ui::TfrmMain w;
    w.show();
    w.AddFiles({QString::fromStdString(kept), QString::fromStdString(gone)});
    fs::remove(gone);
    QTest::mouseClick(Find<QToolButton>(&w, "btnStart"), Qt::LeftButton);
    ASSERT_EQ(RecordedMessages().shown.size(), 1u);
    EXPECT_TRUE(RecordedMessages().shown[0].Text.contains(QString::fromStdString(gone)));
    EXPECT_FALSE(w.Driver()->Running());
    EXPECT_FALSE(w.Progress()->isVisible());
    EXPECT_TRUE(Find<QToolButton>(&w, "btnStart")->isEnabled());
    EXPECT_FALSE(fs::exists(out + "/kept_(new).mp4")) << "an output of the aborted start stayed";

    w.Jobs().Select(1);
    QTest::mouseClick(Find<QToolButton>(&w, "btnRemove"), Qt::LeftButton);
    QTest::mouseClick(Find<QToolButton>(&w, "btnStart"), Qt::LeftButton);
    ASSERT_TRUE(WaitRunOver(w));
    EXPECT_EQ(w.Jobs().Text(0, jcProgress), "100%");
    EXPECT_GT(Duration(Probe(out + "/kept_(new).mp4")), 1.5);
}

// The output folder removed during the run: each job ends with its file's
// name and the reason, shown on its row's progress cell, and the run ends.
TEST_F(ConversionTest, AnOutputFolderRemovedDuringTheRunNamesTheFileOnEachRow)
{
    const std::string first = LongSource("long.mp4", 12), second = Source("short.mp4");
    ui::TfrmMain w;
    w.show();
    w.AddFiles({QString::fromStdString(first), QString::fromStdString(second)});
    PickProfile(w, "Matroska Video - MKV", "MKV - Matroska Video (*.mkv)");
    QTest::mouseClick(Find<QToolButton>(&w, "btnStart"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.Jobs().Text(0, jcProgress).empty(); }, 30000));
    fs::remove_all(out);
    ASSERT_TRUE(WaitRunOver(w));
    EXPECT_TRUE(Find<QToolButton>(&w, "btnStart")->isEnabled());
    const QAbstractItemModel* model = w.JobList()->model();
    for (int row : {0, 1}) {
        const std::string file = out + (row == 0 ? "/long_(new).mkv" : "/short_(new).mkv");
        EXPECT_EQ(w.Jobs().Text(row, jcProgress), "Failed: " + file + ": No such file or directory");
        ASSERT_TRUE(QTest::qWaitFor([] { return !RecordedMessages().withAction.empty(); }, 5000));
        EXPECT_TRUE(RecordedMessages().withAction[0].Text.startsWith(QString("Failed: 2\n")));
        EXPECT_TRUE(RecordedMessages().withAction[0].Text.contains(
            QString::fromStdString(w.Jobs().Row(row).Caption + ": " + file + ": No such file or directory")));
        EXPECT_EQ(model->data(model->index(row, jcProgress), Qt::ToolTipRole).toString().toStdString(),
                  file + ": No such file or directory");
        EXPECT_FALSE(fs::exists(file));
    }
}

TEST_F(ConversionTest, SnapshotDuringARunWritesTheChosenPictures)
{
    const std::string a = LongSource("snap.mp4", 12);
    TIniFile ini(settingsFile);
    ini.WriteString("settings", "SnapOutPutDir", dir.file("snaps"));
    ini.WriteInteger("settings", "snapBmp", 0);
    ui::TfrmMain w;
    w.show();
    w.AddFiles({QString::fromStdString(a)});
    QTest::mouseClick(Find<QToolButton>(&w, "btnStart"), Qt::LeftButton);
    ui::TfrmProgress* progress = w.Progress();
    // The preview picture is shown once a frame has been reported.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !progress->Preview()->Frame().isNull(); }, 30000));
    QTest::mouseClick(progress->SnapshotButton(), Qt::LeftButton);
    // Both windows say where it went.
    const QString said = progress->StatusLine()->Line();
    EXPECT_TRUE(said.startsWith(QString::fromStdString("Snapshot saved: " + dir.file("snaps") + "/Snapshot_2")))
        << said.toStdString();
    EXPECT_TRUE(said.endsWith("_full.jpg (and 1 more)")) << said.toStdString();
    EXPECT_EQ(w.StatusLine()->Line(), said);
    QTest::mouseClick(progress->CancelButton(), Qt::LeftButton);
    ASSERT_TRUE(WaitRunOver(w));
    // One snapshot: its two JPEG files under one time-stamped name.
    std::map<std::string, std::string> files;
    for (const auto& e : fs::directory_iterator(dir.file("snaps"))) {
        const std::string name = e.path().filename().string();
        files[name.substr(name.rfind('_'))] = e.path().string();
        EXPECT_EQ(name.rfind("Snapshot_2", 0), 0u) << name;
    }
    ASSERT_EQ(files.size(), 2u);
    ASSERT_TRUE(files.count("_full.jpg"));
    ASSERT_TRUE(files.count("_small.jpg"));
    const QJsonObject full = StreamOf(Probe(files["_full.jpg"]), "video");
    ASSERT_GT(full["width"].toInt(), 0);
    // The small one as large as shown, in the picture's own shape.
    const QJsonObject small = StreamOf(Probe(files["_small.jpg"]), "video");
    EXPECT_LE(small["width"].toInt(), progress->Preview()->width());
    EXPECT_LE(small["height"].toInt(), progress->Preview()->height());
    EXPECT_NEAR(small["width"].toDouble() / small["height"].toDouble(),
                full["width"].toDouble() / full["height"].toDouble(), 0.02);
    EXPECT_TRUE(RecordedOpens().opened.empty()) << "the snapshot folder is not opened";
}

}  // namespace
