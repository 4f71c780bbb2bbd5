#pragma once
// The program entry: screen test, start-up backups, the windows, the event
// loop.
#include <QSize>
#include <QStringList>
#include <string>
#include <vector>

class QWidget;

namespace mavora {

class Progress;
class ResultSet;
class TMavoraForm;
class TMovFlagF;
class TPozicF;
class TPozicListF;

// Below 800 x 600 pixels the windows do not fit: shows "Chyba" without an
// owner and returns false.
bool CheckScreenSize(const QSize& screen);

// The command-line parameters after the program name, as CP1250 text.
std::vector<std::string> ProgramParameters(const QStringList& arguments);

// Hooks the lent-media list, the lending dialog and the movie search into
// the main window's start-up and menus. progress may be null (no display).
void ConnectLendingWindows(TMavoraForm& form, ResultSet& query, TPozicListF& pozicListF, TPozicF& pozicF,
                           TMovFlagF& movFlagF, Progress* progress);

// Runs the whole program; the result is the process's exit code.
int RunProgram(int argc, char** argv);

}  // namespace mavora
