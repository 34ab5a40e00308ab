// SIGTERM and SIGINT as a request to end cleanly: the handler only notes the signal and wakes
// the message loop through a pipe; the loop then closes the main window and exits with 0.
#pragma once

namespace lumi {

class TerminationSignals {
public:
    TerminationSignals();   // installs the handlers
    ~TerminationSignals();  // puts the previous ones back
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    bool Requested() const;
    int WakeFd() const;  // readable once a signal came
    int Signal() const;  // the signal that came, 0 before

private:
    struct Saved;
    Saved* m_saved;
};

}  // namespace lumi
