#pragma once
// The data module: owner of the catalogue's one live result set. Every part
// of the program works on Query1; its current record is the selected disc.
// The window layer binds its grid and status controls to Query1 through an
// observer (DataSource1 of the main window's layer).
#include "catalogue/ResultSet.h"

namespace mavora {

class TDataModule2 {
public:
    TDataModule2();
    TDataModule2(const TDataModule2&) = delete;
    TDataModule2& operator=(const TDataModule2&) = delete;

    // Opens Query1 on the catalogue of dir ("select * from main.dbf"),
    // closing it first when it is open. Throws Failure when main.dbf is
    // missing or cannot be read; Query1 is then closed.
    void OpenCatalogue(const std::filesystem::path& dir);

    ResultSet Query1;
};

}  // namespace mavora
