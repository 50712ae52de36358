// A desktop session whose run is cut off, for the recovery tests: the main
// window adds the files named on the command line and starts; once the
// second row is well into its conversion, the saved list is brought to the
// disk, "converting 1" is printed, and the program stops dead until the
// test kills it.
//   quorvia_test_interrupted_run SETTINGS_INI FILE...
#include "app/GlobalObject.h"
#include "jobs/BatchProgress.h"
#include "ui/Application.h"
#include "ui/FormMain.h"
#include "ui/MessageBoxes.h"

#include <QTimer>
#include <QToolButton>
#include <cstdio>
#include <memory>
#include <unistd.h>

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

    ui::TfrmMain w;
    w.AddFilesAfterStart(files);
    w.show();
    w.Driver()->SetOnProgress([&w](int row, const TProgressInfo& info) {
        if (row != 1 || ProgressPercent(info.Time, info.TotalDuration) < 40) return;
        w.SaveJobListNow();
        std::printf("converting 1\n");
        std::fflush(stdout);
        for (;;) ::pause();
    });
    QTimer::singleShot(0, &w, [&w, n = files.size()] {
        if (w.Jobs().Count() != n) {
            std::fprintf(stderr, "only %d of %d files were added\n", w.Jobs().Count(), static_cast<int>(n));
            std::exit(3);
        }
        w.findChild<QToolButton*>(QStringLiteral("btnStart"))->click();
    });
    return app.exec();
}
