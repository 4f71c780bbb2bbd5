/*
 * Sets Query1's catalogue SQL at construction; OpenCatalogue closes Query1, points it at dir, sets
 * the SQL again and reopens it.
 */
#include "catalogue/DataModule2.h"

#include "catalogue/Catalogue.h"

namespace mavora {

TDataModule2::TDataModule2() { Query1.SetSql(kCatalogueSql); }

void TDataModule2::OpenCatalogue(const std::filesystem::path& dir) {
    Query1.Close();
    Query1.SetDatabaseDir(dir);
    Query1.SetSql(kCatalogueSql);
    Query1.Open();
}

}  // namespace mavora
