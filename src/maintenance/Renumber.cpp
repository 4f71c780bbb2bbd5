#include "maintenance/Renumber.h"

#include "catalogue/Catalogue.h"

namespace mavora {

int RenumberResultSet(ResultSet& query) {
    const ResultSet::Bookmark bookmark = query.GetBookmark();
    query.DisableControls();
    int k = 0;
    try {
        query.BeginWriteBatch();
        try {
            query.First();
            for (; !query.Eof(); query.Next()) {
                ++k;
                // A record that already has its number is not written again.
                if (query.GetInteger(kPORADIE) != k)
                    query.SetInteger(kPORADIE, k);
            }
            query.EndWriteBatch();
        } catch (...) {
            // What was written before the failure is made durable too.
            if (query.IsOpen() && query.Modified()) {
                try {
                    query.Cancel();
                } catch (...) {
                }
            }
            query.EndWriteBatch();
            throw;
        }
        query.GotoBookmark(bookmark);
        if (query.Modified()) query.Post();
    } catch (...) {
        query.EnableControls();
        throw;
    }
    query.EnableControls();
    return k;
}

}  // namespace mavora
