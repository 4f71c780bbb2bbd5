#pragma once
// TMavoraForm, the main window: the grid of discs over Query1 with its status
// fields, the file list of the selected disc, and the two menus from which
// every command starts. It opens the catalogue when it first becomes active,
// keeps the menus' enabling current, remembers its placement in mavora.ini
// (section Main) and lays out its controls when resized.
//
// Commands that show a modal window of the program call FormActivate when
// it closes, as the window becoming active again renews the enabling.
#include <QMainWindow>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

#include "app/CommandBoundary.h"
#include "catalogue/Catalogue.h"
#include "catalogue/ResultSet.h"
#include "maintenance/TableComponent.h"

class QAction;
class QCheckBox;
class QLabel;
class QMenu;
class QPushButton;
class QTableView;
class QTimer;
class QTreeWidget;

namespace mavora {

class CatalogueGridModel;
class FieldBinding;
struct MainLayout;
class MountWatcher;

class TMavoraForm : public QMainWindow {
    Q_OBJECT
public:
    // query is Query1 of the data module; it outlives the window. serviceMode
    // makes the hidden service menu visible.
    TMavoraForm(ResultSet& query, bool serviceMode, QWidget* parent = nullptr);
    ~TMavoraForm() override;
    TMavoraForm(const TMavoraForm&) = delete;
    TMavoraForm& operator=(const TMavoraForm&) = delete;

    // Opens the catalogue when it is closed (schema level, lent list, grid)
    // and renews the enabling. A failure reports error 6 and skips the rest.
    void FormActivate();
    // Hides and titles the grid columns by position and binds the status
    // controls. Throws Failure for a table the grid cannot show.
    void SetupGrid();
    void FormResize();
    // The enabling of the items of "&Databáza" and "&Prvok".
    void Databza1Click();
    void Prvok1Click();
    // Position, count, name and the lent mark of the selected record.
    void DBGrid1ColEnter();
    void Refresh1Click();
    void Skona1Click();
    void BitBtn1Click();
    void Nov1Click();
    // "&SQL príkaz...": the stored commands of the SQL dialog.
    void SQLprkaz1Click();
    void Oprograme1Click();
    void Poian1Click();
    void Vpispoianch1Click();
    void Hadapecilne1Click();
    void Hada1Click();
    void Export1Click();
    void tatistika1Click();
    void Timer1Timer();
    // The mount table changed: the area chooser of the new-disc dialog reads
    // its volumes again.
    void DeviceChanged();

    ResultSet& Query1() { return m_query; }
    SchemaFlags& Schema() { return m_schema; }
    const SchemaFlags& Schema() const { return m_schema; }
    bool FirstShowDone() const { return m_firstShowDone; }
    // The one-time steps of the first showing, with the start-up notice. Run
    // by the first show event; public so that a test can wait for it.
    void FormShow();

    // The table commands (main_f_table.cpp): edit and delete of the selected
    // disc, renumbering, the four upgrades of the service menu.
    void Uprav1Click();
    void Vyma1Click();
    void Reindexcia1Click();
    void UPDATEDBInsertdateofinsrecord1Click();
    void UPDATEDB2Click();
    void UPDATEDBFlagsmovies1Click();
    void UPDATEDBalterFlagmoviesinsertINEF1Click();
    // Table1: the table file opened exclusively for pack and upgrades.
    TableComponent& Table1() { return m_table1; }

