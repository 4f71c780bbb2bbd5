#pragma once
// TPozicListF (PozicListF): the red, blinking tool window that lists the
// lent discs (LentList, lending/LentList.h). It shows itself once at start
// when a disc is lent and the option "Zobraziť pri ďalšom štarte" (ZP in
// section Main of mavora.ini) is on, and modally through "Výpis
// požičaných..." of the main window.
//
// One object lives from program start to end and owns the lent list. The
// creator hands it the catalogue (Query1 and the schema flags, whose
// HasLending it reads and HasLentMedia the caller sets from
// RebuildLentList) and the progress display the rebuild runs under. ZP is
// read when the window is made and written whenever it is hidden, closed or
// destroyed; failures report error 24.
#include <QDialog>

#include "catalogue/Catalogue.h"
#include "catalogue/ResultSet.h"
#include "lending/LentList.h"
#include "shared/Progress.h"

class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;
class QTimer;
class QTreeWidget;

namespace mavora {

class TPozicListF : public QDialog {
    Q_OBJECT
public:
    explicit TPozicListF(QWidget* parent = nullptr);  // FormCreate
    ~TPozicListF() override;                          // FormDestroy

    void SetCatalogue(const ResultSet* query, const SchemaFlags* flags);
    // Not owned; without one the rebuild shows no progress.
    void SetProgress(Progress* progress);

    QFrame* Panel1;
    QFrame* Bevel1;
    QLabel* Label1;
    QPushButton* BitBtn1;
    QCheckBox* CheckBox1;
    QTreeWidget* ListView1;
    QTimer* Timer1;

    // Rebuilds the list from the open catalogue; true when a disc is lent.
    // Engine failures go on to the caller.
    bool RebuildLentList();
    // Fills the rows from the list; at start-up also places the window just
    // below the main window's menu bar, shows it without blocking as an
    // ordinary window (a click on the main window brings that forward) and
    // leaves the keyboard with the main window.
    void FillLentWindow(bool atStartup);
    // The once-only display at start: when a disc is lent and ZP is on.
    void StartupStep();
    // "Výpis požičaných...": nothing when the table cannot lend or nothing is
    // lent; otherwise the list, modally.
    void Vpispoianch1Click();

    const LentList& Lent() const { return m_lent; }

    void BitBtn1Click();
    void Timer1Timer();
    // A click on a column heading keeps the rows in catalogue order.
    void ListView1ColumnClick(int column);

protected:
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void WriteShowAtStart();
    void UseFlags(Qt::WindowFlags flags);
    void PlaceBelowMenuBar();

    const ResultSet* m_query = nullptr;
    const SchemaFlags* m_flags = nullptr;
    Progress* m_progress = nullptr;
    LentList m_lent;
};

}  // namespace mavora
