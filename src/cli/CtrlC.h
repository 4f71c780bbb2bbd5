#pragma once
// Ctrl+C (SIGINT) for a command that can end cleanly: while a CtrlC object
// lives, the signal only sets a flag, which the command reads between steps
// (an SQL command through its watch, an export as its Stop!) and then ends
// as a failure of its own, exit 1 with a line saying so. The handler before
// comes back when the object ends; outside one, Ctrl+C ends the program as
// ever.
#include <signal.h>

#include "catalogue/QuietProgress.h"

namespace mavora::cli {

class CtrlC {
public:
    CtrlC();
    ~CtrlC();
    CtrlC(const CtrlC&) = delete;
    CtrlC& operator=(const CtrlC&) = delete;

    // Whether Ctrl+C came since the object was made.
    static bool Pressed();

private:
    struct sigaction m_previous {};
};

// A walk nobody watches whose Stop! is Ctrl+C (while a CtrlC object lives).
class CtrlCProgress : public QuietProgress {
public:
    using QuietProgress::QuietProgress;
    bool StopRequested() const override { return CtrlC::Pressed(); }
};

}  // namespace mavora::cli
