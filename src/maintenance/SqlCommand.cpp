#include "maintenance/SqlCommand.h"

namespace mavora {

void OpenSqlCommand(ResultSet& query, const std::string& sql) {
    // Closing drops a pending change: a record typed but not yet posted is
    // kept instead.
    if (query.IsOpen() && query.Modified()) query.Post();
    query.Close();
    query.SetSql(sql);
    query.Open();
}

}  // namespace mavora
