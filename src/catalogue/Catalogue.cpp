#include "catalogue/Catalogue.h"

#include "dbase/DbfIo.h"
#include "dbase/DbfProblems.h"

#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <fstream>
#include <memory>
#include <system_error>

#include "shared/Clock.h"
#include "shared/WriteTarget.h"

namespace mavora {
namespace {

using dbase::FieldDef;
using dbase::FieldType;

// The file in dir whose name equals name ignoring letter case (main.DBF);
// empty when there is none.
std::filesystem::path FindIgnoringCase(const std::filesystem::path& dir, const std::string& name) {
    std::error_code ec;
    if (std::filesystem::exists(dir / name, ec)) return dir / name;
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string candidate = it->path().filename().string();
        if (candidate.size() != name.size()) continue;
        bool same = true;
        for (size_t i = 0; i < name.size() && same; ++i)
            same = std::tolower(static_cast<unsigned char>(candidate[i])) ==
                   std::tolower(static_cast<unsigned char>(name[i]));
        if (same) return it->path();
    }
    return {};
}

// Whether the record count in the header of a .dbf agrees with the records
// its length holds: the same, or one more record in the file, which is what
// a crash between writing an appended record and its count leaves. A file cut
// short, or a count that lags further behind, is damage.
bool CountAgreesWithLength(const std::filesystem::path& dbf) {
    unsigned char header[12];
    std::ifstream in(dbf, std::ios::binary);
    if (!in.read(reinterpret_cast<char*>(header), sizeof header)) return false;
    const uint64_t count = header[4] | header[5] << 8 | header[6] << 16 | uint64_t(header[7]) << 24;
    const uint64_t headerLength = header[8] | header[9] << 8;
    const uint64_t recordLength = header[10] | header[11] << 8;
    std::error_code ec;
    const uint64_t size = std::filesystem::file_size(dbf, ec);
    if (ec || recordLength == 0 || size < headerLength) return false;
    const uint64_t held = (size - headerLength) / recordLength;
    return held == count || held == count + 1;
}

}  // namespace

dbase::DbfDate LocalToday() {
    const LocalTime now = LocalNow();
    return {now.year, now.month, now.day};
}

// Widths: a name is typed with up to 32 characters, but a scanned folder's
// path can become the name, so NAZOV_CD takes the widest character column.
// A note is typed with up to 64 characters and may gain ", film"; 80 leaves
// room. PORADIE counts discs and SUBOROV_CD the entries of one disc; 8 and 10
// digits are far beyond what a table file of 2 GiB can hold.
std::vector<FieldDef> CatalogueColumns() {
    return {
        {kPORADIE, FieldType::Numeric, 8, 0},    {kNAZOV_CD, FieldType::Character, 254, 0},
        {kCONT_MP3, FieldType::Logical, 1, 0},   {kSUBOROV_CD, FieldType::Numeric, 10, 0},
        {kSUBORY, FieldType::Memo, 10, 0},       {kPOZNAMKA, FieldType::Character, 80, 0},
        {kIN_DATE_1, FieldType::Date, 8, 0},     {kPOZIC, FieldType::Character, 64, 0},
        {kD_POZIC, FieldType::Date, 8, 0},       {kMOV_FLAG, FieldType::Character, 16, 0},
        {kINE_F, FieldType::Character, 64, 0},
    };
}

void CreateCatalogue(const std::filesystem::path& dir) { dbase::DbfTable::Create(dir / kCatalogueTable, CatalogueColumns()); }

bool PrepareProgramPlace(const ProgramPlace& place) {
    if (!place.userData) return false;
    std::error_code ec;
    if (!std::filesystem::is_directory(place.folder, ec)) {
        std::filesystem::create_directories(place.folder.parent_path(), ec);
        if (::mkdir(place.folder.c_str(), 0700) != 0 && errno != EEXIST)
            dbase::io::FailErrno(place.folder, dbase::problem::Step::Create, errno);
    }
    if (!dbase::io::FindNoCase(place.folder, "main.dbf").empty() || !dbase::io::FindNoCase(place.folder, "main.dbt").empty())
        return false;
    CreateCatalogue(place.folder);
    return true;
}

