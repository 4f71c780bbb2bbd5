/*
 * A silent progress: BeginProgress remembers the query's record and suspends bound controls;
 * EndProgress goes back to that record and resumes them, reporting false if returning failed.
 */
#include "maintenance/QuietWalkProgress.h"

namespace mavora {

bool QuietWalkProgress::BeginProgress(int, bool, bool) {
    m_bookmark = m_query.GetBookmark();
    m_query.DisableControls();
    m_open = true;
    return true;
}

bool QuietWalkProgress::ShowVariationProgress(int, int, int, bool show) { return show; }

void QuietWalkProgress::StepProgress(int, int) {}

bool QuietWalkProgress::EndProgress() {
    // A second end, or one without a begin, changes nothing.
    if (!m_open) return false;
    m_open = false;
    bool back = true;
    try {
        if (m_query.IsOpen()) m_query.GotoBookmark(m_bookmark);
    } catch (const std::exception&) {
        back = false;
    }
    m_query.EnableControls();
    return back;
}

}  // namespace mavora
