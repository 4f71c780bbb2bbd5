/*
 * A progress that shows nothing: BeginProgress remembers the query's current record and suspends
 * its bound controls, and EndProgress returns to it and resumes them.
 */
#include "maintenance/QuietProgress.h"

namespace mavora {

bool QuietProgress::BeginProgress(int, bool, bool) {
    m_bookmark = m_query.GetBookmark();
    m_query.DisableControls();
    m_open = true;
    return true;
}

bool QuietProgress::ShowVariationProgress(int, int, int, bool show) { return show; }

void QuietProgress::StepProgress(int, int) {}

bool QuietProgress::EndProgress() {
    // Only a begun progress is ended, so the controls are not resumed twice.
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
