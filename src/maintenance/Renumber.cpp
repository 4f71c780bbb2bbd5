#include "maintenance/Renumber.h"

#include <sys/stat.h>

#include <string>
#include <vector>

#include "catalogue/Catalogue.h"
#include "shared/Failure.h"

namespace mavora {

namespace {

// Which file a path names now, to see that no other program switched the
// table between our closing it and opening it exclusively.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

FileIdentity IdentityOf(const std::filesystem::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return {};
    return {st.st_dev, st.st_ino};
}

// The new number of each record (by record number) of the set; 0 for a
// record not in it.
struct NewNumbers {
    std::vector<int64_t> byRecord;
    int rows = 0;
    bool anyChange = false;
};

NewNumbers WalkRows(ResultSet& query) {
    NewNumbers numbers;
    for (query.First(); !query.Eof(); query.Next()) {
        const ResultSet::Bookmark recno = query.GetBookmark();
        ++numbers.rows;
        if (recno >= numbers.byRecord.size()) numbers.byRecord.resize(size_t(recno) + 1, 0);
        numbers.byRecord[recno] = numbers.rows;
        if (query.GetInteger(kPORADIE) != numbers.rows) numbers.anyChange = true;
    }
    return numbers;
}

// Writes the numbers through one switch of the table's .dbf, with the set
// closed. The set is opened again on its way out, also after a failure.
void WriteNumbers(ResultSet& query, const NewNumbers& numbers) {
    const std::filesystem::path dbfPath = query.Table()->DbfPath();
    const uint32_t recordsSeen = query.Table()->RecordCount();
    const FileIdentity seen = IdentityOf(dbfPath);
    query.Close();
    try {
        auto table = dbase::DbfTable::Open(dbfPath, dbase::OpenMode::Exclusive);
        if (IdentityOf(table->DbfPath()) != seen || table->RecordCount() != recordsSeen)
            throw Failure(dbfPath.filename().string() +
                          ": the table was changed by another program meanwhile; nothing was renumbered");
        const int field = table->FieldIndex(kPORADIE);
        if (field < 0) throw Failure(dbfPath.filename().string() + ": column PORADIE does not exist");
        table->RewriteRecords([&](dbase::DbfRecord& record) {
            const uint32_t recno = record.RecordNumber();
            if (recno >= numbers.byRecord.size() || numbers.byRecord[recno] == 0) return false;
            const int64_t number = numbers.byRecord[recno];
            if (record.GetText(field) == std::to_string(number)) return false;
            record.SetInteger(field, number);
            return true;
        });
    } catch (...) {
        try {
            query.Open();
        } catch (...) {
            // The failure of the renumbering is the one to report.
        }
        throw;
    }
    query.Open();
}

}  // namespace

int RenumberResultSet(ResultSet& query) {
    const ResultSet::Bookmark bookmark = query.GetBookmark();
    query.DisableControls();
    int rows = 0;
    try {
        const NewNumbers numbers = WalkRows(query);
        rows = numbers.rows;
        if (numbers.anyChange) {
            if (query.IsReadOnly()) throw Failure("the rows of this command are not records: they cannot be renumbered");
            WriteNumbers(query, numbers);
        }
        if (rows > 0) query.GotoBookmark(bookmark);
    } catch (...) {
        try {
            if (rows > 0 && query.IsOpen()) query.GotoBookmark(bookmark);
        } catch (...) {
            // The failure of the renumbering is the one to report.
        }
        query.EnableControls();
        throw;
    }
    query.EnableControls();
    return rows;
}

bool NumbersLackOnly(ResultSet& query, int64_t missing) {
    int64_t expected = 1;
    for (query.First(); !query.Eof(); query.Next()) {
        if (expected == missing) ++expected;
        if (query.GetInteger(kPORADIE) != expected) return false;
        ++expected;
    }
    // A gap at the end needs no renumbering: it is not what is looked for.
    return missing >= 1 && missing < expected;
}

}  // namespace mavora
