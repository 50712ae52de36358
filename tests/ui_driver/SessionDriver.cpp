// A desktop session as the program runs it (one program per job list, stop
// signals) that converts the files named on its command line at once, for
// the tests of later starts and signals: "running" is printed once the
// first row is past 10 %; the program ends when its window closes.
//   quorvia_test_session SETTINGS_INI FILE...
#include "app/GlobalObject.h"
#include "jobs/BatchProgress.h"
#include "ui/Application.h"
#include "ui/DesktopSession.h"
#include "ui/FormMain.h"
#include "ui/MessageBoxes.h"

#include <QTimer>
#include <QToolButton>
#include <cstdio>
#include <memory>

namespace {

// Nothing modal in a session no one looks at.
class TPrintedMessages : public quorvia::ui::IMessageBoxes {
public:
    void Show(quorvia::ui::TMessageKind, const QString& title, const QString& text) override
    {
        std::fprintf(stderr, "%s: %s\n", title.toUtf8().constData(), text.toUtf8().constData());
    }
};

}  // namespace

int main(int argc, char** argv)
{
    using namespace quorvia;
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s SETTINGS_INI FILE...\n", argv[0]);
        return 2;
    }
    ui::TApplication app(argc, argv);
    ui::SetMessageBoxes(std::make_shared<TPrintedMessages>());
    CreateGlobalObject().SetSettingsFile(argv[1]);
    QStringList files;
    for (int i = 2; i < argc; ++i) files << QString::fromLocal8Bit(argv[i]);

    ui::TDesktopSession session;
    if (session.HandOver(files)) return 0;
    ui::TfrmMain w;
    if (!session.Attach(w, files)) return 0;
    w.AddFilesAfterStart(files);
    w.show();
    bool told = false;
    w.Driver()->SetOnProgress([&told](int row, const TProgressInfo& info) {
        if (told || row != 0 || ProgressPercent(info.Time, info.TotalDuration) < 10) return;
        told = true;
        std::printf("running\n");
        std::fflush(stdout);
    });
    QTimer::singleShot(0, &w, [&w] { w.findChild<QToolButton*>(QStringLiteral("btnStart"))->click(); });
    return app.exec();
}
