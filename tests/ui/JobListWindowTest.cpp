// The job list on screen: adding through the command-line path and by
// dropping files and folders, the Delete key, check boxes, and the row
// colours of each skin.
#include "ConversionSupport.h"

#include "ui/JobListModel.h"
#include "ui/JobListView.h"
#include "ui/Skins.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QListView>
#include <QPushButton>
#include <QTimer>
#include <QMimeData>
#include <QUrl>
#include <fstream>

using namespace quorvia;
using namespace quorvia::test;
namespace fs = std::filesystem;

namespace {

// Adds two helpers to ConversionTest. One reads the job list back as bare file names, and the
// other delivers a drag-and-drop into the list the way a real drag would.
class JobListWindowTest : public ConversionTest {
protected:
    // Keeps only the last path component of each row's Caption, so the expectations do not depend
    // on the temporary folder. For example, "/tmp/x/one.mp4" gives "one.mp4".
    static std::vector<std::string> Captions(const TJobList& list)
    {
        std::vector<std::string> out;
        for (int i = 0; i < list.Count(); ++i) out.push_back(fs::path(list.Row(i).Caption).filename().string());
        return out;
    }
    // Sends an enter event and then a drop event at the centre of the list's viewport, carrying
    // file URLs built from the given paths.
    static void Drop(ui::TfrmMain& w, const QStringList& paths)
    {
        QMimeData data;
        QList<QUrl> urls;
        for (const QString& p : paths) urls << QUrl::fromLocalFile(p);
        data.setUrls(urls);
        // Item views receive drag events on their viewport, not on the view itself, so both events
        // go there.
        QWidget* target = w.JobList()->viewport();
        const QPoint at = target->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        // A drop only counts after an accepted enter. If the list refuses the URL data here, the
        // drop below would prove nothing. An ASSERT inside this void helper returns only from
        // Drop, not from the test.
        ASSERT_TRUE(enter.isAccepted());
        QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &drop);
    }
};

