#pragma once
// The program entry: screen test, start-up backups, the windows, the event
// loop.
#include <QSize>
#include <QStringList>
#include <string>
#include <vector>

class QWidget;

namespace mavora {

// Below 800 x 600 pixels the windows do not fit: shows "Chyba" without an
// owner and returns false.
bool CheckScreenSize(const QSize& screen);

// The command-line parameters after the program name, as CP1250 text.
std::vector<std::string> ProgramParameters(const QStringList& arguments);

// Runs the whole program; the result is the process's exit code.
int RunProgram(int argc, char** argv);

}  // namespace mavora
