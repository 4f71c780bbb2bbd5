#pragma once
// TMavoraForm, the main window: the grid of discs over Query1 with its status
// fields, the file list of the selected disc, and the two menus from which
// every command starts. It opens the catalogue when it first becomes active,
// keeps the menus' enabling current, remembers its placement in mavora.ini
// (section Main) and lays out its controls when resized.
//
// The items of the menus come from the command registry (commands/): each
// subsystem registers its own, and reaches the window only through
// MainWindowHost, which the window implements. Commands that show a modal
// window of the program call FormActivate when it closes, as the window
// becoming active again renews the enabling.
#include <QMainWindow>
#include <QStringList>
#include <map>
#include <memory>
#include <string>

#include "catalogue/Catalogue.h"
#include "catalogue/ResultSet.h"
#include "commands/CommandBoundary.h"
#include "commands/CommandRegistry.h"
#include "commands/MainWindowHost.h"
#include "commands/MainWindowParts.h"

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

class TMavoraForm : public QMainWindow, public MainWindowHost {
    Q_OBJECT
public:
    // query is Query1 of the data module; it outlives the window. serviceMode
    // makes the hidden service menu visible. The menus hold the program's
    // commands (MainCommands) or, for a test, the given ones, together with
    // the window's own.
    TMavoraForm(ResultSet& query, bool serviceMode, QWidget* parent = nullptr);
    TMavoraForm(ResultSet& query, bool serviceMode, CommandRegistry commands, QWidget* parent = nullptr);
    ~TMavoraForm() override;
    TMavoraForm(const TMavoraForm&) = delete;
    TMavoraForm& operator=(const TMavoraForm&) = delete;

    // Makes the windows the commands use, for the running program. A window
    // made without them runs the commands without their dialogs, unless a
    // test puts its own into Parts().
    void CreateWindows();

    // Opens the catalogue when it is closed (schema level, lent list, grid)
    // and renews the enabling. A failure reports error 6 and skips the rest.
    void FormActivate() override;
    // Hides and titles the grid columns by position and binds the status
    // controls. Throws Failure for a table the grid cannot show.
    void SetupGrid() override;
    void FormResize() override;
    // The enabling of the items of "&Databáza" and "&Prvok".
    void Databza1Click() override;
    void Prvok1Click() override;
    // Position, count, name and the lent mark of the selected record.
    void DBGrid1ColEnter() override;
    void ShowFileListRow(int row) override;
    void Refresh1Click();
    void Skona1Click();
    void BitBtn1Click();
    void Oprograme1Click();
    void Timer1Timer();
    // The mount table changed: the hooks of the subsystems run (the area
    // chooser of the new-disc dialog reads its volumes again).
    void DeviceChanged();

    QWidget* Window() override { return this; }
    ResultSet& Query1() override { return m_query; }
    SchemaFlags& Schema() override { return m_schema; }
    const SchemaFlags& Schema() const { return m_schema; }
    MainWindowParts& Parts() override { return m_parts; }
    const CommandRegistry& Commands() const { return m_commands; }
    // Runs the handler of the command registered as name, as its menu item
    // does but outside the failure boundary. Throws std::out_of_range for a
    // name no command has.
    void RunMenuCommand(const std::string& name);
    bool FirstShowDone() const { return m_firstShowDone; }
    // The one-time steps of the first showing, with the start-up notice. Run
    // by the first show event; public so that a test can wait for it.
    void FormShow();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // handler as a slot that runs inside the failure boundary of the
    // window's commands (commands/CommandBoundary.h).
    auto Guarded(void (TMavoraForm::*handler)())
    {
        return [this, handler] { RunCommand([this, handler] { (this->*handler)(); }); };
    }
    void CreateControls();
    void RegisterOwnCommands();
    void CreateMenus();
    QMenu* CreateMenu(MainMenu menu, const QString& title, const char* name);
    void AddMenuShortcut(QAction* action, const MainCommand& command, void (TMavoraForm::*enabling)());
    // Sets the enabling of the items of menu by their rules.
    void ApplyEnabling(MainMenu menu);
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
    CommandRegistry m_commands;
    MainWindowParts m_parts;
    // The items of the menus by name.
    std::map<std::string, QAction*> m_items;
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
};

}  // namespace mavora
