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
    // Cheap enough to call for every record and every found item: a window
    // paints and handles events only a few dozen times a second.
    virtual void StepProgress(int searchedDelta, int foundDelta) = 0;
    // Read after each record; the walk ends after the record in hand.
    virtual bool StopRequested() const = 0;
    // Returns to the remembered record and resumes the bound controls. Safe
    // to call when no walk is open (false then), so a failed walk's clean-up
    // may always call it.
    virtual bool EndProgress() = 0;
};

}  // namespace mavora
