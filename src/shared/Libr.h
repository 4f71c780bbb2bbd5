#pragma once
// Small shared routines of the window layer: the numbered error report, the
// message board and the busy wait.
#include <QString>
#include <cstdint>

class QWidget;

namespace mavora {

// Shows the report of an error number in a modal warning box owned by the
// main window; a number without a text shows nothing. Returns after the box
// was closed.
void ReportError(uint32_t number);

// The toolkit's general error box: a failure that no numbered operation
// reports, shown with its own text in an error box owned by the main window.
// The application's handler shows what reaches it here; a window whose
// failure cannot travel there (one in a destructor) calls it itself.
void ShowGeneralFailure(const QString& text);

// The red message board (TBoardForm).
void ShowBoard();
void SetBoardText(const QString& text);
void HideBoard();

// Returns after at least ms milliseconds, handling window messages all the
// while (at least once, also for ms <= 0).
void Delay(int ms);

// The window that owns error boxes (the main window once it exists).
void SetApplicationMainWindow(QWidget* window);
QWidget* ApplicationMainWindow();

}  // namespace mavora
