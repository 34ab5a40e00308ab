/*
 * Turns SIGTERM and SIGINT into a stored signal number plus a byte on a non-blocking self-pipe. A
 * loop polling WakeFd wakes, and Requested and Signal report what came. The state lives in file
 * statics shared by every instance. The destructor restores the earlier handlers and closes the
 * pipe.
 */
#include "platform/desktop/termination_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace lumi {
namespace {
volatile sig_atomic_t s_signal = 0;
int s_pipe[2] = {-1, -1};

void OnSignal(int sig) {
    s_signal = sig;
    if (s_pipe[1] >= 0) {
        const char c = 1;
        // The result is ignored: with a full non-blocking pipe the write fails, but an unread byte
        // is already there to wake the loop.
        [[maybe_unused]] const ssize_t n = write(s_pipe[1], &c, 1);
    }
}
}  // namespace

struct TerminationSignals::Saved {
    struct sigaction term {};
    struct sigaction intr {};
};

TerminationSignals::TerminationSignals() : m_saved(new Saved) {
    s_signal = 0;
    if (pipe(s_pipe) == 0) {
        for (int fd : s_pipe) {
            fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
            fcntl(fd, F_SETFD, FD_CLOEXEC);
        }
    } else {
        // Without a pipe the handler only records the signal, and WakeFd returns -1.
        s_pipe[0] = s_pipe[1] = -1;
    }
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;  // no SA_RESTART: a blocking wait returns at once
    sigaction(SIGTERM, &sa, &m_saved->term);
    sigaction(SIGINT, &sa, &m_saved->intr);
}

TerminationSignals::~TerminationSignals() {
    sigaction(SIGTERM, &m_saved->term, nullptr);
    sigaction(SIGINT, &m_saved->intr, nullptr);
    for (int& fd : s_pipe) {
        if (fd >= 0) close(fd);
        fd = -1;
    }
    delete m_saved;
}

bool TerminationSignals::Requested() const { return s_signal != 0; }

int TerminationSignals::WakeFd() const { return s_pipe[0]; }

int TerminationSignals::Signal() const { return s_signal; }

}  // namespace lumi
