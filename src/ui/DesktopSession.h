#pragma once
// What makes a desktop program the one program of its job list: a later
// start hands its files over and ends; the running one adds them as "&Add"
// does and comes to the front; Ctrl-C, SIGTERM and SIGHUP stop its run, save
// the job list and quit, as the command-line tools do.
#include "ui/SingleInstance.h"
#include "ui/StopSignals.h"

#include <QObject>
#include <QStringList>

namespace quorvia::ui {

class TfrmMain;

class TDesktopSession : public QObject {
    Q_OBJECT
public:
    // For the job list of DefaultJobListFile(); installs the stop signals.
    explicit TDesktopSession(QObject* parent = nullptr);

    // Before the window is made: true when a running program took the
    // files (this one then ends).
    bool HandOver(const QStringList& files) const;
    // Once the window is made. False when this program must end after all:
    // another one, starting at the same moment, keeps the job list and took
    // the files.
    bool Attach(TfrmMain& window, const QStringList& files);

private:
    TSingleInstance instance_;
    TStopSignals signals_;
};

}  // namespace quorvia::ui
