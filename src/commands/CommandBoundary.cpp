/*
 * Runs a command inside a catch of std::exception. A failure is reported either by its error
 * number or through the general box with the failure's shown text.
 */
#include "commands/CommandBoundary.h"

#include <QString>

#include "shared/Libr.h"
#include "shared/WordedFailure.h"

namespace mavora {

bool RunCommand(const std::function<void()>& command, std::optional<uint32_t> errorNumber)
{
    // An empty function runs nothing and counts as done.
    if (!command) {
        return true;
    }
    try {
        command();
        return true;
    } catch (const std::exception& failure) {
        if (errorNumber) {
            ReportError(*errorNumber);
        } else {
            ShowUnhandledFailure(failure);
        }
    }
    return false;
}

void ShowUnhandledFailure(const std::exception& failure)
{
    ShowGeneralFailure(QString::fromStdString(ShownText(failure)));
}

}  // namespace mavora
