// The folder picker driven as the user would: where it opens, a typed path,
// a new folder, and a click while the tree is still loading.
#include "UiTestSupport.h"

#include "app/IniFile.h"
#include "ui/FormDirectory.h"

#include <QDir>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>
#include <filesystem>

using namespace quorvia;
using namespace quorvia::test;

namespace {

namespace fs = std::filesystem;

// Helpers that read the picker's tree, model and path field the way the tests below need them.
class FolderPickerTest : public UiTest {
protected:
    // Returned as QString so it compares directly with SelectedFolder and the path field.
    QString Folder(const std::string& name) const { return QString::fromStdString(dir.file(name)); }
    static QFileSystemModel* FolderModel(const ui::TfmDirectory& d)
    {
        // The tree's model is used as the QFileSystemModel, for its directoryLoaded signal and for
        // path-to-index lookups.
        return static_cast<QFileSystemModel*>(d.Tree()->model());
    }
    // The selected row can be seen in the tree.
    static bool SelectionInView(const ui::TfmDirectory& d)
    {
        // visualRect gives an empty rectangle for a row that is not laid out, so an unloaded or
        // collapsed row fails the isValid check.
        const QRect row = d.Tree()->visualRect(d.Tree()->currentIndex());
        return row.isValid() && d.Tree()->viewport()->rect().contains(row.center());
    }
    static void TypePath(ui::TfmDirectory& d, const QString& text)
    {
        // Focusing and selecting everything first makes the typed text replace the field's content
        // instead of adding to it.
        d.PathField()->setFocus();
        d.PathField()->selectAll();
        QTest::keyClicks(d.PathField(), text);
    }
};

// A start folder that exists opens as it is. For "clips/2024/july/week1", neither week1 nor july
// exists, so the picker opens "clips/2024". An empty start folder falls back to OutPutDir in the
// settings file.
TEST_F(FolderPickerTest, OpensAtTheGivenFolderElseTheStoredOutputFolder)
{
    fs::create_directories(dir.file("clips/2024/june"));
    fs::create_directories(dir.file("stored"));
    TIniFile(settingsFile).WriteString("settings", "OutPutDir", dir.file("stored"));
    const struct {
        std::string given;
        QString opened;
    } cases[] = {
        {dir.file("clips/2024/june"), Folder("clips/2024/june")},
        {dir.file("clips/2024/july/week1"), Folder("clips/2024")},  // the nearest folder that exists
        {"", Folder("stored")},
    };
    // One picker is hidden and shown again for each case, so SetStartFolder must take effect on
    // every show, not only the first.
    ui::TfmDirectory d;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        d.SetStartFolder(c.given);
        d.show();
        EXPECT_EQ(d.SelectedFolder(), c.opened);
        EXPECT_EQ(d.PathField()->text(), c.opened);
        EXPECT_TRUE(d.OkButton()->isEnabled());
        // Polled, because the tree can only scroll to the row once the model has read its folders.
        QTRY_VERIFY(SelectionInView(d));
        d.hide();
    }
}

