#pragma once
// Large buffers that are filled at once (a file list of megabytes, the
// finder's tables) are asked to be backed by 2 MB pages where the system
// gives them on request (transparent huge pages in "madvise" mode): filling
// 10 MB then costs a few page faults instead of 2,500, which on a virtual
// machine is most of the time such a buffer takes. Only a wish: the system
// may give small pages, and nothing else changes.
#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace mavora {

// Asks for large pages under the whole 2 MB pages that lie inside
// [data, data + bytes). Call it before the buffer is written.
inline void PreferLargePages(const void* data, size_t bytes) {
    constexpr uintptr_t kLarge = uintptr_t{2} << 20;
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(data) + kLarge - 1) & ~(kLarge - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + bytes) & ~(kLarge - 1);
    if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

// The same for a vector's or string's reserved room.
template <typename Buffer>
void PreferLargePages(const Buffer& buffer) {
    PreferLargePages(buffer.data(), buffer.capacity() * sizeof(*buffer.data()));
}

// Room for a text of `bytes` that is about to be written, in large pages
// when it is large enough to hold one.
inline void ReserveLargeText(std::string& text, size_t bytes) {
    if (text.capacity() >= bytes) return;
    text.reserve(bytes);
    PreferLargePages(text);
}

}  // namespace mavora
