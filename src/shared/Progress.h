#pragma once
// How a walk over the catalogue reports progress. The progress window
// implements it; tests and mavora-cli use their own.
namespace mavora {

class Progress {
public:
    virtual ~Progress() = default;
    // Remembers the current record, suspends the bound controls, shows the
    // counters. False when the progress display could not be opened.
    virtual bool BeginProgress(int maximum, bool showSearched, bool showFound) = 0;
    virtual bool ShowVariationProgress(int count, int rate, int current, bool show) = 0;
    // Advances the bar and counters and lets waiting window messages through.
    virtual void StepProgress(int searchedDelta, int foundDelta) = 0;
    virtual bool StopRequested() const = 0;
    // Returns to the remembered record and resumes the bound controls.
    virtual bool EndProgress() = 0;
};

}  // namespace mavora
