#pragma once
// A catalogue with one of each kind of damage that check finds and repair
// mends, made by writing bytes over a good one as a crash, a disk error or
// another program would leave them.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "catalogue/Catalogue.h"
#include "catalogue/ResultSet.h"
#include "dbase/DbfFormat.h"
#include "TempDir.h"

namespace mavora::testing {

// Writes raw over the cell of column in record recno (0-based) of a table file.
inline void PokeCell(const std::filesystem::path& dbf, uint32_t recno, const std::string& column, const std::string& raw) {
    std::string bytes = ReadBytes(dbf);
    const size_t headerLength = dbase::format::GetLe16(bytes.data() + 8);
    const size_t recordLength = dbase::format::GetLe16(bytes.data() + 10);
    size_t offset = 1;
    for (size_t d = 32; bytes[d] != 0x0D; d += 32) {
        if (std::string(bytes.data() + d) == column) {
            bytes.replace(headerLength + recno * recordLength + offset, raw.size(), raw);
            WriteBytes(dbf, bytes);
            return;
        }
        offset += uint8_t(bytes[d + 16]);
    }
    throw std::runtime_error("no column " + column);
}

// Seven discs 1..7 with two readable file-list lines each, then:
//   the header counts 3 records                (count against length)
//   disc 2: deletion flag 0x00                 (read as present)
//   disc 3: IN_DATE_1 "2026AB15"                (unreadable cell)
//   disc 4: SUBOROV_CD "abc"                    (unreadable cell)
//   disc 5: SUBORY points at block 99999       (outside the memo file)
//   disc 6: PORADIE 1 (that of disc 1), a third line "broken", SUBOROV_CD 2
//   disc 7: its memo, the last one, has lost its end marker
inline void MakeDamagedCatalogue(const std::filesystem::path& dir) {
    CreateCatalogue(dir);
    {
        ResultSet query;
        query.SetDatabaseDir(dir);
        query.SetSql(kCatalogueSql);
        query.Open();
        for (int n = 1; n <= 7; ++n) {
            query.Insert();
            query.SetInteger(kPORADIE, n);
            query.SetText(kNAZOV_CD, "DISC_" + std::to_string(n));
            query.SetBool(kCONT_MP3, false);
            std::vector<std::string> lines = {"\\d" + std::to_string(n) + ",----,1.1.2001,0",
                                              "\\d" + std::to_string(n) + "\\a.txt,A---,2.1.2001,12"};
            query.SetInteger(kSUBOROV_CD, 2);
            if (n == 6) lines.push_back("broken");
            query.SetMemoLines(kSUBORY, lines);
            query.SetDate(kIN_DATE_1, {2026, 1, 15});
            query.Post();
        }
    }
    const std::filesystem::path dbf = dir / "main.dbf";
    std::string bytes = ReadBytes(dbf);
    dbase::format::PutLe32(bytes.data() + 4, 3);
    bytes[dbase::format::GetLe16(bytes.data() + 8) + dbase::format::GetLe16(bytes.data() + 10)] = '\0';
    WriteBytes(dbf, bytes);
    PokeCell(dbf, 2, "IN_DATE_1", "2026AB15");
    PokeCell(dbf, 3, "SUBOROV_CD", "       abc");
    PokeCell(dbf, 4, "SUBORY", "     99999");
    PokeCell(dbf, 5, "PORADIE", "       1");
    std::string memo = ReadBytes(dir / "main.dbt");
    while (!memo.empty() && (memo.back() == '\0' || memo.back() == 0x1A)) memo.pop_back();
    WriteBytes(dir / "main.dbt", memo);
}

}  // namespace mavora::testing
