/*
 * Turns SIGINT, SIGTERM and SIGHUP into StopRequested: the handler writes one byte to a global
 * pipe, and a notifier on the read end drains the pipe and emits on the object's thread.
 */
#include "ui/StopSignals.h"

#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace quorvia::ui {

namespace {

int g_pipe[2] = {-1, -1};
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void OnWindowStopSignal(int)
{
    const int saved = errno;
    const char byte = 1;
    // The handler does no more than write and restore errno; with a non-blocking pipe, a full pipe
    // loses the byte instead of stalling the interrupted thread.
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &byte, 1);
    errno = saved;
}

}  // namespace

TStopSignals::TStopSignals(QObject* parent) : QObject(parent)
{
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    notifier_ = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        char bytes[16];
        while (::read(g_pipe[0], bytes, sizeof bytes) > 0) {
        }
        emit StopRequested();
    });
    struct sigaction action {};
    action.sa_handler = OnWindowStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int sig : kSignals) sigaction(sig, &action, nullptr);
}

TStopSignals::~TStopSignals()
{
    // The handlers are reset before the pipe is closed, so no signal writes to a closed
    // descriptor.
    for (int sig : kSignals) std::signal(sig, SIG_DFL);
    delete notifier_;
    for (int& fd : g_pipe) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
}

}  // namespace quorvia::ui