TEST_F(FolderPickerTest, TypedPathAndEnterGoThere)
{
    fs::create_directories(dir.file("a/b"));
    fs::create_directories(dir.file("c"));
    ui::TfmDirectory d;
    d.SetStartFolder(dir.file("a"));
    d.show();
    const struct {
        QString typed;
        QString selected;  // empty: refused, the selection stays
    } cases[] = {
        {Folder("c"), Folder("c")},
        {Folder("c") + "/../a/b/", Folder("a/b")},
        {QStringLiteral("~/a"), Folder("a")},
        {QStringLiteral("b"), Folder("a/b")},  // inside the selected folder
        {QStringLiteral("   "), Folder("a/b")},  // nothing typed: the selection stays
        {Folder("missing"), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        // Kept so a refused path can be shown to leave the selection exactly where it was.
        const QString before = d.SelectedFolder();
        RecordedMessages().shown.clear();
        TypePath(d, c.typed);
        QTest::keyClick(d.PathField(), Qt::Key_Return);
        EXPECT_TRUE(d.isVisible()) << "Enter in the path field does not close the window";
        if (c.selected.isEmpty()) {
            EXPECT_EQ(d.SelectedFolder(), before);
            ASSERT_EQ(RecordedMessages().shown.size(), 1u);
            // The message repeats the text as typed, not a resolved path.
            EXPECT_EQ(RecordedMessages().shown[0].Text, QString("There is no folder %1.").arg(c.typed));
        } else {
            EXPECT_EQ(d.SelectedFolder(), c.selected);
            EXPECT_EQ(d.PathField()->text(), c.selected);
            EXPECT_TRUE(RecordedMessages().shown.empty());
            QTRY_VERIFY(SelectionInView(d));
        }
    }

    // A path typed and not gone to is what Ok takes.
    TypePath(d, Folder("c"));
    QTest::mouseClick(d.OkButton(), Qt::LeftButton);
    EXPECT_FALSE(d.isVisible());
    // Result returns the folder as std::string, the same form as dir.file.
    EXPECT_EQ(d.Result(), dir.file("c"));
}

TEST_F(FolderPickerTest, NewFolderIsMadeInTheSelectedOneAndNamedInPlace)
{
    fs::create_directories(dir.file("out/taken"));
    ui::TfmDirectory d;
    d.SetStartFolder(dir.file("out"));
    d.show();
    // Looked up again on each call, because the inline editor exists only while a name is being
    // edited.
    auto editor = [&] { return d.Tree()->viewport()->findChild<QLineEdit*>(); };

    QTest::mouseClick(d.NewFolderButton(), Qt::LeftButton);
    // The folder exists on disk at once, under the default name, before any name is typed.
    EXPECT_TRUE(fs::is_directory(dir.file("out/New Folder")));
    EXPECT_EQ(d.SelectedFolder(), Folder("out/New Folder"));
    QTRY_VERIFY(editor() && editor()->hasFocus());
    EXPECT_EQ(editor()->text(), QString("New Folder"));
    editor()->selectAll();
    QTest::keyClicks(editor(), QStringLiteral("Clips 2024"));
    QTest::keyClick(editor(), Qt::Key_Return);
    // Polled, because the rename reaches the disk only after the editor commits.
    QTRY_VERIFY(fs::is_directory(dir.file("out/Clips 2024")));
    EXPECT_FALSE(fs::exists(dir.file("out/New Folder")));
    EXPECT_TRUE(d.isVisible()) << "Enter ends the naming, not the window";
    QTRY_COMPARE(d.SelectedFolder(), Folder("out/Clips 2024"));
    EXPECT_EQ(d.PathField()->text(), d.SelectedFolder());

    // Names that cannot be used are refused with the reason; the folder keeps its name.
    const struct {
        QString typed;
        QString message;
    } refused[] = {
        {QStringLiteral("taken"), QStringLiteral("There is already a folder or file named taken here.")},
        {QStringLiteral("a/b"), QStringLiteral("A folder name cannot be empty or contain \"/\".")},
    };
    // Each pass makes a new folder in "out". The first takes "New Folder" again, freed by the
    // rename above. The second finds that name used and takes "New Folder 2". Both refused renames
    // leave those names, as checked after the loop.
    for (const auto& r : refused) {
        SCOPED_TRACE(r.typed.toStdString());
        d.SelectFolder(Folder("out"));
        RecordedMessages().shown.clear();
        QTest::mouseClick(d.NewFolderButton(), Qt::LeftButton);
        QTRY_VERIFY(editor() && editor()->hasFocus());
        // Captured before typing, so the refused rename can be shown to leave this folder under
        // its own name.
        const QString made = d.SelectedFolder();
        editor()->selectAll();
        QTest::keyClicks(editor(), r.typed);
        QTest::keyClick(editor(), Qt::Key_Return);
        // size_t(1) matches the type of size() for QTRY_COMPARE.
        QTRY_COMPARE(RecordedMessages().shown.size(), size_t(1));
        EXPECT_EQ(RecordedMessages().shown[0].Text, r.message);
        EXPECT_TRUE(QFileInfo(made).isDir());
    }
    EXPECT_TRUE(fs::is_directory(dir.file("out/New Folder")));
    EXPECT_TRUE(fs::is_directory(dir.file("out/New Folder 2")));

    // A folder that went away meanwhile cannot hold a new one.
    d.SelectFolder(Folder("out/taken"));
    // Removed after it was selected, so the picker still holds a path that no longer exists.
    fs::remove(dir.file("out/taken"));
    RecordedMessages().shown.clear();
    QTest::mouseClick(d.NewFolderButton(), Qt::LeftButton);
    ASSERT_EQ(RecordedMessages().shown.size(), 1u);
    // Only the start is fixed, because the system's reason follows the colon.
    EXPECT_TRUE(RecordedMessages().shown[0].Text.startsWith(QString("The new folder cannot be made in %1: ").arg(Folder("out/taken"))))
        << RecordedMessages().shown[0].Text.toStdString();
    // The failed attempt must not bring the removed folder back.
    EXPECT_FALSE(fs::exists(dir.file("out/taken")));
    EXPECT_TRUE(d.isVisible());
}

// Clicked before the model has read any folder: what was clicked stays
// selected and stays under the pointer while the rows around it arrive.
TEST_F(FolderPickerTest, AClickSoonAfterOpeningSelectsWhatWasClicked)
{
    // 300 folders make the model slow enough to read that the click lands before loading ends.
    for (int i = 0; i < 300; ++i) fs::create_directories(dir.file("many/f" + std::to_string(1000 + i)));
    // Starting deep in the list forces the tree to scroll to f1150 while the rows are still
    // arriving.
    const QString start = Folder("many/f1150");
    const QString clicked = QString::fromStdString(dir.path().parent_path().string());  // holds the test's own folder
    ui::TfmDirectory d;
    // Connected before show, so no directoryLoaded signal from the first reads is missed.
    QSignalSpy loaded(FolderModel(d), &QFileSystemModel::directoryLoaded);
    d.SetStartFolder(start.toStdString());
    d.show();
    const QModelIndex target = FolderModel(d)->index(clicked);
    // Taken from the layout right after showing, which is the place the user sees and clicks.
    const QPoint at = d.Tree()->visualRect(target).center();
    ASSERT_TRUE(d.Tree()->viewport()->rect().contains(at));
    QTest::mouseClick(d.Tree()->viewport(), Qt::LeftButton, {}, at);
    ASSERT_EQ(d.SelectedFolder(), clicked);

    // Every folder on the way read and the 300 rows sorted.
    auto loadedAll = [&] {
        QStringList paths;
        for (const QList<QVariant>& args : loaded) paths << args.at(0).toString();
        // The walk goes up with QFileInfo::path from "many" and stops after checking "/", so every
        // ancestor must have been reported loaded.
        for (QString p = Folder("many"); ; p = QFileInfo(p).path()) {
            if (!paths.contains(p)) return false;
            if (p == QLatin1String("/")) break;
        }
        const QModelIndex many = FolderModel(d)->index(Folder("many"));
        // 300 rows with "f1000" first show that the folder was read in full and sorted by name.
        return FolderModel(d)->rowCount(many) == 300 &&
               FolderModel(d)->index(0, 0, many).data().toString() == QLatin1String("f1000");
    };
    ASSERT_TRUE(QTest::qWaitFor(loadedAll, 20000));
    EXPECT_EQ(d.SelectedFolder(), clicked);
    // The clicked row must still sit under the click point once every row has been inserted.
    EXPECT_TRUE(d.Tree()->visualRect(FolderModel(d)->index(clicked)).contains(at)) << "the tree kept still";
    EXPECT_GT(FolderModel(d)->rowCount(FolderModel(d)->index("/")), 1) << "rows did arrive around it";
}

}  // namespace