// Folders give their media files; what is not added is listed once, each
// file with its reason.
TEST_F(JobListWindowTest, CommandLineFilesFollowTheAddRulesAndTheRefusedAreListed)
{
    // a and b are real media files. text has an .mp4 name but holds plain text, so only reading it
    // can refuse it.
    const std::string a = Source("one.mp4"), b = Source("two.mp4");
    const std::string text = dir.file("notes.mp4");
    { std::ofstream(text) << "not a video"; }
    // more holds one media file and one text file. empty holds nothing, so it is refused as a
    // folder without media.
    const std::string more = dir.file("more"), empty = dir.file("empty");
    fs::create_directories(more);
    fs::create_directories(empty);
    fs::copy_file(FixturePath(Fixture::Mp4), more + "/three.mp4");
    { std::ofstream(more + "/readme.txt") << "x"; }
    // Only a path; no file is created, so reading it fails with the system's "not found" text.
    const std::string missing = dir.file("gone.mp4");
    ui::TfrmMain w;
    // The input is a, the folder more, the fake mp4, a again, b, the empty folder and the missing
    // path. Three rows should result; the second a is refused as given twice.
    w.AddFilesAfterStart({QString::fromStdString(a), QString::fromStdString(more), QString::fromStdString(text),
                          QString::fromStdString(a), QString::fromStdString(b), QString::fromStdString(empty),
                          QString::fromStdString(missing)});
    // Adding through this path waits for the window to be shown.
    EXPECT_EQ(w.Jobs().Count(), 0) << "nothing before the window shows";
    w.show();
    // The rows arrive later, from the event loop, so this waits up to 10 s for all three.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.Jobs().Count() == 3; }, 10000));
    // The contents of more take the folder's place between one.mp4 and two.mp4. Its readme.txt is
    // skipped without being reported.
    EXPECT_EQ(Captions(w.Jobs()), (std::vector<std::string>{"one.mp4", "three.mp4", "two.mp4"}));
    ASSERT_EQ(RecordedMessages().shown.size(), 1u);
    const TShownMessage& m = RecordedMessages().shown[0];
    EXPECT_EQ(m.Kind, ui::mkWarning);
    const QStringList lines = m.Text.split(u'\n');
    // The six lines are the heading, an unchecked second line, and one line for each of the four
    // refused items. The refused items are listed in the order asserted below, which is not the
    // order they were given.
    ASSERT_EQ(lines.size(), 6) << m.Text.toStdString();
    EXPECT_EQ(lines[0], QString("These files were not added:"));
    EXPECT_EQ(lines[2], QString::fromStdString(empty + ": a folder without media files"));
    // Read errors end with the system's own text after "cannot be read: ", so only the prefix is
    // matched here. For the missing file the suffix is checked as well.
    EXPECT_TRUE(lines[3].startsWith(QString::fromStdString(text + ": cannot be read: "))) << lines[3].toStdString();
    EXPECT_EQ(lines[4], QString::fromStdString(a + ": given twice"));
    EXPECT_TRUE(lines[5].startsWith(QString::fromStdString(missing + ": cannot be read: ")));
    EXPECT_TRUE(lines[5].endsWith(QString("No such file or directory"))) << lines[5].toStdString();
    // After adding, the first row is selected, which is why Start and Remove are enabled.
    EXPECT_EQ(w.Jobs().SelectedIndex(), 0);
    EXPECT_TRUE(Find<QToolButton>(&w, "btnStart")->isEnabled());
    EXPECT_TRUE(Find<QToolButton>(&w, "btnRemove")->isEnabled());
    // The dialog cancelled adds nothing and says nothing.
    QTest::mouseClick(Find<QToolButton>(&w, "btnAdd"), Qt::LeftButton);
    // Still 3 rows and still the one earlier message.
    EXPECT_EQ(w.Jobs().Count(), 3);
    EXPECT_EQ(RecordedMessages().shown.size(), 1u);
}

TEST_F(JobListWindowTest, DroppedFilesAndFoldersAreAdded)
{
    // The folder holds b.mp4, a.AVI with an upper-case extension, inner/deep.mp4 one level down,
    // and a text file.
    const std::string folder = dir.file("drop");
    fs::create_directories(folder + "/inner");
    fs::copy_file(FixturePath(Fixture::Mp4), folder + "/b.mp4");
    fs::copy_file(FixturePath(Fixture::Avi), folder + "/a.AVI");
    fs::copy_file(FixturePath(Fixture::Mp4), folder + "/inner/deep.mp4");
    { std::ofstream(folder + "/readme.txt") << "x"; }
    const std::string single = Source("single.mp4");
    ui::TfrmMain w;
    w.show();
    Drop(w, {QString::fromStdString(folder), QString::fromStdString(single)});
    // The upper-case extension is accepted and the text file is skipped. inner/deep.mp4 is not
    // added, so a dropped folder gives only its own files. Its rows come in name order, a before
    // b, then the single file that was dropped with it.
    EXPECT_EQ(Captions(w.Jobs()), (std::vector<std::string>{"a.AVI", "b.mp4", "single.mp4"}));
}

