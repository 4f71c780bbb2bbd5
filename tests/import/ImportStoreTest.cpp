// Storing imported volumes in the core: Stop! between volumes, and a failure
// in the middle of a batch, each leaving whole records only, a catalogue
// that checks clean, and a second import that adds the rest.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "../support/TempDir.h"
#include "catalogue/Catalogue.h"
#include "catalogue/CatalogueCheck.h"
#include "catalogue/ResultSet.h"
#include "dbase/DbfIo.h"
#include "import/ImportStore.h"
#include "shared/Progress.h"

namespace mavora::testing {
namespace {

using namespace mavora::import;

constexpr int kVolumes = 5;

// Five volumes of a few files each, every one with its own name.
ImportBook FiveVolumes() {
    ImportBook book;
    book.format = "test";
    for (int v = 1; v <= kVolumes; ++v) {
        ImportVolume volume;
        volume.name = "Zv\xC3\xA4zok " + std::to_string(v);
        for (int f = 0; f < v + 2; ++f) {
            ImportEntry& entry = volume.AddEntry(
                {"\\dir " + std::to_string(v) + "\\s\xC3\xBA" "bor " + std::to_string(f) + ".txt"});
            entry.size = 1000 * v + f;
            entry.modified = {2010, v, f + 1};
        }
        book.volumes.push_back(volume);
    }
    return book;
}

class NoMovies : public IntakeChoices {
public:
    bool ConfirmStore() override { return true; }
    std::optional<std::string> ConfirmMovieFlags() override { return std::nullopt; }
};

// Asks to stop once `after` volumes have been stepped.
class StopAfter : public Progress {
public:
    explicit StopAfter(int after) : m_after(after) {}
    bool BeginProgress(int volumes, bool, bool) override {
        ++begun;
        maximum = volumes;
        return true;
    }
    bool ShowVariationProgress(int, int, int, bool) override { return true; }
    void StepProgress(int searchedDelta, int foundDelta) override {
        searched += searchedDelta;
        found += foundDelta;
    }
    bool StopRequested() const override { return searched >= m_after; }
    bool EndProgress() override {
        ++ended;
        return true;
    }
    int begun = 0, ended = 0, maximum = 0, searched = 0, found = 0;

private:
    int m_after;
};

ImportResult ImportInto(const std::filesystem::path& dir, const ImportBook& book, Progress* progress) {
    ResultSet query;
    query.SetDatabaseDir(dir);
    query.SetSql(kCatalogueSql);
    query.Open();
    const SchemaFlags flags = DetectSchemaLevel(query);
    NoMovies choices;
    return ImportBookInto(query, flags, book, dbase::DbfDate{2026, 1, 2}, choices, false, progress);
}

// PORADIE and the name of each stored disc, in stored order.
std::vector<std::string> StoredNames(const std::filesystem::path& dir) {
    ResultSet query;
    query.SetDatabaseDir(dir);
    query.SetSql(kCatalogueSql);
    query.Open();
    std::vector<std::string> names;
    for (int row = 0; row < query.RecordCount(); ++row)
        names.push_back(query.GetTextAt(row, query.ColumnIndex(kPORADIE)) + " " +
                        query.GetTextAt(row, query.ColumnIndex(kNAZOV_CD)));
    return names;
}

// The first count volumes of FiveVolumes as stored discs.
std::vector<std::string> Expected(int count) {
    std::vector<std::string> names;
    for (int v = 1; v <= count; ++v) names.push_back(std::to_string(v) + " Zv\xE4zok_" + std::to_string(v));
    return names;
}

TEST(ImportStore, StopKeepsTheVolumesHandledAndAReimportAddsTheRest) {
    const ImportBook book = FiveVolumes();
    for (int k : {1, 3, kVolumes}) {
        SCOPED_TRACE(k);
        TempDir dir;
        CreateCatalogue(dir.Path());
        StopAfter stop(k);
        const ImportResult stopped = ImportInto(dir.Path(), book, &stop);
        EXPECT_EQ(stopped.stopped, k < kVolumes);
        EXPECT_EQ(stopped.added, k);
        EXPECT_EQ(stopped.volumes.size(), size_t(k));
        for (int v = 0; v < k && v < int(stopped.volumes.size()); ++v)
            EXPECT_EQ(stopped.volumes[size_t(v)].number, v + 1);
        EXPECT_EQ(stop.begun, 1);
        EXPECT_EQ(stop.ended, 1);
        EXPECT_EQ(stop.maximum, kVolumes);
        EXPECT_EQ(stop.found, k);
        EXPECT_EQ(StoredNames(dir.Path()), Expected(k));
        EXPECT_EQ(CheckCatalogue(dir.Path()), std::vector<std::string>{});

        const ImportResult rest = ImportInto(dir.Path(), book, nullptr);
        EXPECT_FALSE(rest.stopped);
        EXPECT_EQ(rest.added, kVolumes - k);
        EXPECT_EQ(rest.skipped, k);
        EXPECT_EQ(StoredNames(dir.Path()), Expected(kVolumes));
        EXPECT_EQ(CheckCatalogue(dir.Path()), std::vector<std::string>{});
    }
}

// A disk failure while the batch is written (here at the third record)
// names the volume it stopped at and how many were stored; those are whole
// and the catalogue checks clean, and importing again adds the others.
TEST(ImportStore, AFailureInTheMiddleOfABatchKeepsTheRecordsBeforeIt) {
    const ImportBook book = FiveVolumes();
    TempDir dir;
    CreateCatalogue(dir.Path());
    int syncs = 0, writes = 0;
    dbase::io::SetFaultHook([&](std::string_view step) {
        if (step == "fsync") ++syncs;
        // After the memos' flush: record, count, record, count, record.
        else if (step == "write" && syncs == 1 && ++writes == 5) throw Failure("injected: no room left");
    });
    try {
        ImportInto(dir.Path(), book, nullptr);
        ADD_FAILURE() << "the import went through";
    } catch (const Failure& failure) {
        EXPECT_EQ(std::string(failure.what()),
                  "injected: no room left; the import stopped at volume 3 (Zv\xC3\xA4zok 3): 2 volumes were stored "
                  "before it, the rest were not");
    }
    dbase::io::SetFaultHook(nullptr);
    EXPECT_EQ(StoredNames(dir.Path()), Expected(2));
    EXPECT_EQ(CheckCatalogue(dir.Path()), std::vector<std::string>{});
    const ImportResult rest = ImportInto(dir.Path(), book, nullptr);
    EXPECT_EQ(rest.added, 3);
    EXPECT_EQ(rest.skipped, 2);
    EXPECT_EQ(StoredNames(dir.Path()), Expected(kVolumes));
}

}  // namespace
}  // namespace mavora::testing
