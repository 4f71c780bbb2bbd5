#include "maintenance/SqlCommand.h"

#include <algorithm>
#include <climits>

#include "shared/Failure.h"

namespace mavora {
namespace {

void CloseForCommand(ResultSet& query, const std::string& sql) {
    // Closing drops a pending change: a record typed but not yet posted is
    // kept instead.
    if (query.IsOpen() && query.Modified()) query.Post();
    query.Close();
    query.SetSql(sql);
}

}  // namespace

void OpenSqlCommand(ResultSet& query, const std::string& sql) {
    CloseForCommand(query, sql);
    query.Open();
}

void OpenSqlCommand(ResultSet& query, const std::string& sql, Progress& progress) {
    CloseForCommand(query, sql);
    if (!progress.BeginProgress(0, true, false)) throw Failure("SQL: the progress window cannot be opened");
    uint64_t counted = 0;
    try {
        query.Open([&](const dbase::SqlTableStats& soFar) {
            const uint64_t delta = std::min<uint64_t>(soFar.recordsRead - counted, INT_MAX);
            counted += delta;
            progress.StepProgress(static_cast<int>(delta), 0);
            return progress.StopRequested();
        });
    } catch (...) {
        // The command's own failure is the one to report.
        try {
            progress.EndProgress();
        } catch (...) {
        }
        throw;
    }
    progress.EndProgress();
}

}  // namespace mavora
