#include "maintenance/SchemaUpgrade.h"

#include <algorithm>

#include "catalogue/Catalogue.h"
#include "dbase/FileCopy.h"
#include "dbase/TableSwitch.h"
#include "lending/MovieFlags.h"
#include "maintenance/CataloguePack.h"
#include "shared/Failure.h"

namespace mavora {
namespace {

constexpr const char* kWorkTable = "_main.dbf";
constexpr const char* kWorkMemo = "_main.dbt";
constexpr const char* kBackupTable = "main.dbf.bak";
constexpr const char* kBackupMemo = "main.dbt.bak";
constexpr const char* kCopySuffix = ".tmp";

std::filesystem::path Tmp(const std::filesystem::path& path) { return path.string() + kCopySuffix; }

// Drops what an interrupted upgrade may have left of the working copy and
// the temporary copies, so nothing of it can come back later.
void RemoveLeftovers(const std::filesystem::path& dir) {
    dbase::TableSwitch::Discard(dir / kWorkTable);
    for (const char* name : {kWorkTable, kWorkMemo, kBackupTable, kBackupMemo})
        dbase::RemoveIfPresent(Tmp(dir / name));
}

// After a failed upgrade: the temporary copies (a full disk stays full of
// them otherwise) and what a failed column addition may have left of its
// switch on the working copy. The working copy and the backups stay, as
// after a finished upgrade. Never throws: the failure at hand is the one to
// report.
void RemoveTemporaries(const std::filesystem::path& dir) noexcept {
    std::error_code ec;
    for (const char* name : {kWorkTable, kWorkMemo, kBackupTable, kBackupMemo}) std::filesystem::remove(Tmp(dir / name), ec);
    try {
        dbase::TableSwitch::Discard(dir / kWorkTable);
    } catch (...) {
    }
}

// The backups and the working copy with the level's columns added.
void CopyAndConvert(const std::filesystem::path& dir, int level, const std::vector<NewFieldDesc>& missing,
                    dbase::DbfTable& live, TableComponent& table1, UpgradeBoard& board);

}  // namespace

std::vector<NewFieldDesc> UpgradeColumns(int level) {
    switch (level) {
    case 1:
        return {MakeFieldDesc(kIN_DATE_1, kFieldTypeDate, 0)};
    case 2:
        return {MakeFieldDesc(kPOZIC, kFieldTypeString, 64), MakeFieldDesc(kD_POZIC, kFieldTypeDate, 0)};
    case 3:
        return {MakeFieldDesc(kMOV_FLAG, kFieldTypeString, 16)};
    case 4:
        return {MakeFieldDesc(kINE_F, kFieldTypeString, 64)};
    default:
        throw Failure("there is no upgrade to level " + std::to_string(level) + " (the levels are 1 to 4)");
    }
}

std::string AlreadyUpgradedText(int level) {
    return "DB: Datab\xC3\xA1za u\xC5\xBE je updatovan\xC3\xA1 na re\xC5\xBEim " + std::to_string(level);
}

int MarkNonMovieDiscs(dbase::DbfTable& table) {
    const int note = table.FieldIndex(kPOZNAMKA);
    const int flag = table.FieldIndex(kMOV_FLAG);
    if (note < 0 || flag < 0)
        throw Failure(table.DbfPath().filename().string() + ": the table has no column " +
                      (note < 0 ? kPOZNAMKA : kMOV_FLAG));
    const uint32_t count = table.RecordCount();
    constexpr uint32_t kChunk = 1024;
    int marked = 0;
    for (uint32_t first = 0; first < count; first += kChunk) {
        std::vector<dbase::DbfRecord> records = table.ReadRange(first, std::min(kChunk, count - first));
        for (uint32_t i = 0; i < records.size(); ++i) {
            dbase::DbfRecord& record = records[i];
            if (record.IsDeleted() || record.GetText(note).find("film") != std::string::npos) continue;
            record.SetText(flag, std::string(kNotMovieMarker));
            table.WriteInPlace(first + i, record);
            ++marked;
        }
    }
    table.SyncWrites();
    return marked;
}

UpgradeOutcome UpgradeCatalogue(const std::filesystem::path& dir, int level, TableComponent& table1,
                                UpgradeBoard& board) {
    const std::vector<NewFieldDesc> levelColumns = UpgradeColumns(level);
    // Held exclusively from the test to the switch: no other program reads a
    // half-made copy or writes a record the copy would miss.
    std::unique_ptr<dbase::DbfTable> live = dbase::DbfTable::Open(CatalogueTablePath(dir), dbase::OpenMode::Exclusive);
    std::vector<NewFieldDesc> missing;
    for (const NewFieldDesc& desc : levelColumns)
        if (live->FieldIndex(desc.szName) < 0) missing.push_back(desc);
    if (missing.empty()) return UpgradeOutcome::AlreadyDone;

    board.ShowBoard();
    board.SetBoardText("Pr\xC3\xADprava pre konverziu datab\xC3\xA1zy...");
    board.Delay(480);
    RemoveLeftovers(dir);

    try {
        CopyAndConvert(dir, level, missing, *live, table1, board);
    } catch (...) {
        RemoveTemporaries(dir);
        throw;
    }
    board.SetBoardText("Refresh databazy...");
    live->ReplaceWith(dir / kWorkTable);
    live.reset();
    board.HideBoard();
    return UpgradeOutcome::Upgraded;
}

namespace {

void CopyAndConvert(const std::filesystem::path& dir, int level, const std::vector<NewFieldDesc>& missing,
                    dbase::DbfTable& live, TableComponent& table1, UpgradeBoard& board) {
    const std::filesystem::path liveTable = live.DbfPath();
    const std::filesystem::path liveMemo = live.MemoPath();
    const std::string backing = "Z\xC3\xA1lohovanie datab\xC3\xA1zy...  Hotovo: ";
    board.SetBoardText(backing + "0%");
    dbase::CopyFileChecked(liveTable, Tmp(dir / kWorkTable));
    board.SetBoardText(backing + "25%");
    if (!liveMemo.empty()) dbase::CopyFileChecked(liveMemo, Tmp(dir / kWorkMemo));
    board.SetBoardText(backing + "50%");
    dbase::CopyFileChecked(liveTable, Tmp(dir / kBackupTable));
    board.SetBoardText(backing + "75%");
    if (!liveMemo.empty()) dbase::CopyFileChecked(liveMemo, Tmp(dir / kBackupMemo));
    // Memo first: a table file never lies beside a memo file of another copy
    // for longer than the next rename.
    if (!liveMemo.empty()) dbase::RenameDurably(Tmp(dir / kBackupMemo), dir / kBackupMemo);
    dbase::RenameDurably(Tmp(dir / kBackupTable), dir / kBackupTable);
    if (!liveMemo.empty())
        dbase::RenameDurably(Tmp(dir / kWorkMemo), dir / kWorkMemo);
    else
        dbase::RemoveIfPresent(dir / kWorkMemo);  // of an earlier working copy
    dbase::RenameDurably(Tmp(dir / kWorkTable), dir / kWorkTable);
    board.SetBoardText(backing + "100%");
    board.Delay(350);

    board.SetBoardText("Vkladanie stlpca...");
    table1.Close();
    table1.SetTableName(dir / "_main.DBF");
    table1.SetExclusive(true);
    try {
        table1.Open();
        if (!table1.Active()) throw Failure("DB: Table must be opened to pack");
        if (!table1.IsExclusive()) throw Failure("DB: Table must be opened exclusively to pack");
        for (const NewFieldDesc& desc : missing) AppendTableField(table1, desc);
        // The conversion works on the copy too, so the switch brings the
        // new column and its values at once.
        if (level == 3) MarkNonMovieDiscs(table1.Table());
        table1.Close();
    } catch (...) {
        table1.CloseQuietly();
        throw;
    }
}

}  // namespace

}  // namespace mavora
