#include "lending/LentList.h"

#include <algorithm>

namespace mavora {
namespace {

std::string WithoutBlanks(std::string text) {
    text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
    return text;
}

// Closes the progress display however the walk ends.
class ProgressScope {
public:
    explicit ProgressScope(Progress& progress) : m_progress(progress) {}
    ~ProgressScope() {
        try {
            m_progress.EndProgress();
        } catch (...) {
            // Closing the display must not hide the walk's own failure.
        }
    }
    ProgressScope(const ProgressScope&) = delete;
    ProgressScope& operator=(const ProgressScope&) = delete;

private:
    Progress& m_progress;
};

}  // namespace

bool RebuildLentList(const ResultSet& query, const SchemaFlags& flags, Progress& progress, LentList& list) {
    list.clear();
    if (!flags.HasLending) return false;
    const int rows = query.RecordCount();
    // Whether the display opened does not matter: the list is built anyway.
    progress.BeginProgress(rows, true, true);
    ProgressScope scope(progress);
    const int name = query.ColumnIndex(kNAZOV_CD);
    const int note = query.ColumnIndex(kPOZIC);
    const int date = query.ColumnIndex(kD_POZIC);
    bool anyLent = false;
    for (int row = 0; row < rows; ++row) {
        std::string lentOn = query.GetTextAt(row, date);
        if (!lentOn.empty()) {
            list.push_back({query.GetTextAt(row, name), WithoutBlanks(std::move(lentOn)), query.GetTextAt(row, note)});
            anyLent = true;
            progress.StepProgress(0, 1);
        }
        progress.StepProgress(1, 0);
    }
    return anyLent;
}

}  // namespace mavora
