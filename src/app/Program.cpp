#include "app/Program.h"

#include <QScreen>

#include "app/Autopilot.h"
#include "app/MavoraApplication.h"
#include "app/main_f.h"
#include "catalogue/Catalogue.h"
#include "catalogue/DataModule2.h"
#include "intake/novy_f.h"
#include "intake/uprav_f.h"
#include "lending/MovFlag.h"
#include "lending/pozic_f.h"
#include "lending/poziclist_f.h"
#include "maintenance/ExportToText.h"
#include "maintenance/sql_f.h"
#include "maintenance/statistics_f.h"
#include "search/MovieSearchWindow.h"
#include "search/SearchCommand.h"
#include "search/hladaj_f.h"
#include "search/prog_f.h"
#include "search/vysledkyhladania_f.h"
#include "shared/IniFile.h"
#include "shared/Libr.h"
#include "shared/ProgramInfo.h"
#include "shared/Prompts.h"
#include "shared/QtText.h"
#include "shared/ServiceMode.h"
#include "shared/SettingsNotSaved.h"
#include "shared/WordedFailure.h"
#include "shared/about_f.h"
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

void ConnectLendingWindows(TMavoraForm& form, ResultSet& query, TPozicListF& pozicListF, TPozicF& pozicF,
                           TMovFlagF& movFlagF, Progress* progress)
{
    SchemaFlags& schema = form.Schema();
    pozicListF.SetCatalogue(&query, &schema);
    pozicListF.SetProgress(progress);
    form.m_rebuildLentList = [&pozicListF] { return pozicListF.RebuildLentList(); };
    form.m_startupLentDisplay = [&pozicListF] { pozicListF.StartupStep(); };
    form.m_lentListVisible = [&pozicListF] { return pozicListF.isVisible(); };
    form.m_showLentList = [&pozicListF] { pozicListF.Vpispoianch1Click(); };
    pozicF.SetCatalogue(&query, &schema);
    pozicF.SetLentListRebuild([&pozicListF] { return pozicListF.RebuildLentList(); });
    form.m_lendOrReturn = [&pozicF] { pozicF.Poian1Click(); };
    form.m_movieSearch = [&form, &query, &movFlagF, progress] {
        Hadapecilne1Click({&movFlagF, &query, &form.Schema(), progress, &form, {}});
    };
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
    // The progress window of every walk over Query1, handed to the windows
    // that walk; each walk makes its own window.
    ProgressWindow progress(dataModule2.Query1, &mavoraForm);
    TPozicListF pozicListF(&mavoraForm);
    // The other windows, created once and hidden between uses, in the order
    // of the original program; they are destroyed before the main window.
    TNovyF novyF(&mavoraForm);
    novyF.SetCatalogue(&dataModule2.Query1, &mavoraForm.Schema());
    mavoraForm.m_showNewDisc = [&novyF] { novyF.exec(); };
    mavoraForm.m_refreshNewDiscAreas = [&novyF] { novyF.RefreshAreas(); };
    TAboutBox aboutBox(&mavoraForm);
    mavoraForm.m_showAbout = [&aboutBox] { aboutBox.exec(); };
    TUpravF upravF(&mavoraForm);
    upravF.SetCatalogue(&dataModule2.Query1, &mavoraForm.Schema());
    mavoraForm.m_editSelectedDisc = [&upravF] { upravF.EditSelectedDisc(); };
    THladajF hladajF(&mavoraForm);
    hladajF.SetSchema(&mavoraForm.Schema());
    TVysledkyHladaniaF vysledkyHladaniaF(&mavoraForm);
    mavoraForm.m_search = [&] { Hada1Click(hladajF, vysledkyHladaniaF, dataModule2.Query1, progress); };
    TSQLF sqlF(&mavoraForm);
    mavoraForm.m_runSqlCommand = [&sqlF, &dataModule2, &mavoraForm, &progress] {
        RunSqlCommandDialog(sqlF, dataModule2.Query1, progress, [&mavoraForm] {
            mavoraForm.SetupGrid();
            mavoraForm.FormResize();
        });
    };
    mavoraForm.m_exportToText = [&mavoraForm, &dataModule2, &progress] {
        ExportWithSaveDialog(&mavoraForm, dataModule2.Query1, progress);
    };
    TStatisticsF statisticsF(dataModule2.Query1, progress, &mavoraForm);
    mavoraForm.m_showStatistics = [&statisticsF] { statisticsF.exec(); };
    TBoardForm boardForm(&mavoraForm);
    TPozicF pozicF(&mavoraForm);
    TMovFlagF movFlagF(&mavoraForm);
    movFlagF.SetCatalogue(&dataModule2.Query1, &mavoraForm.Schema());
    novyF.SetMovieFlagsDialog(&movFlagF);
    upravF.SetMovieFlagsDialog(&movFlagF);
    ConnectLendingWindows(mavoraForm, dataModule2.Query1, pozicListF, pozicF, movFlagF, &progress);

    Autopilot autopilot(mavoraForm);
    mavoraForm.show();
    const int result = QApplication::exec();
    settingsAtEnd.Begin();
    SetApplicationMainWindow(nullptr);
    return result;
}

}  // namespace mavora
