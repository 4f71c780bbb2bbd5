/*
 * Brackets a walk silently: BeginProgress saves the result set's bookmark and disables its
 * controls, and EndProgress restores both.
 */
#include "catalogue/QuietProgress.h"

namespace mavora {

bool QuietProgress::BeginProgress(int, bool, bool) {
    if (m_query) {
        m_bookmark = m_query->GetBookmark();
        m_query->DisableControls();
    }
    m_open = true;
    return true;
}

bool QuietProgress::EndProgress() {
    if (!m_open) return false;
    m_open = false;
    if (!m_query) return true;
    bool back = true;
    try {
        // A failed return to the bookmark only makes the result false; the controls are re-enabled
        // regardless.
        if (m_query->IsOpen()) m_query->GotoBookmark(m_bookmark);
    } catch (const std::exception&) {
        back = false;
    }
    m_query->EnableControls();
    return back;
}

}  // namespace mavora
