#pragma once
// A 100,000-disc catalogue for the lending and movie benchmarks, with discs
// lent and movie flags set. The engine creates the empty table and builds
// every record's bytes; the records and their memo blocks are then written
// in one sequential pass, since appending 100,000 records one at a time
// through the engine syncs the disc 100,000 times. The result opens and
// reads like any catalogue; it is made once under the system's temporary
// folder and reused while complete.
//
//   every 50th disc   lent (D_POZIC, POZIC)
//   every 4th disc    a movie disc with genre flags, the others "XX_NM"
//   each disc         a file list of linesPerDisc lines in its memo
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "catalogue/Catalogue.h"
#include "catalogue/FileListLine.h"
#include "dbase/DbfTable.h"

namespace mavora::bench {

inline std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void PutLe32(std::string& bytes, size_t offset, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[offset + size_t(i)] = char((value >> (8 * i)) & 0xFF);
}

inline std::filesystem::path LendingCatalogue(int discs, int linesPerDisc) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      ("mavora-bench-lending-" + std::to_string(discs) + "x" +
                                       std::to_string(linesPerDisc));
    const std::filesystem::path dbf = dir / "main.dbf";
    if (std::filesystem::exists(dir / "complete")) return dbf;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    CreateCatalogue(dir);

    auto table = dbase::DbfTable::Open(dbf, dbase::OpenMode::Exclusive);
    const int memoField = table->FieldIndex(kSUBORY);
    std::string header = ReadAll(dbf);
    const size_t headerLength = uint8_t(header[8]) | uint8_t(header[9]) << 8;
    header.resize(headerLength);
    std::string memo = ReadAll(table->MemoPath()).substr(0, 512);
    memo.resize(512, '\0');

    static const char* const kFlags[] = {"MXHAPPAAKDNTIDrS", "MXHNPPAKKDNTIDrs", "MXHNPPAAKMNTIDrs",
                                         "MXHNPPAAKDNTIDRs", "MXHNPPAAKDNEIDrs"};
    std::string records;
    uint32_t nextBlock = 1;
    for (int disc = 1; disc <= discs; ++disc) {
        dbase::DbfRecord r = table->NewRecord();
        r.SetInteger(0, disc);
        r.SetText(1, MaskSeparators("Disk " + std::to_string(disc)));
        r.SetBool(2, false);
        r.SetInteger(3, linesPerDisc);
        r.SetText(5, disc % 4 == 0 ? "film" : "pozn\xE1mka");
        r.SetDate(6, {2003 + disc % 20, 1 + disc % 12, 1 + disc % 28});
        if (disc % 50 == 0) {
            r.SetText(7, "kolega_z_pr\xE1" "ce");
            r.SetDate(8, {2004, 1 + disc % 12, 1 + disc % 28});
        }
        r.SetText(9, disc % 4 == 0 ? kFlags[(disc / 4) % 5] : "XX_NM");

        std::string text;
        for (int line = 0; line < linesPerDisc; ++line)
            text += FormatFileListLine("X:\\Filmy\\Disk_" + std::to_string(disc) + "\\subor_" + std::to_string(line) +
                                           ".avi",
                                       kAttrArchive, 700000 + line, 2004, 3, 5) +
                    "\r\n";
        text += "\x1A\x1A";
        const uint32_t block = nextBlock;
        const size_t blocks = (text.size() + 511) / 512;
        text.resize(blocks * 512, '\0');
        memo += text;
        nextBlock += uint32_t(blocks);

        std::string bytes = r.Bytes();
        char pointer[16];
        std::snprintf(pointer, sizeof pointer, "%10u", block);
        int offset = 1;
        for (int f = 0; f < memoField; ++f) offset += table->Fields()[size_t(f)].length;
        std::memcpy(bytes.data() + offset, pointer, 10);
        records += bytes;
    }
    table.reset();
    PutLe32(header, 4, uint32_t(discs));
    PutLe32(memo, 0, nextBlock);
    std::ofstream(dbf, std::ios::binary | std::ios::trunc) << header << records << '\x1A';
    std::ofstream(dir / "main.dbt", std::ios::binary | std::ios::trunc) << memo;
    std::ofstream(dir / "complete") << "generated\n";
    return dbf;
}

}  // namespace mavora::bench