// The real open dialog: "Add Folder" adds the folder shown, or the folder
// selected in it, by its media files.
TEST_F(JobListWindowTest, TheOpenDialogAddsAFolder)
{
    // a.mp4 sits in the folder itself and b.mp4 one level down, in inner.
    const std::string folder = dir.file("pick");
    fs::create_directories(folder + "/inner");
    fs::copy_file(FixturePath(Fixture::Mp4), folder + "/a.mp4");
    fs::copy_file(FixturePath(Fixture::Mp4), folder + "/inner/b.mp4");
    // Keeps the fixture's scripted dialog so it can be restored at the end; in between, the real
    // Qt file dialog is used.
    const std::shared_ptr<ui::IOpenFilesDialog> scripted = ui::OpenFilesDialog();
    ui::SetOpenFilesDialog(std::make_shared<ui::TQtOpenFilesDialog>());
    struct Case {
        const char* name;
        std::string select;
        std::vector<std::string> rows;
    };
    // The job list is not cleared between cases. The second case's rows are therefore the first
    // case's a.mp4 plus b.mp4 from the selected inner folder.
    const Case cases[] = {{"the folder shown", "", {"a.mp4"}}, {"a folder selected", "inner", {"a.mp4", "b.mp4"}}};
    ui::TfrmMain w;
    w.show();
    for (const Case& c : cases) {
        bool clicked = false;
        // The click on Add below blocks inside the modal dialog's own event loop. A 20 ms timer
        // therefore drives the dialog one step per tick.
        QTimer driver;
        QDeadlineTimer deadline(15000);
        QObject::connect(&driver, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            // Ticks that fire before the dialog is open do nothing.
            if (!dialog) return;
            // After 15 s the dialog is cancelled, so a stuck case fails on clicked instead of
            // hanging.
            if (deadline.hasExpired()) {
                dialog->reject();
                return;
            }
            // Each change returns and waits for a later tick, because the dialog fills its view
            // again after a change of directory.
            if (dialog->directory().absolutePath() != QString::fromStdString(folder)) {
                dialog->setDirectory(QString::fromStdString(folder));
                return;
            }
            // The folder's entries arrive from the file system model's own thread.
            if (!c.select.empty()) {
                auto* model = dialog->findChild<QFileSystemModel*>();
                auto* view = dialog->findChild<QListView*>(QStringLiteral("listView"));
                if (!model || !view) return;
                const QModelIndex entry = model->index(QString::fromStdString(folder + "/" + c.select));
                // An entry that is not loaded yet, or not laid out yet, has an empty rect; the
                // step is tried again on the next tick.
                if (!entry.isValid() || view->visualRect(entry).isEmpty()) return;
                QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(entry).center());
                // The button is pressed only once the click has actually selected the folder.
                if (dialog->selectedFiles().isEmpty()) return;
            }
            auto* button = dialog->findChild<QPushButton*>(QStringLiteral("btnAddFolder"));
            if (!button) return;
            // The timer is stopped before the click, because the click closes the dialog and later
            // ticks must not act on whatever is modal next.
            driver.stop();
            clicked = true;
            QTest::mouseClick(button, Qt::LeftButton);
        });
        driver.start(20);
        // Returns only after the dialog has closed.
        QTest::mouseClick(Find<QToolButton>(&w, "btnAdd"), Qt::LeftButton);
        EXPECT_TRUE(clicked) << c.name;
        EXPECT_EQ(Captions(w.Jobs()), c.rows) << c.name;
    }
    EXPECT_TRUE(RecordedMessages().shown.empty());
    // Restores the scripted dialog for the tests that follow.
    ui::SetOpenFilesDialog(scripted);
}

