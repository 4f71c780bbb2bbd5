#pragma once
// Synthetic catalogues for benchmarks: a main.dbf/main.dbt pair with the
// eleven catalogue columns, discs x lines file-list lines, realistic paths
// with Slovak letters in CP1250. The same arguments give the same bytes.
#include <cstdint>
#include <filesystem>
#include <string>

namespace mavora::bench {

struct CatalogueSize {
    int discs = 0;
    int linesPerDisc = 0;
};

// Writes the catalogue into dir (which must not hold one yet) through the
// table engine, as the program stores discs.
void GenerateCatalogue(const std::filesystem::path& dir, CatalogueSize size, uint32_t seed = 1);

// A catalogue of this size in a cache folder under the system's temporary
// folder, generated on first use and reused while complete. Returns the
// path of its main.dbf.
std::filesystem::path CachedCatalogue(CatalogueSize size);

// A copy of the cached catalogue's two files of a bench's own, in
// TMPDIR/<prefix><discs>x<lines>, made once: whatever the bench writes
// beside the catalogue (an index) never lands beside the shared cache.
std::filesystem::path OwnCatalogueCopy(CatalogueSize size, const std::string& prefix);

}  // namespace mavora::bench
