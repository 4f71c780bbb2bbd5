#pragma once
// Catalogues with lending and movie columns filled in, a progress double
// that records the walk and can press Stop!, and a trap that makes every
// memo read fail.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../support/TempDir.h"
#include "catalogue/Catalogue.h"
#include "catalogue/ResultSet.h"
#include "shared/Cp1250.h"
#include "shared/Progress.h"

namespace mavora::testing {

struct LendingDisc {
    LendingDisc(std::string name_, std::string note_, int files_ = 0, std::string movFlag_ = "",
                std::string ineF_ = "", std::string pozic_ = "", dbase::DbfDate lent_ = {})
        : name(std::move(name_)), note(std::move(note_)), files(files_), movFlag(std::move(movFlag_)),
          ineF(std::move(ineF_)), pozic(std::move(pozic_)), lent(lent_) {}
    std::string name;  // UTF-8
    std::string note;  // UTF-8
    int files = 0;     // SUBOROV_CD and as many file-list lines
    std::string movFlag;
    std::string ineF;   // UTF-8
    std::string pozic;  // UTF-8, as stored
    dbase::DbfDate lent;
};

// Appends the discs with running numbers 1, 2, ... after those present.
inline void AddLendingDiscs(ResultSet& query, const std::vector<LendingDisc>& discs) {
    for (const LendingDisc& disc : discs) {
        const int64_t number = NextRunningNumber(query);
        query.Insert();
        query.SetInteger(kPORADIE, number);
        query.SetText(kNAZOV_CD, Utf8ToCp1250(disc.name));
        query.SetBool(kCONT_MP3, false);
        query.SetInteger(kSUBOROV_CD, disc.files);
        std::vector<std::string> lines;
        for (int i = 0; i < disc.files; ++i) lines.push_back("\\film" + std::to_string(i) + ".avi,A---,1.2.2004,700");
        query.SetMemoLines(kSUBORY, lines);
        query.SetText(kPOZNAMKA, Utf8ToCp1250(disc.note));
        if (query.HasColumn(kMOV_FLAG)) query.SetText(kMOV_FLAG, disc.movFlag);
        if (query.HasColumn(kINE_F)) query.SetText(kINE_F, Utf8ToCp1250(disc.ineF));
        if (query.HasColumn(kPOZIC)) {
            query.SetText(kPOZIC, Utf8ToCp1250(disc.pozic));
            query.SetDate(kD_POZIC, disc.lent);
        }
        query.Post();
    }
}

inline void OpenCatalogueIn(ResultSet& query, const std::filesystem::path& dir) {
    query.SetDatabaseDir(dir);
    query.SetSql(kCatalogueSql);
    query.Open();
}

// A table with the first columnCount catalogue columns (6: the base columns).
inline void CreateCatalogueWithColumns(const std::filesystem::path& dir, size_t columnCount) {
    std::vector<dbase::FieldDef> columns = CatalogueColumns();
    columns.resize(columnCount);
    dbase::DbfTable::Create(dir / kCatalogueTable, columns);
}

// Cuts main.dbt down to its header: from now on every memo read of the open
// catalogue fails, so a walk that reads one cannot pass unnoticed.
inline void TrapMemoReads(const std::filesystem::path& dir) {
    std::filesystem::resize_file(dir / "main.dbt", 512);
}

// Records what a walk did with its progress display.
class RecordingProgress : public Progress {
public:
    bool beginResult = true;
    int stopAfterSearched = -1;  // Stop! once this many records were searched

    int begins = 0;
    int ends = 0;
    int maximum = -1;
    bool showSearched = false;
    bool showFound = false;
    int searched = 0;
    int found = 0;
    int steps = 0;
    bool stepOutsideWalk = false;  // a step before Begin or after End

    bool BeginProgress(int max, bool searchedShown, bool foundShown) override {
        ++begins;
        maximum = max;
        showSearched = searchedShown;
        showFound = foundShown;
        return beginResult;
    }
    bool ShowVariationProgress(int, int, int, bool) override { return false; }
    void StepProgress(int searchedDelta, int foundDelta) override {
        if (begins != ends + 1) stepOutsideWalk = true;
        ++steps;
        searched += searchedDelta;
        found += foundDelta;
    }
    bool StopRequested() const override { return stopAfterSearched >= 0 && searched >= stopAfterSearched; }
    bool EndProgress() override {
        ++ends;
        return true;
    }
};

}  // namespace mavora::testing
