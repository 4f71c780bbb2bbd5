/*
 * Swaps in a SIGINT handler that only sets a file-level flag, restoring the saved handler on
 * destruction.
 */
#include "cli/CtrlC.h"

#include <csignal>

namespace mavora::cli {
namespace {

volatile std::sig_atomic_t g_pressed = 0;

void OnSigint(int) { g_pressed = 1; }

}  // namespace

CtrlC::CtrlC() {
    // Cleared so a press before this object does not count.
    g_pressed = 0;
    struct sigaction action {};
    action.sa_handler = OnSigint;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &m_previous);
}

CtrlC::~CtrlC() { sigaction(SIGINT, &m_previous, nullptr); }

bool CtrlC::Pressed() { return g_pressed != 0; }

}  // namespace mavora::cli
