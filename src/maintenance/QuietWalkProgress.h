#pragma once
// A progress without a window, for walks that nobody watches (mavora-cli):
// it keeps the contract of the progress window, remembering the current
// record and suspending the bound controls for the walk and returning to
// the record at the end, and never asks to stop.
#include "catalogue/ResultSet.h"
#include "shared/Progress.h"

namespace mavora {

class QuietWalkProgress : public Progress {
public:
    explicit QuietWalkProgress(ResultSet& query) : m_query(query) {}

    bool BeginProgress(int maximum, bool showSearched, bool showFound) override;
    bool ShowVariationProgress(int count, int rate, int current, bool show) override;
    void StepProgress(int searchedDelta, int foundDelta) override;
    bool StopRequested() const override { return false; }
    bool EndProgress() override;

private:
    ResultSet& m_query;
    ResultSet::Bookmark m_bookmark = ResultSet::kNoBookmark;
    bool m_open = false;
};

}  // namespace mavora
