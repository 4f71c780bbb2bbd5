#pragma once
// The commands of the main window's menus, each registered by the subsystem
// it belongs to: its handler name, its menu and place there, its caption
// and shortcut, the rule that enables it and the handler. The main window
// builds its menus and shortcuts from the registry and runs every handler
// inside its one failure boundary; the subsystems reach the window only
// through MainWindowHost.
//
// Beside the commands, a subsystem may register
// - windows: made once for the running program, in the order of
//   registration (a test's main window has none unless the test puts them
//   in its parts);
// - hooks the main window runs when it opens the catalogue, when its first
//   showing is done, and when the mount table changes.
#include <QKeySequence>
#include <QString>
#include <functional>
#include <string>
#include <vector>

namespace mavora {

class MainWindowHost;

// The menus of the main window's menu bar, in their order there.
enum class MainMenu {
    Database,  // "&Databáza"
    Item,      // "&Prvok"
    Service,   // "---SERVIS---", shown in service mode only
};

struct MainCommand {
    // The handler name, the objectName of the menu item ("Nov1"); its
    // shortcut's is the name with "Key" after it. A separator has only a name.
    std::string name;
    MainMenu menu = MainMenu::Database;
    // The item's place in its menu: items are listed by rising place.
    int place = 0;
    // The caption with its & accelerator; empty: a separator.
    QString caption;
    // Empty: none. The key is shown after a tab in the caption.
    QKeySequence key;
    // The key belongs to the menu's title, which takes it first: it only
    // renews the menu's enabling, and the item is reached by the menu.
    bool keyOnlyRenewsEnabling = false;
    // Whether the item is enabled, asked each time its menu opens and before
    // its key runs it. Empty: always enabled.
    std::function<bool(MainWindowHost&)> enabled;
    std::function<void(MainWindowHost&)> handler;

    bool IsSeparator() const { return caption.isEmpty(); }
};

class CommandRegistry {
public:
    using Hook = std::function<void(MainWindowHost&)>;

    void Add(MainCommand command);
    void AddSeparator(MainMenu menu, int place, std::string name);
    // Makes the windows of a subsystem, for the running program.
    void AddWindows(Hook make);
    // The catalogue was opened (after the schema flags were read, before the
    // grid is set up).
    void OnCatalogueOpened(Hook hook);
    // The first showing of the main window is done (start-up notice closed,
    // catalogue open, placement applied).
    void OnFirstShow(Hook hook);
    // The mount table changed.
    void OnMountsChanged(Hook hook);

    // The items of menu by place; the items of one place keep their order
    // of registration.
    std::vector<const MainCommand*> Menu(MainMenu menu) const;
    // The command named name, or null.
    const MainCommand* Find(const std::string& name) const;

    const std::vector<Hook>& Windows() const { return m_windows; }
    const std::vector<Hook>& CatalogueOpenedHooks() const { return m_catalogueOpened; }
    const std::vector<Hook>& FirstShowHooks() const { return m_firstShow; }
    const std::vector<Hook>& MountsChangedHooks() const { return m_mountsChanged; }

private:
    std::vector<MainCommand> m_commands;
    std::vector<Hook> m_windows;
    std::vector<Hook> m_catalogueOpened;
    std::vector<Hook> m_firstShow;
    std::vector<Hook> m_mountsChanged;
};

// Runs each hook with host, in order.
void RunHooks(const std::vector<CommandRegistry::Hook>& hooks, MainWindowHost& host);

}  // namespace mavora
