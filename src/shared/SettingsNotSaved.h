#pragma once
// Settings of a window that could not be written to mavora.ini.
//
// While the program runs, such a failure is shown at once: as the window's
// numbered error, or, for a window without a number, in the general error
// box with the failure's text. When the program ends, every window writes its
// settings as it is destroyed; a settings file that cannot be written (read
// only, a full disk) would then bring one box per window, one after another.
// Between Begin and the destruction of the SettingsAtProgramEnd the failures
// are gathered instead, and one box names the file and everything that was
// not saved.
#include <QString>
#include <cstdint>
#include <exception>

namespace mavora {

// what: the settings in Slovak, as the box lists them ("umiestnenie
// hlavného okna"). errorNumber 0: the window has no number of its own.
void ReportSettingsNotSaved(uint32_t errorNumber, const std::exception& failure, const QString& what);

class SettingsAtProgramEnd {
public:
    SettingsAtProgramEnd() = default;
    // Shows the one box when something was gathered; gathering stops.
    ~SettingsAtProgramEnd();
    SettingsAtProgramEnd(const SettingsAtProgramEnd&) = delete;
    SettingsAtProgramEnd& operator=(const SettingsAtProgramEnd&) = delete;

    // From now on failures are gathered (the event loop has ended).
    void Begin();
};

}  // namespace mavora
