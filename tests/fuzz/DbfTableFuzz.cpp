/*
 * Writes each fuzz input as a main.dbf and main.dbt pair and drives the table code over it. The
 * input is first opened shared, read, queried with SQL and given one appended record, and then
 * reopened exclusively, packed and read again. ReadEverything reads every field through the getter
 * that matches its declared type. Failure is caught at each level, so one bad record or field does
 * not stop the rest from being exercised.
 */
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "FuzzTargets.h"
#include "dbase/DbfTable.h"
#include "dbase/SqlQuery.h"
#include "shared/Failure.h"

namespace mavora::fuzz {

namespace {

// One folder per process, on a memory file system when there is one.
const std::filesystem::path& WorkDir() {
    static const std::filesystem::path dir = [] {
        const std::filesystem::path base = std::filesystem::exists("/dev/shm") ? "/dev/shm" : "/tmp";
        std::filesystem::path d = base / ("mavora-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(d);
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(WorkDir(), ec);
        });
        return d;
    }();
    return dir;
}

void Put(const std::filesystem::path& path, const uint8_t* data, size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
}

// Reads at most the first 64 records in batches of 16. For example, with 40 records the batches
// start at 0, 16 and 32, and the last one holds 8.
void ReadEverything(dbase::DbfTable& table) {
    const uint32_t count = table.RecordCount();
    const auto& fields = table.Fields();
    for (uint32_t first = 0; first < count && first < 64; first += 16) {
        std::vector<dbase::DbfRecord> records;
        try {
            records = table.ReadRange(first, std::min<uint32_t>(16, count - first));
        } catch (const Failure&) {
            // A batch that fails is skipped, and the next batch is still tried.
            continue;
        }
        for (const dbase::DbfRecord& r : records) {
            for (size_t i = 0; i < fields.size(); ++i) {
                const int f = int(i);
                try {
                    (void)r.GetText(f);
                    switch (fields[i].type) {
                        case dbase::FieldType::Numeric: (void)r.GetInteger(f); break;
                        case dbase::FieldType::Logical: (void)r.GetBool(f); break;
                        case dbase::FieldType::Date: (void)r.GetDate(f); break;
                        // Memo fields also read the memo block that the record points at, which
                        // reaches into main.dbt.
                        case dbase::FieldType::Memo: (void)table.ReadMemo(r.GetMemoBlock(f)); break;
                        case dbase::FieldType::Character: break;
                    }
                } catch (const Failure&) {
                }
            }
        }
    }
}

}  // namespace

void FuzzDbfTable(const uint8_t* data, size_t size) {
    if (size < 2) return;
    // The two length bytes are handled the same way as in the catalogue repair target: little
    // endian, then clamped to what is left.
    size_t dbfSize = size_t(data[0]) | size_t(data[1]) << 8;
    data += 2;
    size -= 2;
    if (dbfSize > size) dbfSize = size;
    const std::filesystem::path dir = WorkDir();
    std::error_code ec;
    // Removes the pair and the other names that may sit in the folder, so files from a previous
    // input cannot affect this one.
    for (const char* name : {"main.dbf", "main.dbt", "main.dbf.new", "main.dbt.new", "main.dbf.switch"})
        std::filesystem::remove(dir / name, ec);
    Put(dir / "main.dbf", data, dbfSize);
    Put(dir / "main.dbt", data + dbfSize, size - dbfSize);

    try {
        auto table = dbase::DbfTable::Open(dir / "main.dbf", dbase::OpenMode::Shared);
        ReadEverything(*table);
        (void)dbase::RunSqlCommand(dir, "select * from main");
        // Writing into whatever the file holds must not crash either.
        dbase::DbfRecord r = table->NewRecord();
        for (size_t i = 0; i < table->Fields().size(); ++i)
            if (table->Fields()[i].type == dbase::FieldType::Memo) r.SetMemo(int(i), "fuzz\r\n");
        table->Append(r);
        ReadEverything(*table);
    } catch (const Failure&) {
    }
    // The first table has gone out of scope at the end of the previous try, so this exclusive open
    // sees the file as the append left it.
    try {
        auto table = dbase::DbfTable::Open(dir / "main.dbf", dbase::OpenMode::Exclusive);
        table->Pack();
        ReadEverything(*table);
    } catch (const Failure&) {
    }
}

}  // namespace mavora::fuzz
