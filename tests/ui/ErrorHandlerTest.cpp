/*
 * Checks how exceptions that escape Qt event handlers and slots become recorded message boxes, and
 * how ErrorMessageText finishes their text. ThrowingWidget raises a chosen exception from its
 * event handler. The tests deliver that event synchronously, through the event loop, or from a
 * button click. RecordedMessages collects each box with its kind, text and title, and each test
 * reads it afterwards. The last test calls HandleApplicationException from a second thread and
 * expects the box only after the user-interface thread processes its events.
 */
#include "UiTestSupport.h"

#include "media/FFmpegException.h"
#include "ui/Application.h"
#include "ui/ErrorHandler.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <stdexcept>
#include <thread>

using namespace quorvia;
using namespace quorvia::test;
using ui::ErrorMessageText;

namespace {

// A point is added only when the last byte sorts after '.' (0x2E). "Failed" ends in 'd' (0x64), so
// it becomes "Failed."; "Failed!" ends in '!' (0x21) and stays as it is. "Done." ends in the point
// itself, and the empty message has no last byte, so both are left unchanged.
TEST(ErrorMessageText, AppendsAPointWhenTheLastByteSortsAfterIt)
{
    struct Case {
        const char* message;
        const char* shown;
    };
    const Case cases[] = {
        {"Failed!", "Failed!"},
        {"Failed", "Failed."},
        {"", ""},
        {"Done.", "Done."},
        {"Stopped (user)", "Stopped (user)"},  // ')' sorts before '.'
        {"a-", "a-"},
        {"a,", "a,"},
        {"value 42", "value 42."},
        {"/home/u/", "/home/u/."},  // '/' sorts right after '.'
        {"Größe", "Größe."},
        {"Gruß", "Gruß."},  // bytes above 0x7F sort after '.'
    };
    // The quoted message is streamed into the failure output so a failing row names its own case.
    for (const auto& c : cases) EXPECT_EQ(ErrorMessageText(c.message), c.shown) << '"' << c.message << '"';
}

// A widget whose handler throws whatever the test hands it.
class ThrowingWidget : public QWidget {
public:
    // While this is empty, user events pass straight to QWidget::event.
    std::function<void()> thrower;

protected:
    bool event(QEvent* e) override
    {
        // Only QEvent::User runs the thrower, so the show and paint events sent by Qt never throw.
        if (e->type() == QEvent::User && thrower) thrower();
        // Reached only when the thrower returned normally.
        return QWidget::event(e);
    }
};

// Every box in these tests is expected to carry the title set here.
class ErrorHandlerTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        ui::SetApplicationTitle("Quorvia MP4 Video Converter");
    }
};

TEST_F(ErrorHandlerTest, ExceptionsEscapingHandlersAreShownByKind)
{
    struct Case {
        const char* name;
        std::function<void()> thrower;
        ui::TMessageKind kind;
        const char* text;
    };
    const Case cases[] = {
        {"engine", [] { throw FFmpegException("Could not open input file"); }, ui::mkWarning,
         "Could not open input file."},
        {"engine, ends with !", [] { throw FFmpegException("Stopped!"); }, ui::mkWarning, "Stopped!"},
        {"standard", [] { throw std::runtime_error("Failed"); }, ui::mkError, "Failed."},
        {"standard, empty", [] { throw std::logic_error(""); }, ui::mkError, ""},
        {"not a std::exception", [] { throw 42; }, ui::mkError, "Unknown error."},
    };
    ThrowingWidget w;
    for (const auto& c : cases) {
        // Cleared for each case, so the size check counts only this throw.
        RecordedMessages().shown.clear();
        w.thrower = c.thrower;
        QEvent e(QEvent::User);
        // sendEvent delivers synchronously, so the box is already recorded when it returns.
        QCoreApplication::sendEvent(&w, &e);  // returns: the program goes on
        // One throw must give exactly one box, not none and not one per layer of handling.
        ASSERT_EQ(RecordedMessages().shown.size(), 1u) << c.name;
        const TShownMessage& m = RecordedMessages().shown[0];
        EXPECT_EQ(m.Kind, c.kind) << c.name;
        EXPECT_EQ(m.Text.toStdString(), c.text) << c.name;
        EXPECT_EQ(m.Title, QString("Quorvia MP4 Video Converter")) << c.name;
    }
}

TEST_F(ErrorHandlerTest, BoxTitleFollowsTheApplicationTitle)
{
    // Set after the fixture's title, so the box must read the title current when it is shown.
    ui::SetApplicationTitle("Tamsel Video Converter");
    ThrowingWidget w;
    w.thrower = [] { throw std::runtime_error("early"); };
    // Posted rather than sent, so the throw happens inside processEvents, on the event loop's own
    // path.
    QCoreApplication::postEvent(&w, new QEvent(QEvent::User));
    QCoreApplication::processEvents();
    ASSERT_EQ(RecordedMessages().shown.size(), 1u);
    EXPECT_EQ(RecordedMessages().shown[0].Title, QString("Tamsel Video Converter"));
}

// The usual road: a click runs a slot that throws; the button keeps working.
TEST_F(ErrorHandlerTest, ClickHandlerThatThrowsLeavesTheWindowUsable)
{
    QPushButton button("Go");
    int clicks = 0;
    QObject::connect(&button, &QPushButton::clicked, [&] {
        // Only the first click throws, and the second click proves the button still emits after
        // the escaped exception.
        if (++clicks == 1) throw FFmpegException("Encoder not found");
    });
    button.show();
    QTest::mouseClick(&button, Qt::LeftButton);
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(clicks, 2);
    ASSERT_EQ(RecordedMessages().shown.size(), 1u);
    EXPECT_EQ(RecordedMessages().shown[0].Kind, ui::mkWarning);
    EXPECT_EQ(RecordedMessages().shown[0].Text.toStdString(), "Encoder not found.");
}

// Off the user-interface thread the box is queued to it, never shown there.
TEST_F(ErrorHandlerTest, ExceptionFromAnotherThreadIsShownOnTheUserInterfaceThread)
{
    // The thread is joined before the checks, so the box can only have been queued to the
    // user-interface thread.
    std::thread t([] { ui::HandleApplicationException(std::make_exception_ptr(std::runtime_error("late"))); });
    t.join();
    EXPECT_TRUE(RecordedMessages().shown.empty());
    // This runs the queued delivery, and only now is the box recorded.
    QCoreApplication::processEvents();
    ASSERT_EQ(RecordedMessages().shown.size(), 1u);
    EXPECT_EQ(RecordedMessages().shown[0].Text.toStdString(), "late.");
}

}  // namespace