int SchemaFlags::Level() const {
    if (!HasInsertDate) return 0;
    if (!HasLending) return 1;
    if (!HasMovieFlags) return 2;
    if (!HasOtherFlag) return 3;
    return 4;
}

SchemaFlags DetectSchemaLevel(const ResultSet& query) {
    SchemaFlags flags;
    // Each look-up throws for a missing column; the first one that does ends
    // the detection, so a later column added out of order is not seen.
    try {
        query.ColumnIndex(kIN_DATE_1);
        flags.HasInsertDate = true;
        query.ColumnIndex(kPOZIC);
        query.ColumnIndex(kD_POZIC);
        flags.HasLending = true;
        query.ColumnIndex(kMOV_FLAG);
        flags.HasMovieFlags = true;
        query.ColumnIndex(kINE_F);
        flags.HasOtherFlag = true;
    } catch (const Failure&) {
    }
    return flags;
}

int64_t NextRunningNumber(const ResultSet& query) { return static_cast<int64_t>(query.RecordCount()) + 1; }

void NumberNewRecord(ResultSet& query) {
    query.SetInteger(kPORADIE, NextRunningNumber(query));
    query.FillOnPost([](dbase::DbfTable& table, dbase::DbfRecord& record) {
        record.SetInteger(table.FieldIndex(kPORADIE), static_cast<int64_t>(table.CountLive()) + 1);
    });
}

dbase::DbfTable::BeforeAppendBatch NumberNewRecords() {
    return [](dbase::DbfTable& table, std::vector<dbase::DbfRecord>& records) {
        const int column = table.FieldIndex(kPORADIE);
        const int64_t live = static_cast<int64_t>(table.CountLive());
        for (size_t i = 0; i < records.size(); ++i) records[i].SetInteger(column, live + 1 + static_cast<int64_t>(i));
    };
}

bool MakeStartupBackups(const std::filesystem::path& programDir) {
    // The backups are the user's way back from damage, so a catalogue that
    // does not open cleanly is never copied over them. The table stays open
    // (its shared lock held) while it is copied.
    std::unique_ptr<dbase::DbfTable> table;
    try {
        const std::filesystem::path found = FindIgnoringCase(programDir, kCatalogueTable);
        if (found.empty()) return false;
        table = dbase::DbfTable::Open(found, dbase::OpenMode::Shared);
    } catch (const std::exception&) {
        return false;
    }
    const std::filesystem::path dbf = table->DbfPath();
    const std::filesystem::path dbt = table->MemoPath();
    if (dbt.empty() || !CountAgreesWithLength(dbf)) return false;

    // The pair is copied to temporary names first and renamed only when both
    // copies succeeded, so the backups are never a new table with an old memo
    // file (whose block pointers would not match).
    const std::filesystem::path backupDbf = programDir / "BACKUP_main.dbf";
    const std::filesystem::path backupDbt = programDir / "BACKUP_main.dbt";
    const std::filesystem::path tmpDbf = programDir / "BACKUP_main.dbf.tmp";
    const std::filesystem::path tmpDbt = programDir / "BACKUP_main.dbt.tmp";
    // copy_file writes through a link: a leftover copy name that leads to
    // the catalogue itself would have the copy written over it.
    for (const std::filesystem::path& target : {tmpDbf, tmpDbt})
        if (IsCatalogueTarget(target)) return false;
    std::error_code ec;
    const auto overwrite = std::filesystem::copy_options::overwrite_existing;
    bool ok = std::filesystem::copy_file(dbf, tmpDbf, overwrite, ec) && !ec;
    ok = ok && std::filesystem::copy_file(dbt, tmpDbt, overwrite, ec) && !ec;
    if (ok) {
        std::filesystem::rename(tmpDbf, backupDbf, ec);
        ok = !ec;
        if (ok) {
            std::filesystem::rename(tmpDbt, backupDbt, ec);
            ok = !ec;
        }
    }
    std::error_code ignored;
    std::filesystem::remove(tmpDbf, ignored);
    std::filesystem::remove(tmpDbt, ignored);
    return ok;
}

}  // namespace mavora