TEST_F(JobListWindowTest, DeleteKeyRemovesTheSelectedRowAndChecksFollowClicks)
{
    const std::string a = Source("r0.mp4"), b = Source("r1.mp4"), c = Source("r2.mp4");
    ui::TfrmMain w;
    w.show();
    // The rows are used right away, so AddFiles has finished adding when it returns.
    w.AddFiles({QString::fromStdString(a), QString::fromStdString(b), QString::fromStdString(c)});
    ui::TJobListView* view = w.JobList();
    // Rows start checked, so the first click on row 2's box clears its mark and the second click
    // sets it again.
    ClickCheckBox(w, 2);
    EXPECT_FALSE(w.Jobs().Checked(2));
    ClickCheckBox(w, 2);
    EXPECT_TRUE(w.Jobs().Checked(2));
    // Clicking column 1 of row 1 selects the row but leaves its mark unchanged.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(1, 1)).center());
    EXPECT_EQ(w.Jobs().SelectedIndex(), 1);
    EXPECT_TRUE(w.Jobs().Checked(1)) << "a click beside the box leaves the mark";
    // Space toggles the mark of the selected row.
    QTest::keyClick(view, Qt::Key_Space);
    EXPECT_FALSE(w.Jobs().Checked(1));
    QTest::keyClick(view, Qt::Key_Space);
    EXPECT_TRUE(w.Jobs().Checked(1));

    // Delete removes r1.mp4; r2.mp4 moves up to index 1 and takes the selection.
    QTest::keyClick(view, Qt::Key_Delete);
    EXPECT_EQ(Captions(w.Jobs()), (std::vector<std::string>{"r0.mp4", "r2.mp4"}));
    EXPECT_EQ(w.Jobs().SelectedIndex(), 1) << "the row that moved up";
    // The second Delete removes r2.mp4, and the selection falls back to index 0.
    QTest::keyClick(view, Qt::Key_Delete);
    EXPECT_EQ(w.Jobs().SelectedIndex(), 0) << "the new last row";
    QTest::mouseClick(Find<QToolButton>(&w, "btnClear"), Qt::LeftButton);
    EXPECT_TRUE(w.Jobs().Empty());
    EXPECT_FALSE(Find<QToolButton>(&w, "btnStart")->isEnabled());
}

// The Source cell shows the file's name, with its folder and the marks of a
// trim, a crop or effects in the tooltip; the marks are painted in the cell.
TEST_F(JobListWindowTest, TheSourceCellShowsTheNameAndMarksOfTheEdits)
{
    const std::string a = Source("plain.mp4"), b = Source("edited.mp4");
    ui::TfrmMain w;
    w.show();
    w.AddFiles({QString::fromStdString(a), QString::fromStdString(b)});
    // Times are in microseconds: a start of 500000 shows as 00:00:00.500, and a duration of
    // 1000000 gives an end of 00:00:01.500. Unset crop sides show as 0.
    w.Jobs().UpdateRecord(1, [](TlvFilesRecord& job) {
        job.TrimStart = 500000;
        job.TrimDuration = 1000000;
        job.CropTop = job.CropBottom = 8;
        job.Effects.WaterText = "Hello";
        job.Effects.Brightness = 300;
    });
    QAbstractItemModel* model = w.JobList()->model();
    struct Case {
        int row;
        const char* name;
        const char* marks;
        QStringList tip;
    };
    // Row 0 has no edits, so its marks are empty and its tooltip is only its full path. Row 1 gets
    // T, C and E for trim, crop and effects, with one tooltip line per edit after the path.
    const Case cases[] = {
        {0, "plain.mp4", "", {QString::fromStdString(a)}},
        {1,
         "edited.mp4",
         "TCE",
         {QString::fromStdString(b), "Trim: 00:00:00.500 to 00:00:01.500",
          "Crop: 8 top, 0 left, 8 bottom, 0 right (pixels)", "Effects: text \"Hello\", brightness 300"}},
    };
    for (const Case& c : cases) {
        const QModelIndex source = model->index(c.row, 0);
        EXPECT_EQ(source.data().toString(), QString(c.name));
        EXPECT_EQ(source.data(ui::TJobListModel::kMarksRole).toString(), QString(c.marks));
        EXPECT_EQ(source.data(Qt::ToolTipRole).toString().split(u'\n'), c.tip);
    }
    // The marks take the right end of the cell, in the selection colour.
    const QImage shot = w.JobList()->viewport()->grab().toImage();
    const QRect cell = w.JobList()->visualRect(model->index(1, 0));
    const QColor accent = w.JobList()->palette().color(QPalette::Highlight);
    EXPECT_EQ(shot.pixelColor(cell.right() - 4, cell.center().y() - 5), accent);
    const QRect plain = w.JobList()->visualRect(model->index(0, 0));
    // The same point in the unedited row is not the accent colour, so the colour comes from the
    // marks.
    EXPECT_NE(shot.pixelColor(plain.right() - 4, plain.center().y() - 5), accent);
}

