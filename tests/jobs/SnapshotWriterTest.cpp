// Snapshots: the four files, their order and conditions, the folder and its
// fallback, and pictures that other readers decode (ffprobe and Qt).
#include <gtest/gtest.h>

#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "JobsTestSupport.h"
#include "app/BgrPicture.h"
#include "app/Paths.h"
#include "jobs/SnapshotWriter.h"

namespace quorvia::test {
namespace {

namespace fs = std::filesystem;

// Each test below uses the dir and settings members of TJobsTestBase. Paint fills a picture so
// each quadrant has its own colour: a flipped, mirrored or channel-swapped writer then fails the
// colour checks.
class SnapshotWriterTest : public TJobsTestBase {
protected:
    // Left half red, right half blue: a mirrored or channel-swapped writer shows.
    static void Paint(BgrPicture& p, int w, int h)
    {
        // Pixels are three bytes each in blue, green, red order. With w = 33, columns 0 to 15 are
        // the left (red) half and 16 to 32 the right (blue) half; rows at or below h / 2 get green
        // 128.
        p.SetSize(w, h);
        for (int y = 0; y < h; ++y) {
            uint8_t* row = p.ScanLine(y);
            for (int x = 0; x < w; ++x) {
                const bool left = x < w / 2;
                row[x * 3] = left ? 0 : 255;      // blue
                row[x * 3 + 1] = y < h / 2 ? 0 : 128;  // green: lower half
                row[x * 3 + 2] = left ? 255 : 0;  // red
            }
        }
    }
};

TEST_F(SnapshotWriterTest, BmpAndJpegDecodeToThePicture)
{
    BgrPicture pic;
    // 33 pixels make 99 bytes per row, which a BMP pads to 100, so the size check at the end sees
    // the padding.
    Paint(pic, 33, 21);  // odd width: BMP rows are padded to 4 bytes
    const std::string bmp = dir.file("a.bmp"), jpg = dir.file("a.jpg");
    ASSERT_TRUE(WriteBmpFile(bmp, pic));
    ASSERT_TRUE(WriteJpegFile(jpg, pic, 90));
    for (const std::string& file : {bmp, jpg}) {
        QImage img(QString::fromStdString(file));
        ASSERT_FALSE(img.isNull()) << file;
        EXPECT_EQ(img.size(), QSize(33, 21)) << file;
        // (2,2) lies in the red top-left quadrant with green 0; (30,18) lies in the blue
        // lower-right one with green 128. The thresholds leave room for JPEG loss.
        const QColor topLeft = img.pixelColor(2, 2), bottomRight = img.pixelColor(30, 18);
        EXPECT_GT(topLeft.red(), 200) << file;
        EXPECT_LT(topLeft.blue(), 60) << file;
        EXPECT_GT(bottomRight.blue(), 200) << file;
        EXPECT_GT(bottomRight.green(), 90) << file;
    }
    const QJsonObject probed = Probe(jpg);
    EXPECT_EQ(probed["streams"].toArray()[0].toObject()["codec_name"].toString(), QString("mjpeg"));
    // 54 bytes of headers plus 21 rows of 100 bytes, with no palette.
    EXPECT_EQ(fs::file_size(bmp), 54u + 100u * 21u);  // 33 * 3 = 99, padded to 100
}

TEST_F(SnapshotWriterTest, QualityGivesSmallerFilesWhenLower)
{
    BgrPicture pic;
    pic.SetSize(160, 120);
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 160 * 3; ++x) pic.ScanLine(y)[x] = static_cast<uint8_t>((x * 7 + y * 13) ^ (x * y));
    ASSERT_TRUE(WriteJpegFile(dir.file("q10.jpg"), pic, 10));
    ASSERT_TRUE(WriteJpegFile(dir.file("q95.jpg"), pic, 95));
    EXPECT_LT(fs::file_size(dir.file("q10.jpg")), fs::file_size(dir.file("q95.jpg")));
}

// Each case sets the full, small, bmp and jpg switches. The expected suffixes give the order of
// writing: every BMP before any JPEG, and full before small within a kind.
TEST_F(SnapshotWriterTest, SettingsChooseTheFiles)
{
    struct Case {
        int full, small, bmp, jpg;
        std::vector<std::string> files;
    };
    const Case cases[] = {
        {1, 1, 1, 1, {"_full.bmp", "_small.bmp", "_full.jpg", "_small.jpg"}},
        {1, 1, 0, 1, {"_full.jpg", "_small.jpg"}},
        {1, 0, 1, 0, {"_full.bmp"}},
        {0, 1, 1, 1, {"_small.bmp", "_small.jpg"}},
    };
    BgrPicture full, small;
    Paint(full, 64, 48);
    Paint(small, 32, 24);
    for (const Case& c : cases) {
        const std::string folder = dir.file("snaps");
        // Emptying the folder first lets the count of files on disk cover only this case.
        fs::remove_all(folder);
        settings.WriteString("settings", "SnapOutPutDir", folder);
        settings.WriteInteger("settings", "snapFullSize", c.full);
        settings.WriteInteger("settings", "snapSmallSize", c.small);
        settings.WriteInteger("settings", "snapBmp", c.bmp);
        settings.WriteInteger("settings", "snapJpg", c.jpg);
        TRecordingPrompts prompts;
        std::vector<std::string> written;
        // On success the writer returns the folder it used, with a trailing slash.
        EXPECT_EQ(WriteSnapshots(full, small, settings, prompts, &written), folder + "/");
        // One stem ("Snapshot_" + the time) for the files of one snapshot.
        std::vector<std::string> names;
        // The text from the last underscore is the suffix, so a path ending "_full.bmp" gives
        // "_full.bmp".
        for (const auto& w : written) names.push_back(w.substr(w.rfind('_')));
        EXPECT_EQ(names, c.files);
        for (const auto& w : written) {
            EXPECT_EQ(fs::path(w).filename().string().rfind("Snapshot_2", 0), 0u) << w;
            EXPECT_EQ(w.substr(0, w.rfind('_')), written[0].substr(0, written[0].rfind('_')));
        }
        size_t onDisk = 0;
        for (const auto& e : fs::directory_iterator(folder)) onDisk += e.is_regular_file() ? 1 : 0;
        EXPECT_EQ(onDisk, c.files.size()) << "no other file (no temporary left)";
        // Only the case with no full picture starts with "_small.bmp", and there the first file
        // must hold the 32x24 picture.
        if (!c.files.empty() && c.files[0] == "_small.bmp") {
            EXPECT_EQ(QImage(QString::fromStdString(written[0])).size(), QSize(32, 24));
        }
    }
}

TEST_F(SnapshotWriterTest, AFolderThatCannotBeCreatedFallsBackWithTheWarning)
{
    // A plain file named "file" makes "file/sub" impossible to create, which forces the fallback
    // folder.
    Touch(dir.file("file"));
    settings.WriteString("settings", "SnapOutPutDir", dir.file("file/sub"));
    BgrPicture full, small;
    Paint(full, 8, 8);
    Paint(small, 4, 4);
    TRecordingPrompts prompts;
    std::vector<std::string> written;
    EXPECT_EQ(WriteSnapshots(full, small, settings, prompts, &written), DefaultOutputFolder() + "/");
    ASSERT_EQ(prompts.Warnings.size(), 1u);
    EXPECT_EQ(prompts.Warnings[0].Caption, "Warning");
    EXPECT_EQ(prompts.Warnings[0].Text, "Cannot create output directory:" + dir.file("file/sub") +
                                            ".It will create default directory " + DefaultOutputFolder() + "!");
    // The fallback is written back to the settings, so the next snapshot goes straight there.
    EXPECT_EQ(settings.ReadString("settings", "SnapOutPutDir", "?"), DefaultOutputFolder());
    // No switch is set in this test, so all four files follow from the settings the base fixture
    // starts with.
    EXPECT_EQ(written.size(), 4u);
    EXPECT_TRUE(fs::exists(written[2]));
    EXPECT_EQ(written[2].rfind(DefaultOutputFolder() + "/Snapshot_", 0), 0u) << written[2];
}

// A snapshot never replaces another: the next one in the same second
// takes the next number after the time.
TEST_F(SnapshotWriterTest, EachSnapshotHasNamesOfItsOwn)
{
    const std::string folder = dir.file("snaps") + "/";
    fs::create_directories(folder);
    const std::time_t now = 1797350400;  // a fixed moment
    // The same moment is passed on every call, so each taken stem must push the next call to a new
    // number.
    const std::string first = SnapshotStem(folder, now);
    EXPECT_EQ(first.rfind(folder + "Snapshot_20", 0), 0u) << first;
    // A file with any suffix marks its stem as taken: after "_small.jpg" the stem gains "-2", and
    // after "-2_full.bmp" it gains "-3".
    Touch(first + "_small.jpg");
    EXPECT_EQ(SnapshotStem(folder, now), first + "-2");
    Touch(first + "-2_full.bmp");
    EXPECT_EQ(SnapshotStem(folder, now), first + "-3");

    settings.WriteString("settings", "SnapOutPutDir", dir.file("snaps"));
    BgrPicture full, small;
    Paint(full, 8, 8);
    Paint(small, 4, 4);
    TRecordingPrompts prompts;
    std::vector<std::string> one, two;
    // Two writes in a row may fall in the same second. Every name must still differ, and no
    // warning may appear.
    WriteSnapshots(full, small, settings, prompts, &one);
    WriteSnapshots(full, small, settings, prompts, &two);
    ASSERT_EQ(one.size(), 4u);
    ASSERT_EQ(two.size(), 4u);
    for (size_t i = 0; i < 4; ++i) EXPECT_NE(one[i], two[i]);
    EXPECT_TRUE(prompts.Warnings.empty());
}

// A folder that takes no file: the user is told which file failed, and
// nothing is reported as written.
TEST_F(SnapshotWriterTest, ASnapshotThatCannotBeWrittenIsTold)
{
    // /proc/self is an existing folder that takes no new files on Linux, so the first write fails.
    settings.WriteString("settings", "SnapOutPutDir", "/proc/self");
    BgrPicture full, small;
    Paint(full, 8, 8);
    Paint(small, 4, 4);
    TRecordingPrompts prompts;
    std::vector<std::string> written;
    EXPECT_EQ(WriteSnapshots(full, small, settings, prompts, &written), "");
    EXPECT_TRUE(written.empty());
    ASSERT_EQ(prompts.Warnings.size(), 1u);
    EXPECT_EQ(prompts.Warnings[0].Text.rfind("The snapshot could not be written to /proc/self/Snapshot_", 0), 0u)
        << prompts.Warnings[0].Text;
}

TEST_F(SnapshotWriterTest, NothingWithoutAPictureAndNoFileOverAnUnwritableTarget)
{
    // "empty" never gets a size, so the writer must produce nothing and must not even create the
    // folder.
    BgrPicture empty, small;
    TRecordingPrompts prompts;
    settings.WriteString("settings", "SnapOutPutDir", dir.file("never"));
    EXPECT_EQ(WriteSnapshots(empty, small, settings, prompts), "");
    EXPECT_FALSE(fs::exists(dir.file("never")));

    BgrPicture pic;
    Paint(pic, 4, 4);
    // A missing parent folder is not created: both writers return false.
    EXPECT_FALSE(WriteBmpFile(dir.file("no/such/folder/a.bmp"), pic));
    EXPECT_FALSE(WriteJpegFile(dir.file("no/such/folder/a.jpg"), pic, 30));
    // An empty picture is refused before any file is opened, so none is left behind.
    EXPECT_FALSE(WriteBmpFile(dir.file("e.bmp"), empty));
    EXPECT_FALSE(fs::exists(dir.file("e.bmp")));
}

}  // namespace
}  // namespace quorvia::test
