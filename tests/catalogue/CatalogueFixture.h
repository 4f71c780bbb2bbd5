#pragma once
// Catalogues made in the test: a temporary folder and a way to add discs
// through the result set, the way the new-disc dialog does.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "catalogue/Catalogue.h"
#include "catalogue/ResultSet.h"
#include "../support/TempDir.h"

namespace mavora::testing {

struct Disc {
    std::string name;
    std::string note;
    std::vector<std::string> files;  // file-list lines
    bool mp3 = false;
    dbase::DbfDate inserted{2003, 3, 5};
};

// Inserts and posts one disc with the next running number.
inline void AddDisc(ResultSet& query, const Disc& disc) {
    const int64_t number = NextRunningNumber(query);
    query.Insert();
    query.SetInteger(kPORADIE, number);
    query.SetText(kNAZOV_CD, disc.name);
    query.SetBool(kCONT_MP3, disc.mp3);
    query.SetInteger(kSUBOROV_CD, static_cast<int64_t>(disc.files.size()));
    query.SetMemoLines(kSUBORY, disc.files);
    query.SetText(kPOZNAMKA, disc.note);
    if (query.HasColumn(kIN_DATE_1)) query.SetDate(kIN_DATE_1, disc.inserted);
    query.Post();
}

inline void OpenCatalogue(ResultSet& query, const std::filesystem::path& dir) {
    query.SetDatabaseDir(dir);
    query.SetSql(kCatalogueSql);
    query.Open();
}

// A new catalogue in dir holding the given discs.
inline void MakeCatalogue(const std::filesystem::path& dir, const std::vector<Disc>& discs) {
    CreateCatalogue(dir);
    ResultSet query;
    OpenCatalogue(query, dir);
    for (const Disc& disc : discs) AddDisc(query, disc);
}

inline std::string ReadFileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFileBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

}  // namespace mavora::testing
