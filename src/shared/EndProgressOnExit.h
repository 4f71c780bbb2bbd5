#pragma once
// Ends a walk's progress on every way out of the walk, a failure included;
// with nullptr (no progress, or one that did not begin) it does nothing.
#include "shared/Progress.h"

namespace mavora {

class EndProgressOnExit {
public:
    explicit EndProgressOnExit(Progress* progress) : m_progress(progress) {}
    explicit EndProgressOnExit(Progress& progress) : m_progress(&progress) {}
    ~EndProgressOnExit() {
        if (m_progress != nullptr) m_progress->EndProgress();
    }
    EndProgressOnExit(const EndProgressOnExit&) = delete;
    EndProgressOnExit& operator=(const EndProgressOnExit&) = delete;

private:
    Progress* m_progress;
};

}  // namespace mavora
