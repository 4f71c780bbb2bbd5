/*
 * Keeps the main window's commands in registration order, plus lists of hooks. Add uses Find to
 * refuse a duplicate name, so the first match that Find returns is the only match.
 */
#include "commands/CommandRegistry.h"

#include <algorithm>
#include <stdexcept>

namespace mavora {

void CommandRegistry::Add(MainCommand command)
{
    // Two items of one name would both answer to it, and the shortcut named
    // after it would be made twice: a registration mistake, found at once.
    if (command.name.empty() || Find(command.name) != nullptr) {
        throw std::logic_error("main window command \"" + command.name + "\" is registered twice or has no name");
    }
    m_commands.push_back(std::move(command));
}

// A separator goes through Add, so its name must also be unique and non-empty. Its empty caption
// is what IsSeparator tests.
void CommandRegistry::AddSeparator(MainMenu menu, int place, std::string name)
{
    MainCommand separator;
    separator.name = std::move(name);
    separator.menu = menu;
    separator.place = place;
    Add(std::move(separator));
}

void CommandRegistry::AddWindows(Hook make)
{
    m_windows.push_back(std::move(make));
}

void CommandRegistry::OnCatalogueOpened(Hook hook)
{
    m_catalogueOpened.push_back(std::move(hook));
}

void CommandRegistry::OnFirstShow(Hook hook)
{
    m_firstShow.push_back(std::move(hook));
}

void CommandRegistry::OnMountsChanged(Hook hook)
{
    m_mountsChanged.push_back(std::move(hook));
}

std::vector<const MainCommand*> CommandRegistry::Menu(MainMenu menu) const
{
    std::vector<const MainCommand*> items;
    for (const MainCommand& command : m_commands) {
        if (command.menu == menu) {
            items.push_back(&command);
        }
    }
    // The sort is stable, so equal places keep registration order: A, B and C added with places
    // 10, 5 and 10 list as B, A, C.
    std::stable_sort(items.begin(), items.end(),
                     [](const MainCommand* a, const MainCommand* b) { return a->place < b->place; });
    return items;
}

const MainCommand* CommandRegistry::Find(const std::string& name) const
{
    const auto found =
        std::find_if(m_commands.begin(), m_commands.end(), [&name](const MainCommand& c) { return c.name == name; });
    // The pointer points into m_commands, so it and the pointers from Menu stay valid only until
    // the next Add, which may reallocate the vector.
    return found == m_commands.end() ? nullptr : &*found;
}

void RunHooks(const std::vector<CommandRegistry::Hook>& hooks, MainWindowHost& host)
{
    for (const CommandRegistry::Hook& hook : hooks) {
        hook(host);
    }
}

}  // namespace mavora
