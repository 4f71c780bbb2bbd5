#pragma once
// The product version that the build stamps into every executable linking
// mavora_core, in its own ELF section ".mavora_version", so that
// FileVersionText can read it back from the file alone.
//
// Section ".mavora_version" (little endian, 16 bytes):
//
//   offset  size  meaning
//   0       8     magic "MavoraV1"
//   8       2     major (the year: 2004)
//   10      2     minor (3)
//   12      2     patch (26)
//   14      2     tweak (29)  -> "2004.03.26.29"
//
// The linker keeps the section because mavora_core's link options name the
// stamp symbol as undefined; a stripped or foreign file simply lacks it.
#include <cstdint>

namespace mavora {

struct VersionStamp {
    char magic[8];
    std::uint16_t major;
    std::uint16_t minor;
    std::uint16_t patch;
    std::uint16_t tweak;
};
static_assert(sizeof(VersionStamp) == 16);

}  // namespace mavora

// The declaration names the section as the definition does: clang rejects
// (-Wsection) a definition whose section differs from an earlier declaration.
extern "C" __attribute__((section(".mavora_version"))) const mavora::VersionStamp mavora_version_stamp;
