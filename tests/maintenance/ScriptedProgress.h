#pragma once
// A Progress for tests of the walks: it keeps the window's contract (the
// record remembered and the bound controls suspended at the start, both
// given back at the end), records what the walk told it, and presses Stop!
// once a given number of records were stepped, or refuses to open.
#include "catalogue/ResultSet.h"
#include "shared/Progress.h"

namespace mavora::testing {

class ScriptedProgress : public Progress {
public:
    explicit ScriptedProgress(ResultSet& query) : m_query(query) {}

    ScriptedProgress& StopAfter(int records) {
        m_stopAfter = records;
        return *this;
    }
    ScriptedProgress& RefuseToOpen() {
        m_refuse = true;
        return *this;
    }

    bool BeginProgress(int barMaximum, bool searchedShown, bool foundShown) override {
        ++begun;
        if (m_refuse) return false;
        maximum = barMaximum;
        showSearched = searchedShown;
        showFound = foundShown;
        m_bookmark = m_query.GetBookmark();
        m_query.DisableControls();
        return true;
    }
    bool ShowVariationProgress(int, int, int, bool show) override { return show; }
    void StepProgress(int searchedDelta, int foundDelta) override {
        searched += searchedDelta;
        found += foundDelta;
        controlsSuspendedWhileStepping = controlsSuspendedWhileStepping && m_query.ControlsDisabled();
    }
    bool StopRequested() const override { return m_stopAfter >= 0 && searched >= m_stopAfter; }
    bool EndProgress() override {
        ++ended;
        // As the window: a set that a failed command left closed stays so.
        if (m_query.IsOpen()) m_query.GotoBookmark(m_bookmark);
        m_query.EnableControls();
        return true;
    }

    int begun = 0;
    int ended = 0;
    int maximum = -1;
    bool showSearched = false;
    bool showFound = false;
    int searched = 0;
    int found = 0;
    bool controlsSuspendedWhileStepping = true;

private:
    ResultSet& m_query;
    ResultSet::Bookmark m_bookmark = ResultSet::kNoBookmark;
    int m_stopAfter = -1;
    bool m_refuse = false;
};

}  // namespace mavora::testing
