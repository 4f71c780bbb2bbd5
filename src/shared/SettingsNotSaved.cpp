/*
 * Routes each failure to write settings either to an immediate error box or, after Begin, into a
 * shared list; the SettingsAtProgramEnd destructor then shows that list in one warning. Both
 * globals are shared by every call in the process.
 */
#include "shared/SettingsNotSaved.h"

#include <QStringList>
#include <utility>

#include "shared/IniFile.h"
#include "shared/Libr.h"
#include "shared/Prompts.h"
#include "shared/WordedFailure.h"

namespace mavora {
namespace {

bool g_gathering = false;
QStringList g_notSaved;

}  // namespace

void ReportSettingsNotSaved(uint32_t errorNumber, const std::exception& failure, const QString& what) {
    if (g_gathering) {
        // Each description is listed once, however many windows report it.
        if (!g_notSaved.contains(what)) g_notSaved.push_back(what);
        return;
    }
    if (errorNumber != 0)
        ReportError(errorNumber);
    else
        ShowGeneralFailure(QString::fromStdString(ShownText(failure)));
}

void SettingsAtProgramEnd::Begin() {
    g_gathering = true;
    g_notSaved.clear();
}

SettingsAtProgramEnd::~SettingsAtProgramEnd() {
    if (!g_gathering) return;
    g_gathering = false;
    // Takes the list and leaves it empty before the box is shown.
    const QStringList notSaved = std::exchange(g_notSaved, {});
    if (notSaved.isEmpty()) return;
    try {
        const QString file = QString::fromStdString(ProgramSettings().Path().string());
        Prompts::Current().Message(nullptr, QStringLiteral("Mavora"),
                                   QStringLiteral("Do súboru nastavení %1 sa nedá zapisovať.\r"
                                                  "Neuložili sa tieto nastavenia:\r- %2")
                                       .arg(file, notSaved.join(QStringLiteral("\r- "))),
                                   Prompts::Icon::Warning);
    } catch (...) {
        // Nothing may leave a destructor at the program's end.
    }
}

}  // namespace mavora
