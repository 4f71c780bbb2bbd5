// Replays the kept fuzz corpus through the fuzz targets with the ordinary
// build (and under ASan/UBSan in the sanitizer build), so every input that
// once found a fault keeps being checked without clang.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "FuzzTargets.h"

namespace {

const std::filesystem::path kCorpus = std::filesystem::path(MAVORA_SOURCE_DIR) / "tests/fuzz/corpus";

int Replay(const std::string& folder, void (*target)(const uint8_t*, size_t)) {
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(kCorpus / folder)) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        SCOPED_TRACE(entry.path().filename().string());
        target(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        ++files;
    }
    return files;
}

TEST(FuzzCorpus, DbfTableInputsRunClean) { EXPECT_GT(Replay("dbf", mavora::fuzz::FuzzDbfTable), 3); }

TEST(FuzzCorpus, FileListLineInputsRunClean) { EXPECT_GT(Replay("filelist", mavora::fuzz::FuzzFileListLine), 3); }

TEST(FuzzCorpus, CatalogueRepairInputsRunClean) {
    EXPECT_GT(Replay("repair", mavora::fuzz::FuzzCatalogueRepair), 3);
}

}  // namespace
