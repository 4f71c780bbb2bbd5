/*
 * Sets up the application with two translators and a guarded event dispatch. Qt asks the most
 * recently installed translator first, so the button table is consulted before Qt's Slovak file. A
 * null result from translate lets the lookup fall through. notify catches any std::exception
 * thrown by an event handler, shows it and returns false, and the event loop continues.
 */
#include "app/MavoraApplication.h"

#include <QLibraryInfo>
#include <cstring>
#include <exception>

#include "commands/CommandBoundary.h"
#include "shared/Libr.h"

namespace mavora {

MavoraApplication::MavoraApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    // Without the translation installed the dialogs keep Qt's English; the
    // program works the same.
    if (m_qtTexts.load(QStringLiteral("qtbase_sk"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        installTranslator(&m_qtTexts);
    }
    // Asked first: Qt's Slovak translation lacks the button texts of Qt 6.
    installTranslator(&m_buttonTexts);
}

QString MavoraApplication::StandardButtonTexts::translate(const char* context, const char* sourceText,
                                                          const char* /*disambiguation*/, int /*n*/) const
{
    struct Text {
        const char* english;
        const char* slovak;
    };
    static constexpr Text kButtons[] = {
        {"OK", "OK"},
        {"&OK", "&OK"},
        {"Save", "Uložiť"},
        {"Save All", "Uložiť všetko"},
        {"Open", "Otvoriť"},
        {"&Yes", "&Áno"},
        {"Yes to &All", "Áno &všetkým"},
        {"&No", "&Nie"},
        {"N&o to All", "N&ie všetkým"},
        {"Abort", "Prerušiť"},
        {"Retry", "Opakovať"},
        {"Ignore", "Ignorovať"},
        {"Close", "Zavrieť"},
        {"Cancel", "Zrušiť"},
        {"&Cancel", "&Zrušiť"},
        {"Discard", "Zahodiť"},
        {"Help", "Pomocník"},
        {"Apply", "Použiť"},
        {"Reset", "Obnoviť"},
        {"Restore Defaults", "Obnoviť predvolené"},
    };
    // Only the QPlatformTheme context, which supplies the standard button labels, is answered. Any
    // other context or unknown text returns a null string so the next translator is asked.
    if (context == nullptr || sourceText == nullptr || std::strcmp(context, "QPlatformTheme") != 0) {
        return {};
    }
    // The match is exact and includes the & mnemonic, so "OK" and "&OK" are separate entries.
    for (const Text& text : kButtons) {
        if (std::strcmp(text.english, sourceText) == 0) {
            return QString::fromUtf8(text.slovak);
        }
    }
    return {};
}

bool MavoraApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& failure) {
        ShowUnhandledFailure(failure);
    }
    // Reached only after a caught failure; the event counts as not handled.
    return false;
}

void MavoraApplication::ShowFailure(const char* text)
{
    ShowGeneralFailure(QString::fromUtf8(text));
}

}  // namespace mavora
