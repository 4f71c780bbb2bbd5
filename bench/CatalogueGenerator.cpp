/*
 * Builds synthetic catalogues for benchmarks. GenerateCatalogue creates an eleven-column table,
 * fills one memo per disc with generated file-list lines drawn from a seeded Mersenne Twister, and
 * appends one record per disc. CachedCatalogue keeps one catalogue per size under the temporary
 * folder and reuses it once its "complete" marker exists. OwnCatalogueCopy copies that cache's
 * main.dbf and main.dbt into a folder named by a prefix, using the same marker rule.
 */
#include "CatalogueGenerator.h"

#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "catalogue/FileListLine.h"
#include "dbase/DbfTable.h"

namespace mavora::bench {

namespace {

using dbase::FieldType;

// CP1250 bytes.
const std::vector<std::string> kWords = {
    "Hudba", "Filmy", "Fotky", "Dovolenka", "\x8Eilina", "Ko\x9Aice", "Bratislava", "\x8Alabik\xE1r",
    "Pesni\xE8ky", "R\xF4zne", "Z\xE1lohy", "Dokumenty", "Leto_2004", "Vianoce", "\x8D" "atie",
    "Kr\xE1\xBEovn\xE1", "U\xE8ite\xBE", "Projekt", "Star\xE9", "Nov\xE9"};
const std::vector<std::string> kExtensions = {".mp3", ".jpg", ".avi", ".doc", ".txt", ".wma", ".exe", ".zip"};

std::string FileLine(std::mt19937& rng, int disc, int line) {
    std::uniform_int_distribution<size_t> word(0, kWords.size() - 1);
    std::uniform_int_distribution<size_t> ext(0, kExtensions.size() - 1);
    std::uniform_int_distribution<int> day(1, 28), month(1, 12), year(1998, 2006);
    std::uniform_int_distribution<int64_t> size(0, 700000000);
    std::string path = "X:\\" + kWords[word(rng)];
    if (line % 3 != 0) path += "\\" + kWords[word(rng)];
    const bool folder = line % 17 == 0;
    if (!folder) path += "\\" + kWords[word(rng)] + " " + std::to_string(disc % 97 + line) + kExtensions[ext(rng)];
    const uint32_t attributes = folder ? kAttrDirectory : (line % 5 == 0 ? kAttrArchive | kAttrReadOnly : kAttrArchive);
    return FormatFileListLine(path, attributes, folder ? 0 : size(rng), year(rng), month(rng), day(rng));
}

}  // namespace

void GenerateCatalogue(const std::filesystem::path& dir, CatalogueSize size, uint32_t seed) {
    const std::filesystem::path dbf = dir / "main.dbf";
    // The indexes passed to the setters below follow this field order: 0 is PORADIE, 4 is SUBORY
    // and 9 is MOV_FLAG. Fields 7, 8 and 10 are never set.
    dbase::DbfTable::Create(dbf, {{"PORADIE", FieldType::Numeric, 6, 0},
                                  {"NAZOV_CD", FieldType::Character, 254, 0},
                                  {"CONT_MP3", FieldType::Logical, 1, 0},
                                  {"SUBOROV_CD", FieldType::Numeric, 8, 0},
                                  {"SUBORY", FieldType::Memo, 10, 0},
                                  {"POZNAMKA", FieldType::Character, 70, 0},
                                  {"IN_DATE_1", FieldType::Date, 8, 0},
                                  {"POZIC", FieldType::Character, 64, 0},
                                  {"D_POZIC", FieldType::Date, 8, 0},
                                  {"MOV_FLAG", FieldType::Character, 16, 0},
                                  {"INE_F", FieldType::Character, 64, 0}});
    auto table = dbase::DbfTable::Open(dbf, dbase::OpenMode::Exclusive);
    std::mt19937 rng(seed);
    std::string memo;
    for (int disc = 1; disc <= size.discs; ++disc) {
        memo.clear();
        // Every line, the last included, ends with CRLF. Because each line takes a varying number
        // of draws, later discs depend on all earlier ones.
        for (int line = 0; line < size.linesPerDisc; ++line) memo += FileLine(rng, disc, line) + "\r\n";
        dbase::DbfRecord r = table->NewRecord();
        r.SetInteger(0, disc);
        r.SetText(1, MaskSeparators("Disk " + std::to_string(disc) + " " + kWords[size_t(disc) % kWords.size()]));
        // CONT_MP3 is true when any generated path in this disc's list contains ".mp3".
        r.SetBool(2, memo.find(".mp3") != std::string::npos);
        r.SetInteger(3, size.linesPerDisc);
        r.SetMemo(4, memo);
        r.SetText(5, disc % 4 == 0 ? "film" : "pozn\xE1mka k disku");
        // The date is derived from the disc number. For example, disc 25 gives 2008, month 2, day
        // 26.
        r.SetDate(6, dbase::DbfDate{2003 + disc % 20, 1 + disc % 12, 1 + disc % 28});
        r.SetText(9, disc % 4 == 0 ? "" : "XX_NM");
        table->Append(r);
    }
}

std::filesystem::path CachedCatalogue(CatalogueSize size) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      ("mavora-bench-" + std::to_string(size.discs) + "x" +
                                       std::to_string(size.linesPerDisc));
    const std::filesystem::path done = dir / "complete";
    // The marker is written only after generation returns. An interrupted run therefore leaves no
    // marker, and the next call wipes the folder and starts again.
    if (!std::filesystem::exists(done)) {
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        GenerateCatalogue(dir, size);
        std::ofstream(done) << "generated\n";
    }
    return dir / "main.dbf";
}

std::filesystem::path OwnCatalogueCopy(CatalogueSize size, const std::string& prefix) {
    // This call makes sure the shared cache exists before anything is copied from it.
    const std::filesystem::path source = CachedCatalogue(size).parent_path();
    const auto dir = std::filesystem::temp_directory_path() /
                     (prefix + std::to_string(size.discs) + "x" + std::to_string(size.linesPerDisc));
    if (!std::filesystem::exists(dir / "complete")) {
        // copy_file throws by default when the target exists, so the folder is cleared first.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        std::filesystem::copy_file(source / "main.dbf", dir / "main.dbf");
        std::filesystem::copy_file(source / "main.dbt", dir / "main.dbt");
        std::ofstream(dir / "complete") << "copied\n";
    }
    return dir;
}

}  // namespace mavora::bench
