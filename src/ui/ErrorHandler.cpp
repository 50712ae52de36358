/*
 * Turns an escaped exception into a message and its box kind, then shows it titled with the
 * application title. When called off the user-interface thread, the box is queued onto that
 * thread.
 */
#include "ui/ErrorHandler.h"

#include "media/FFmpegException.h"
#include "ui/Application.h"
#include "ui/MessageBoxes.h"
#include "ui/Messages.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

namespace quorvia::ui {

std::string ErrorMessageText(const std::string& message)
{
    // For example, "Disk full" becomes "Disk full.". "Done." is unchanged because '.' is not
    // greater than '.', and "(x)" is unchanged because ')' sorts before '.'.
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') return message + ".";
    return message;
}

namespace {
void ShowOnThisThread(TMessageKind kind, const std::string& message)
{
    MessageBoxes()->Show(kind, ApplicationTitle(), QString::fromStdString(ErrorMessageText(message)));
}
}  // namespace

void HandleApplicationException(std::exception_ptr error)
{
    if (!error) return;
    TMessageKind kind = mkError;
    std::string message = kUnknownErrorText;
    try {
        std::rethrow_exception(error);
    } catch (const FFmpegException& e) {
        kind = mkWarning;
        message = e.what();
    } catch (const std::exception& e) {
        message = e.what();
    } catch (...) {
    }

    QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() != app->thread()) {
        // Event loops of worker threads: boxes belong on the user-interface thread.
        QMetaObject::invokeMethod(app, [kind, message] { ShowOnThisThread(kind, message); },
                                  Qt::QueuedConnection);
        return;
    }
    // With no application object, the box is shown on the calling thread.
    ShowOnThisThread(kind, message);
}

}  // namespace quorvia::ui