// The name and destination columns take the room the window gives; the
// window's place and size and the column widths come back at the next start.
TEST_F(JobListWindowTest, ColumnsStretchAndTheWindowIsRemembered)
{
    // view is set inside the block and then rebound to the second window, so widths reads
    // whichever window is current.
    ui::TJobListView* view = nullptr;
    auto widths = [&] {
        std::vector<int> out;
        for (int c = 0; c < kJobColumnCount; ++c) out.push_back(view->columnWidth(c));
        return out;
    };
    std::vector<int> before, after;
    {
        ui::TfrmMain w;
        w.show();
        w.AddFiles({QString::fromStdString(Source("s.mp4"))});
        view = w.JobList();
        // A width set by hand must survive the resize.
        view->setColumnWidth(jcLength, 90);
        w.resize(ui::TfrmMain::kWidth, ui::TfrmMain::kHeight);
        // Lets the resize and the column layout take effect before the widths are read.
        QCoreApplication::processEvents();
        before = widths();
        w.resize(1100, 700);
        QCoreApplication::processEvents();
        after = widths();
        // Fixed columns keep their widths while Source and Destination take the extra room.
        EXPECT_EQ(after[jcLength], 90);
        EXPECT_EQ(after[jcTrimmedLength], before[jcTrimmedLength]);
        EXPECT_EQ(after[jcProgress], before[jcProgress]);
        EXPECT_GT(after[jcSource], before[jcSource]);
        EXPECT_GT(after[jcDestinationFile], before[jcDestinationFile]);
        int sum = 0;
        for (int x : after) sum += x;
        // The widths add up to the viewport width, within 2 px.
        EXPECT_NEAR(sum, view->viewport()->width(), 2) << "no empty band and no scrolling";
        // Closing stores the size and the column widths. Because it also frees the global object,
        // a new one is created on the same settings file so that the second window reads back what
        // the first one wrote.
        w.close();
    }
    CreateGlobalObject().SetSettingsFile(settingsFile);  // freed by the close
    ui::TfrmMain again;
    again.show();
    view = again.JobList();
    EXPECT_EQ(again.size(), QSize(1100, 700));
    EXPECT_EQ(widths(), after);
}

TEST_F(JobListWindowTest, OddRowsCarryTheSkinTint)
{
    const std::string a = Source("t0.mp4"), b = Source("t1.mp4"), c = Source("t2.mp4");
    ui::TfrmMain w;
    w.show();
    w.AddFiles({QString::fromStdString(a), QString::fromStdString(b), QString::fromStdString(c)});
    ui::TJobListView* view = w.JobList();
    // Row 2 is selected and the view loses focus, so row 2 shows the colour of a selection without
    // focus.
    w.Jobs().Select(2);
    view->clearFocus();
    for (int skin : {0, 2, 6}) {
        ui::ApplySkin(skin);
        const QImage shot = view->viewport()->grab().toImage();
        // A point right of the texts in each row.
        auto colourAt = [&](int row) {
            const QRect r = view->visualRect(view->model()->index(row, 4));
            // Samples column 4, 6 px in from its right edge, past any text. The mask drops the
            // alpha byte.
            return QColor(shot.pixel(r.right() - 6, r.center().y())).rgb() & 0xFFFFFF;
        };
        // In each of the three skins, row 0 is white, row 1 has that skin's tint, and the selected
        // row has the same fixed colour.
        EXPECT_EQ(colourAt(0), 0xFFFFFFu) << skin;
        EXPECT_EQ(colourAt(1), ui::SkinOddRowTint(skin).rgb() & 0xFFFFFF) << skin;
        EXPECT_EQ(colourAt(2), 0xE5ECF8u) << "selected row without the focus, skin " << skin;
    }
    // Restores skin 0 so later tests see the default look.
    ui::ApplySkin(0);
}

}  // namespace