    // Seams to the windows of other subsystems, set by the program entry.
    // Rebuilds the lent-media list and tells whether any disc is lent.
    std::function<bool()> m_rebuildLentList;
    // The once-only start-up display of the lent-media list.
    std::function<void()> m_startupLentDisplay;
    // Whether the lent-media list window is visible.
    std::function<bool()> m_lentListVisible;
    // Shows the new-disc dialog modally.
    std::function<void()> m_showNewDisc;
    // Makes the new-disc dialog's area chooser read its volumes again.
    std::function<void()> m_refreshNewDiscAreas;
    // Shows the about box modally.
    std::function<void()> m_showAbout;
    // Runs the edit command of the edit dialog on the selected disc.
    std::function<void()> m_editSelectedDisc;
    // Lends or returns the selected disc through the lending dialog.
    std::function<void()> m_lendOrReturn;
    // Shows the lent-media list modally.
    std::function<void()> m_showLentList;
    // The movie search with its CSV.
    std::function<void()> m_movieSearch;
    // The search: dialog, walk and results window.
    std::function<void()> m_search;
    // Shows the SQL dialog and runs the chosen command in Query1.
    std::function<void()> m_runSqlCommand;
    // The export: its save dialog, then the text file.
    std::function<void()> m_exportToText;
    // Shows the statistics window modally.
    std::function<void()> m_showStatistics;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // handler as a slot that runs inside the failure boundary of the
    // window's commands (app/CommandBoundary.h).
    auto Guarded(void (TMavoraForm::*handler)())
    {
        return [this, handler] { RunCommand([this, handler] { (this->*handler)(); }); };
    }
    void CreateControls();
    void CreateMenus();
    void ConnectTableCommands();
    void AddMenuShortcut(QAction* action, const QKeySequence& key, void (TMavoraForm::*enabling)());
    void ApplyPlacement();
    void SizeListColumns(const MainLayout& layout);
    void PlaceNameCaption();
    void KeepOnScreen();
    QString ListView1ToolTip(const QPoint& at) const;
    // The grid of a command's read-only values: every column, by its name.
    void SetupValuesGrid();
    void FormDestroy();
    void SelectGridRow(int row);
    void GridCurrentRowChanged(int row);
    void AskDeleteRecord();
    int RecordCountOrZero() const;
    QString CurrentText(const char* column) const;

    ResultSet& m_query;
    SchemaFlags m_schema;
    TableComponent m_table1;
    bool m_firstShowDone = false;
    bool m_showPending = false;
    bool m_syncingGrid = false;

    CatalogueGridModel* m_gridModel = nullptr;
    std::unique_ptr<FieldBinding> m_checkBoxBinding;
    std::unique_ptr<FieldBinding> m_filesBinding;
    std::unique_ptr<FieldBinding> m_dateBinding;
    MountWatcher* m_mountWatcher = nullptr;

    QLabel* m_label1 = nullptr;
    QLabel* m_label2 = nullptr;
    QLabel* m_label7 = nullptr;
    QLabel* m_label8 = nullptr;
    QLabel* m_label10 = nullptr;
    QTableView* m_grid = nullptr;
    QWidget* m_gridViewport = nullptr;
    QTreeWidget* m_listView = nullptr;
    QLabel* m_label3 = nullptr;
    QLabel* m_dbText1 = nullptr;
    QLabel* m_label9 = nullptr;
    QLabel* m_dbText2 = nullptr;
    QCheckBox* m_dbCheckBox1 = nullptr;
    QPushButton* m_bitBtn1 = nullptr;
    QTimer* m_timer1 = nullptr;

    QMenu* m_databaza = nullptr;
    QMenu* m_prvok = nullptr;
    QMenu* m_servis = nullptr;
    QAction* m_refresh1 = nullptr;
    QAction* m_sqlPrikaz1 = nullptr;
    QAction* m_reindexacia1 = nullptr;
    QAction* m_export1 = nullptr;
    QAction* m_statistika1 = nullptr;
    QAction* m_oPrograme1 = nullptr;
    QAction* m_koniec1 = nullptr;
    QAction* m_novy1 = nullptr;
    QAction* m_uprav1 = nullptr;
    QAction* m_vymaz1 = nullptr;
    QAction* m_hladaj1 = nullptr;
    QAction* m_hladajSpecialne1 = nullptr;
    QAction* m_skocNa1 = nullptr;
    QAction* m_pozicany1 = nullptr;
    QAction* m_vypisPozicanych1 = nullptr;
};

}  // namespace mavora
