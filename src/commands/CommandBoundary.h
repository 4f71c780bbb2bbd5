#pragma once
// The one place where a failure of a main-window command ends.
//
// A command starts in Qt's action, shortcut, menu or item-view code (a
// QAction's triggered, a QShortcut's activated, a selection model's
// currentRowChanged), and that code does not clean up after an exception
// passing through it: a menu stays in the middle of activating an item, a
// selection model in the middle of changing the current index. So every
// command and slot of the main window runs inside RunCommand. A failure
// ends the command there, is shown the way the program shows failures, and
// the program goes on with the state the command reached.
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>

namespace mavora {

// Runs command. A failure (std::exception) that leaves it is reported with
// ReportError(errorNumber) when the command has a number of its own, and
// otherwise with the failure's own text in the general handler's box, exactly
// as MavoraApplication shows a failure that reaches it. Returns true when the
// command ran to its end, false when it failed.
bool RunCommand(const std::function<void()>& command, std::optional<uint32_t> errorNumber = std::nullopt);

// The general handler's box for failure: its Slovak wording where it has
// one, else its own text, owned by the main window.
void ShowUnhandledFailure(const std::exception& failure);

}  // namespace mavora
