#include "shared/VersionStamp.h"

// Each part of the version must fit 16 bits; CMake's project VERSION gives
// the four numbers.
static_assert(MAVORA_VERSION_MAJOR >= 0 && MAVORA_VERSION_MAJOR <= 0xFFFF);
static_assert(MAVORA_VERSION_MINOR >= 0 && MAVORA_VERSION_MINOR <= 0xFFFF);
static_assert(MAVORA_VERSION_PATCH >= 0 && MAVORA_VERSION_PATCH <= 0xFFFF);
static_assert(MAVORA_VERSION_TWEAK >= 0 && MAVORA_VERSION_TWEAK <= 0xFFFF);

extern "C" __attribute__((used, section(".mavora_version"))) const mavora::VersionStamp mavora_version_stamp = {
    {'M', 'a', 'v', 'o', 'r', 'a', 'V', '1'},
    MAVORA_VERSION_MAJOR,
    MAVORA_VERSION_MINOR,
    MAVORA_VERSION_PATCH,
    MAVORA_VERSION_TWEAK,
};
