/*
 * Splits one fuzz input into a main.dbf and main.dbt pair in a per-process folder, runs the
 * catalogue check and then repair on it, and aborts if a repair that returned normally leaves a
 * catalogue that still reports problems. The first two input bytes give the .dbf length, little
 * endian, and the rest of the bytes form the .dbt. Any Failure from check or repair is swallowed,
 * so only crashes, sanitizer reports and the abort count as findings.
 */
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "FuzzTargets.h"
#include "catalogue/CatalogueCheck.h"
#include "shared/Failure.h"

namespace mavora::fuzz {

namespace {

const std::filesystem::path& RepairDir() {
    static const std::filesystem::path dir = [] {
        const std::filesystem::path base = std::filesystem::exists("/dev/shm") ? "/dev/shm" : "/tmp";
        std::filesystem::path d = base / ("mavora-fuzz-repair-" + std::to_string(::getpid()));
        std::filesystem::create_directories(d);
        // The handler calls RepairDir again, which hands back the already built static path, so
        // the whole folder is removed when the process exits.
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(RepairDir(), ec);
        });
        return d;
    }();
    return dir;
}

void Put(const std::filesystem::path& path, const uint8_t* data, size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
}

}  // namespace

void FuzzCatalogueRepair(const uint8_t* data, size_t size) {
    if (size < 2) return;
    // Little endian length, for example bytes 0x10 0x01 give 272; it is clamped below so a short
    // input makes the .dbt empty.
    size_t dbfSize = size_t(data[0]) | size_t(data[1]) << 8;
    data += 2;
    size -= 2;
    if (dbfSize > size) dbfSize = size;
    const std::filesystem::path dir = RepairDir();
    std::error_code ec;
    // Empties the folder so no file from the previous input survives into this one.
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) std::filesystem::remove(entry.path(), ec);
    Put(dir / "main.dbf", data, dbfSize);
    Put(dir / "main.dbt", data + dbfSize, size - dbfSize);

    try {
        (void)CheckCatalogue(dir);
    } catch (const Failure&) {
    }
    // Set only when RepairCatalogue returns without throwing; a refused repair is not checked
    // afterwards.
    bool repaired = false;
    try {
        (void)RepairCatalogue(dir);
        repaired = true;
    } catch (const Failure&) {
    }
    // What repair leaves must check clean: anything else is a fault of
    // check or of repair.
    if (repaired && !CheckCatalogue(dir).empty()) std::abort();
}

}  // namespace mavora::fuzz
