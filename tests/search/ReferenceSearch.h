#pragma once
// The search exactly as its loops read: every record, every entry of the
// variation list, every file line, one test at a time. Far too slow for a
// real catalogue, and therefore the measure of the engine on small ones.
#include <string>
#include <vector>

#include "catalogue/ResultSet.h"
#include "search/SearchRequest.h"
#include "shared/Progress.h"

namespace mavora::testing::search_core {

SearchOutcome ReferenceSearch(ResultSet& query, const SearchRequest& request, Progress& progress,
                              const ReportClock& clock, SearchReport& report);

// A progress double: records what the walk told it, and can ask to stop
// after a number of records or refuse to begin.
class TracingProgress : public Progress {
public:
    bool refuseBegin = false;
    int stopAfterRecords = -1;  // StopRequested once this many records were stepped

    int begins = 0, ends = 0;
    int beginMaximum = -1;
    int searched = 0, found = 0;
    int variationCount = -1;  // last ShowVariationProgress count
    int variationCurrent = -1;
    // One entry per StepProgress: searched delta, found delta, and the entry
    // the variation panel showed at that moment.
    struct Step {
        int searched, found, current;
        friend bool operator==(const Step&, const Step&) = default;
    };
    std::vector<Step> steps;

    bool BeginProgress(int maximum, bool, bool) override {
        ++begins;
        beginMaximum = maximum;
        return !refuseBegin;
    }
    bool ShowVariationProgress(int count, int, int current, bool show) override {
        if (!show) return false;
        variationCount = count;
        variationCurrent = current;
        return true;
    }
    void StepProgress(int searchedDelta, int foundDelta) override {
        searched += searchedDelta;
        found += foundDelta;
        steps.push_back({searchedDelta, foundDelta, variationCurrent});
    }
    bool StopRequested() const override { return stopAfterRecords >= 0 && searched >= stopAfterRecords; }
    bool EndProgress() override {
        ++ends;
        return true;
    }
};

}  // namespace mavora::testing::search_core
