#pragma once
// Ctrl-C, SIGTERM and SIGHUP for the desktop program: as for the
// command-line tools, a stop request instead of the end of the process. The
// handler only writes to a pipe; the window hears of it on its own thread.
#include <QObject>

class QSocketNotifier;

namespace quorvia::ui {

class TStopSignals : public QObject {
    Q_OBJECT
public:
    // Installs the handlers; one object per process.
    explicit TStopSignals(QObject* parent = nullptr);
    ~TStopSignals() override;

signals:
    void StopRequested();

private:
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace quorvia::ui
