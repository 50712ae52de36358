// Entry point of the desktop program. Files named on the command line are
// added to the job list once the main window shows, as "&Add" adds them; a
// program already running takes them instead, and this one ends.
#include "app/Dispatcher.h"
#include "app/Paths.h"
#include "cli/RunCommands.h"
#include "cli/VersionText.h"
#include "ui/Application.h"
#include "ui/DesktopSession.h"
#include "ui/FormCover.h"
#include "ui/FormMain.h"
#include "ui/Messages.h"
#include "ui/QtDispatcher.h"

#include <QStringList>
#include <QTimer>
#include <cstdio>
#include <memory>
#include <string_view>

int main(int argc, char** argv)
{
    using namespace quorvia;
    if (argc == 2 && std::string_view(argv[1]) == "--version") {
        cli::PrintVersion("quorvia");
        return 0;
    }
    cli::IgnoreFileSizeSignal();
    ui::TApplication app(argc, argv);
    QGuiApplication::setDesktopFileName(QStringLiteral("quorvia"));  // the installed desktop entry and its icon
    SetMainDispatcher(std::make_shared<ui::TQtDispatcher>());

    QStringList files = QCoreApplication::arguments();
    files.removeFirst();
    ui::TDesktopSession session;
    if (session.HandOver(files)) return 0;

    auto* cover = new ui::TfrmCover(ExecutableFolder());  // deletes itself when closed
    cover->show();
    QCoreApplication::processEvents();  // paint the cover before the main window is built

    ui::SetApplicationTitle(QString::fromLatin1(ui::kStartupTitle));
    ui::TfrmMain frmMain;
    if (!session.Attach(frmMain, files)) {
        delete cover;
        return 0;
    }
    frmMain.AddFilesAfterStart(files);
    cover->SetMainWindow(&frmMain);
    frmMain.show();
    cover->raise();  // stays above the main window until its timer closes it
    // For the start-up benchmark: quit once the window is shown and the
    // command-line files are listed (their adding was queued before this).
    if (qEnvironmentVariableIsSet("QUORVIA_EXIT_AFTER_START"))
        QTimer::singleShot(0, &app, [&frmMain] {
            std::fprintf(stderr, "rows: %d\n", frmMain.Jobs().Count());
            QCoreApplication::quit();
        });
    const int result = app.exec();
    SetMainDispatcher(nullptr);
    return result;
}
