/*
 * Tests the splash cover window. With no skin pictures it shows a built-in 399 x 239 frameless
 * picture. A loadable ipodvideocover.jpg or mp4videocover.jpg in the skin folder replaces it, and
 * the second wins when both load. The cover stays up past its closing timer until the main window
 * is shown. A last test runs the desktop program with --version and checks what it prints.
 */
#include "UiTestSupport.h"

#include "support/Fixtures.h"
#include "ui/FormCover.h"

#include <QImage>
#include <QPointer>
#include <QSignalSpy>
#include <QTimer>
#include <QTest>
#include <filesystem>
#include <fstream>

using namespace quorvia;
using quorvia::test::TempDir;
using ui::TfrmCover;

namespace {

// Writes a solid-colour JPEG of the given size, making its folders first. A failed save records a
// fatal failure but returns only from this helper.
void MakeJpeg(const std::string& path, int w, int h)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::darkCyan);
    ASSERT_TRUE(img.save(QString::fromStdString(path), "JPG")) << path;
}

TEST(Cover, WithoutPicturesShowsTheBuiltInOne)
{
    TempDir dir;
    auto* cover = new TfrmCover(dir.path().string() + "/");
    QPointer<TfrmCover> guard(cover);
    cover->show();
    EXPECT_EQ(cover->Picture().size(), QSize(399, 239));
    EXPECT_EQ(cover->size(), QSize(399, 239));
    EXPECT_TRUE(cover->windowFlags() & Qt::FramelessWindowHint);
    // The built-in picture is drawn, not left blank.
    const QImage img = cover->Picture().toImage();
    // Opposite corners that differ show the picture is not one flat colour.
    EXPECT_NE(img.pixel(5, 5), img.pixel(390, 230));
    cover->close();
}

TEST(Cover, PicturesFromTheSkinFolderTheSecondWins)
{
    struct Case {
        const char* name;
        bool ipod, mp4, mp4Damaged;
        QSize expected;
    };
    const Case cases[] = {
        {"only ipod", true, false, false, {100, 50}},
        {"only mp4", false, true, false, {120, 60}},
        {"both", true, true, false, {120, 60}},
        {"mp4 damaged", true, true, true, {100, 50}},
        {"only a damaged one", false, true, true, {399, 239}},
    };
    for (const auto& c : cases) {
        TempDir dir;
        if (c.ipod) MakeJpeg(dir.file("skin/ipodvideocover.jpg"), 100, 50);
        if (c.mp4 && !c.mp4Damaged) MakeJpeg(dir.file("skin/mp4videocover.jpg"), 120, 60);
        // A file with the right name but text content fails to load, so the cover falls back to
        // the ipod picture, or to the built-in one when there is none.
        if (c.mp4Damaged) {
            std::filesystem::create_directories(dir.path() / "skin");
            std::ofstream(dir.file("skin/mp4videocover.jpg")) << "not a picture";
        }
        TfrmCover cover(dir.path().string() + "/");
        // The cover lives on the stack, so delete-on-close is turned off to keep a close from
        // deleting it.
        cover.setAttribute(Qt::WA_DeleteOnClose, false);
        cover.show();
        EXPECT_EQ(cover.Picture().size(), c.expected) << c.name;
        EXPECT_EQ(cover.size(), c.expected) << c.name;
    }
}

TEST(Cover, ClosesOnceTheMainWindowShows)
{
    TempDir dir;
    QWidget mainWindow;
    auto* cover = new TfrmCover(dir.path().string() + "/");
    QPointer<TfrmCover> guard(cover);
    cover->SetMainWindow(&mainWindow);
    cover->show();
    auto* timer = cover->findChild<QTimer*>(QStringLiteral("tmrClose"));
    ASSERT_TRUE(timer);
    QSignalSpy fired(timer, &QTimer::timeout);
    // One firing of the timer must not close the cover while the main window is still hidden.
    ASSERT_TRUE(fired.wait(10000)) << "the closing timer never fired";
    ASSERT_TRUE(guard);
    EXPECT_TRUE(cover->isVisible());
    mainWindow.show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return guard.isNull() || !guard->isVisible(); }, 3000));
}

}  // namespace

namespace quorvia::test {
namespace {

TEST(DesktopProgram, NamesItsVersionWithoutOpeningAWindow)
{
    std::string out;
    EXPECT_EQ(RunCommand(ShellQuote(QUORVIA_DESKTOP) + " --version", &out), 0) << out;
    // An rfind at position 0 matches only when the output starts with this text.
    EXPECT_EQ(out.rfind("quorvia (Quorvia MP4 Video Converter) ", 0), 0u) << out;
}

}  // namespace
}  // namespace quorvia::test
