#include "search/SearchRequest.h"

namespace mavora {

// Interim: the walk lands in the next commits; until then every run fails
// the way a failed run does, so the windows can be built against the API.
SearchOutcome SearchPlain(ResultSet&, const SearchRequest&, Progress&, const ReportClock&, SearchReport& report) {
    report.Clear();
    return {10, 0, 0, false, "the search engine is not built yet"};
}

SearchOutcome SearchFulltext(ResultSet&, const SearchRequest&, Progress&, const ReportClock&, SearchReport& report) {
    report.Clear();
    return {25, 0, 0, false, "the search engine is not built yet"};
}

SearchOutcome RunSearch(ResultSet& query, const SearchRequest& request, Progress& progress, const ReportClock& clock,
                        SearchReport& report) {
    return request.CheckBox7 ? SearchFulltext(query, request, progress, clock, report)
                             : SearchPlain(query, request, progress, clock, report);
}

}  // namespace mavora
