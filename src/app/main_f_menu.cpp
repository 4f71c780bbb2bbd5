// The menus of TMavoraForm, built from the command registry: items,
// shortcuts and their enabling, and the window's own commands.
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QShortcut>
#include <stdexcept>

#include "app/main_f.h"
#include "commands/CommandBoundary.h"
#include "shared/about_f.h"

namespace mavora {

// The window's own items: they work on the grid and the window itself.
void TMavoraForm::RegisterOwnCommands()
{
    const auto own = [](void (TMavoraForm::*handler)()) {
        return [handler](MainWindowHost& host) { (static_cast<TMavoraForm&>(host).*handler)(); };
    };
    m_commands.Add({"Refresh1", MainMenu::Database, 10, QStringLiteral("Re&fresh"), QKeySequence(Qt::CTRL | Qt::Key_R),
                    false, {}, own(&TMavoraForm::Refresh1Click)});
    m_commands.AddSeparator(MainMenu::Database, 60, "N1");
    m_commands.Add({"Oprograme1", MainMenu::Database, 70, QStringLiteral("&O programe"),
                    QKeySequence(Qt::CTRL | Qt::Key_O), false, {}, own(&TMavoraForm::Oprograme1Click)});
    m_commands.Add({"Koniec1", MainMenu::Database, 80, QStringLiteral("&Koniec"), {}, false, {},
                    [](MainWindowHost& host) { host.Window()->close(); }});
    m_commands.Add({"Skona1", MainMenu::Item, 60, QStringLiteral("&Skoč na..."), QKeySequence(Qt::CTRL | Qt::Key_J),
                    false, {}, own(&TMavoraForm::Skona1Click)});
    m_commands.AddSeparator(MainMenu::Item, 65, "N2");
    m_commands.AddWindows([](MainWindowHost& host) {
        host.Parts().Own(std::make_unique<TAboutBox>(host.Window()));
    });
}

QMenu* TMavoraForm::CreateMenu(MainMenu menu, const QString& title, const char* name)
{
    QMenu* created = menuBar()->addMenu(title);
    created->setObjectName(QString::fromLatin1(name));
    created->menuAction()->setObjectName(QString::fromLatin1(name) + QStringLiteral("Action"));
    void (TMavoraForm::*enabling)() = menu == MainMenu::Database ? &TMavoraForm::Databza1Click
                                      : menu == MainMenu::Item   ? &TMavoraForm::Prvok1Click
                                                                 : nullptr;
    for (const MainCommand* command : m_commands.Menu(menu)) {
        if (command->IsSeparator()) {
            created->addSeparator()->setObjectName(QString::fromStdString(command->name));
            continue;
        }
        QAction* action = created->addAction(command->caption);
        action->setObjectName(QString::fromStdString(command->name));
        m_items[command->name] = action;
        connect(action, &QAction::triggered, this, [this, handler = command->handler] {
            RunCommand([this, &handler] { handler(*this); });
        });
        if (!command->key.isEmpty() && enabling != nullptr) {
            AddMenuShortcut(action, *command, enabling);
        }
    }
    if (enabling != nullptr) {
        connect(created, &QMenu::aboutToShow, this, Guarded(enabling));
    }
    return created;
}

void TMavoraForm::CreateMenus()
{
    menuBar()->setObjectName(QStringLiteral("MainMenu1"));
    m_databaza = CreateMenu(MainMenu::Database, QStringLiteral("&Databáza"), "Databza1");
    m_prvok = CreateMenu(MainMenu::Item, QStringLiteral("&Prvok"), "Prvok1");
    m_servis = CreateMenu(MainMenu::Service, QStringLiteral("---SERVIS---"), "SERVIS1");
}

// Each key has one owner, a shortcut of the window: it runs the enabling of
// the item's menu and then the item, if that left it enabled (a disabled
// QAction would not even see its key). The item only shows the key, as the
// text after a tab, which is where a menu draws an item's shortcut. An item
// must not hold the key itself: Qt judges the key of a menu item by the menu
// bar that holds its menu, so even a key limited to the item's own widget is
// live whenever the menu bar has the keyboard focus (after Alt, or after Esc
// out of an open menu), and with two owners of one key Qt runs neither. A key
// that belongs to the menu's title (Ctrl+Y, shown by "&Reindexácia...") only
// renews the enabling.
void TMavoraForm::AddMenuShortcut(QAction* action, const MainCommand& command, void (TMavoraForm::*enabling)())
{
    action->setText(action->text() + QLatin1Char('\t') + command.key.toString(QKeySequence::NativeText));
    auto* shortcut = new QShortcut(command.key, this);
    shortcut->setObjectName(action->objectName() + QStringLiteral("Key"));
    shortcut->setContext(Qt::WindowShortcut);
    const bool titleTakesKey = command.keyOnlyRenewsEnabling;
    connect(shortcut, &QShortcut::activated, this, [this, action, enabling, titleTakesKey] {
        RunCommand([this, action, enabling, titleTakesKey] {
            (this->*enabling)();
            if (!titleTakesKey && action->isEnabled()) {
                action->trigger();
            }
        });
    });
}

void TMavoraForm::ApplyEnabling(MainMenu menu)
{
    for (const MainCommand* command : m_commands.Menu(menu)) {
        if (command->enabled) {
            m_items.at(command->name)->setEnabled(command->enabled(*this));
        }
    }
}

void TMavoraForm::Databza1Click()
{
    ApplyEnabling(MainMenu::Database);
    const int count = RecordCountOrZero();
    m_bitBtn1->setEnabled(count > 0);
    // The rows of a command show a file list only when the command gave the
    // name and the list.
    if (m_query.IsOpen() && m_query.IsReadOnly() && !(m_query.HasColumn(kNAZOV_CD) && m_query.HasColumn(kSUBORY))) {
        m_bitBtn1->setEnabled(false);
    }
}

void TMavoraForm::Prvok1Click()
{
    ApplyEnabling(MainMenu::Item);
}

void TMavoraForm::RunMenuCommand(const std::string& name)
{
    const MainCommand* command = m_commands.Find(name);
    if (command == nullptr || !command->handler) {
        throw std::out_of_range("no main window command \"" + name + "\"");
    }
    command->handler(*this);
}

}  // namespace mavora
