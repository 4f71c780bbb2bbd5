#pragma once
// Fuzz targets, each a function of one input. The libFuzzer entries
// (Fuzz*Main.cpp, built with clang) and the corpus replay test (built with
// every compiler) call the same functions.
#include <cstddef>
#include <cstdint>

namespace mavora::fuzz {

// Input: two bytes (little endian) giving the length of the .dbf part, the
// .dbf bytes, then the .dbt bytes. Opens, reads every record and memo,
// selects, appends and packs; only Failure may come out, and it is caught.
void FuzzDbfTable(const uint8_t* data, size_t size);

// Input: as FuzzDbfTable, the pair being main.dbf/main.dbt of a catalogue.
// Checks, repairs, and aborts when the repaired catalogue does not check clean.
void FuzzCatalogueRepair(const uint8_t* data, size_t size);

// Input: one file-list line (or memo). Splits and parses it.
void FuzzFileListLine(const uint8_t* data, size_t size);

}  // namespace mavora::fuzz
