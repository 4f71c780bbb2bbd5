#pragma once
// A test helper that makes a write which would grow a file fail, as on a
// full disk, for root too.
#include <csignal>
#include <sys/resource.h>

namespace mavora::test {

// Files may not grow beyond their size while it lives: a write that would
// grow one fails (EFBIG) as on a full disk, for root too.
class NoFileGrows {
public:
    explicit NoFileGrows(rlim_t limit)
    {
        getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldHandler = signal(SIGXFSZ, SIG_IGN);
        const struct rlimit now = {limit, m_old.rlim_max};
        setrlimit(RLIMIT_FSIZE, &now);
    }
    ~NoFileGrows()
    {
        setrlimit(RLIMIT_FSIZE, &m_old);
        signal(SIGXFSZ, m_oldHandler);
    }
    NoFileGrows(const NoFileGrows&) = delete;
    NoFileGrows& operator=(const NoFileGrows&) = delete;

private:
    struct rlimit m_old {};
    sighandler_t m_oldHandler = SIG_DFL;
};

}  // namespace mavora::test
