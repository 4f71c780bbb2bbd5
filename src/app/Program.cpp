#include "app/Program.h"

#include <QScreen>

#include "app/Autopilot.h"
#include "app/MavoraApplication.h"
#include "app/main_f.h"
#include "catalogue/Catalogue.h"
#include "catalogue/DataModule2.h"
#include "shared/IniFile.h"
#include "shared/Libr.h"
#include "shared/ProgramInfo.h"
#include "shared/Prompts.h"
#include "shared/QtText.h"
#include "shared/ServiceMode.h"
#include "shared/SettingsNotSaved.h"
#include "shared/WordedFailure.h"
#include "shared/board_f.h"

namespace mavora {

bool CheckScreenSize(const QSize& screen)
{
    if (screen.width() >= 800 && screen.height() >= 600) {
        return true;
    }
    Prompts::Current().Message(nullptr, QStringLiteral("Chyba"),
                               QStringLiteral("Program vyžaduje pre svoju prácu rozlíšenie obrazovky\r"
                                              "minimálne 800 x 600 bodov.\r"
                                              "Zmeňte prosím rozlíšenie v systéme Windows na požadovanú hodnotu."),
                               Prompts::Icon::Warning);
    return false;
}

std::vector<std::string> ProgramParameters(const QStringList& arguments)
{
    std::vector<std::string> parameters;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        parameters.push_back(FromQString(arguments[i]));
    }
    return parameters;
}

int RunProgram(int argc, char** argv)
{
    MavoraApplication application(argc, argv);
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr || !CheckScreenSize(screen->size())) {
        return 1;
    }

    // An installed program keeps the catalogue in the user's data folder and
    // makes an empty one there on the first start. When that fails the main
    // window reports the missing catalogue as for a portable folder.
    try {
        PrepareProgramPlace(CurrentProgramPlace());
    } catch (const std::exception& failure) {
        ShowGeneralFailure(QString::fromStdString(ShownText(failure)));
    }

    // The copies lie beside the catalogue in the program's folder, whatever
    // the working directory is.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    MakeStartupBackups(ProgramFolder());
    QApplication::restoreOverrideCursor();

    QApplication::setApplicationName(QStringLiteral("Mavora"));
    // Made before the windows, so that it outlives them: the settings they
    // cannot write as they are destroyed are reported in one box after them.
    SettingsAtProgramEnd settingsAtEnd;
    // The desktop entry's name, which desktops match the window with.
    QGuiApplication::setDesktopFileName(QStringLiteral("sk.mavora.Mavora"));

    // The data module is made before the main window only because the
    // window's grid watches Query1 from its creation on.
    TDataModule2 dataModule2;
    const bool serviceMode = ServiceModeRequested(ProgramParameters(QApplication::arguments()), ProgramSettings());
    TMavoraForm mavoraForm(dataModule2.Query1, serviceMode);
    SetApplicationMainWindow(&mavoraForm);
    // The windows of the commands, created once and hidden between uses;
    // they are destroyed before the main window.
    mavoraForm.CreateWindows();
    TBoardForm boardForm(&mavoraForm);

    Autopilot autopilot(mavoraForm);
    mavoraForm.show();
    const int result = QApplication::exec();
    settingsAtEnd.Begin();
    SetApplicationMainWindow(nullptr);
    return result;
}

}  // namespace mavora
