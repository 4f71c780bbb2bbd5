// The table commands of TMavoraForm: each handler calls the one function of
// its subsystem and lets the window become active again.
#include <QAction>

#include "app/main_f.h"
#include "intake/uprav_f.h"
#include "maintenance/TableCommands.h"

namespace mavora {

// Each menu item is looked up by its object name and gets its handler wrapped in the window's
// failure boundary, so a failing table command is reported rather than escaping the slot.
void TMavoraForm::ConnectTableCommands()
{
    const auto connectItem = [this](const char* name, void (TMavoraForm::*handler)()) {
        // findChild searches the window's children, so an item that no menu holds is skipped
        // without error.
        if (QAction* action = findChild<QAction*>(QString::fromLatin1(name))) {
            connect(action, &QAction::triggered, this, Guarded(handler));
        }
    };
    connectItem("Uprav1", &TMavoraForm::Uprav1Click);
    connectItem("Vyma1", &TMavoraForm::Vyma1Click);
    connectItem("Reindexcia1", &TMavoraForm::Reindexcia1Click);
    connectItem("UPDATEDBInsertdateofinsrecord1", &TMavoraForm::UPDATEDBInsertdateofinsrecord1Click);
    connectItem("UPDATEDB2", &TMavoraForm::UPDATEDB2Click);
    connectItem("UPDATEDBFlagsmovies1", &TMavoraForm::UPDATEDBFlagsmovies1Click);
    connectItem("UPDATEDBalterFlagmoviesinsertINEF1", &TMavoraForm::UPDATEDBalterFlagmoviesinsertINEF1Click);
}

void TMavoraForm::Uprav1Click()
{
    // When no edit function is set, the click runs nothing but the renewed enabling below.
    if (m_editSelectedDisc) {
        m_editSelectedDisc();
    }
    // The window becoming active again renews the enabling after the modal window closes.
    FormActivate();
}

void TMavoraForm::Vyma1Click()
{
    DeleteSelectedDisc(*this);
    FormActivate();
}

void TMavoraForm::Reindexcia1Click()
{
    RenumberCatalogue(*this);
}

void TMavoraForm::UPDATEDBInsertdateofinsrecord1Click()
{
    // The number picks the upgrade step; the four UPDATEDB items pass 1 to 4.
    UpgradeCatalogueCommand(*this, 1);
    FormActivate();
}

void TMavoraForm::UPDATEDB2Click()
{
    UpgradeCatalogueCommand(*this, 2);
    FormActivate();
}

void TMavoraForm::UPDATEDBFlagsmovies1Click()
{
    UpgradeCatalogueCommand(*this, 3);
    FormActivate();
}

void TMavoraForm::UPDATEDBalterFlagmoviesinsertINEF1Click()
{
    UpgradeCatalogueCommand(*this, 4);
    FormActivate();
}

}  // namespace mavora
