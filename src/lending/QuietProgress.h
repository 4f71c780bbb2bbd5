#pragma once
// A walk's progress with nothing to show and no Stop!: for mavora-cli and for
// windows that were given no progress display.
#include "shared/Progress.h"

namespace mavora {

class QuietProgress : public Progress {
public:
    bool BeginProgress(int, bool, bool) override { return true; }
    bool ShowVariationProgress(int, int, int, bool) override { return false; }
    void StepProgress(int, int) override {}
    bool StopRequested() const override { return false; }
    bool EndProgress() override { return true; }
};

}  // namespace mavora
