#pragma once
// What the commands of the main window may use of it. The main window
// implements this; the commands, registered by their own subsystems, see
// nothing else of it, so no subsystem needs the window's header.
#include "catalogue/Catalogue.h"
#include "catalogue/ResultSet.h"

class QWidget;

namespace mavora {

class MainWindowParts;

class MainWindowHost {
public:
    virtual ~MainWindowHost() = default;

    // The main window as a widget: the owner of the dialogs and prompts of a
    // command.
    virtual QWidget* Window() = 0;
    // Query1, the result set the grid shows.
    virtual ResultSet& Query1() = 0;
    // The optional columns of the open catalogue.
    virtual SchemaFlags& Schema() = 0;
    // The windows and objects the subsystems keep with the main window.
    virtual MainWindowParts& Parts() = 0;

    // Opens the catalogue when it is closed and renews the enabling; a
    // failure reports error 6. Run when a modal window of a command closes.
    virtual void FormActivate() = 0;
    // Sets the grid up for the rows Query1 holds; throws Failure for a table
    // the grid cannot show.
    virtual void SetupGrid() = 0;
    // Lays the controls out for the window's size.
    virtual void FormResize() = 0;
    // The enabling of the items of "&Databáza" and of "&Prvok".
    virtual void Databza1Click() = 0;
    virtual void Prvok1Click() = 0;
    // Position, name and lent mark of the selected record.
    virtual void DBGrid1ColEnter() = 0;
    // Fills the file list with the selected record's files, as "Zobraz
    // súbory" does, and selects row `row` of it (the list leaves out empty
    // lines), scrolled to the middle; the main window comes forward with the
    // list focused.
    virtual void ShowFileListRow(int row) = 0;

protected:
    MainWindowHost() = default;
    MainWindowHost(const MainWindowHost&) = default;
    MainWindowHost& operator=(const MainWindowHost&) = default;
};

}  // namespace mavora
