#pragma once
// A small volume that fills up: a tmpfs of the given size on a fresh folder,
// in a mount namespace of the test's own, so that it is seen by the test and
// the programs it starts only, and goes away with them. Mounting needs root;
// a test without it is skipped.
#include <sched.h>
#include <sys/mount.h>

#include "TempDir.h"

namespace mavora::testing {

class SmallVolume {
public:
    // size as tmpfs takes it ("1m").
    explicit SmallVolume(const char* size) {
        const std::string options = std::string("size=") + size;
        m_mounted = unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                    mount("tmpfs", m_at.Path().c_str(), "tmpfs", 0, options.c_str()) == 0;
    }
    ~SmallVolume() {
        if (m_mounted) umount2(m_at.Path().c_str(), MNT_DETACH);
    }
    SmallVolume(const SmallVolume&) = delete;
    SmallVolume& operator=(const SmallVolume&) = delete;

    bool Mounted() const { return m_mounted; }
    const std::filesystem::path& Path() const { return m_at.Path(); }

private:
    TempDir m_at;
    bool m_mounted = false;
};

}  // namespace mavora::testing
