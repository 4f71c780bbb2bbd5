#pragma once
// A walk's progress with nothing to show and no Stop!: for mavora-cli, the
// benchmarks and windows that were given no progress display.
//
// Given the result set it walks, it keeps the progress window's contract with
// it: it remembers the current record and suspends the bound controls for the
// walk, and at the end returns to that record and resumes them. Without one,
// the walk's bracket alone is kept. EndProgress is false when no walk is
// open, and when the remembered record could not be found again.
#include "catalogue/ResultSet.h"
#include "shared/Progress.h"

namespace mavora {

class QuietProgress : public Progress {
public:
    QuietProgress() = default;
    explicit QuietProgress(ResultSet& query) : m_query(&query) {}

    bool BeginProgress(int maximum, bool showSearched, bool showFound) override;
    bool ShowVariationProgress(int, int, int, bool show) override { return show; }
    void StepProgress(int, int) override {}
    bool StopRequested() const override { return false; }
    bool EndProgress() override;

private:
    ResultSet* m_query = nullptr;
    ResultSet::Bookmark m_bookmark = ResultSet::kNoBookmark;
    bool m_open = false;
};

}  // namespace mavora
