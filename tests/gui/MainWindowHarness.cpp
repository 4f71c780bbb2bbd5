/*
 * Builds the real main window over the data module's query and hands it scripted prompts, which
 * must exist before the window does. The window is the application's main window until Close,
 * which is called again by the destructor and does nothing the second time. Start shows the window
 * and waits for its first-show steps.
 */
#include "MainWindowHarness.h"

#include "commands/MainCommands.h"
#include "shared/Libr.h"

namespace mavora::test {

MainWindowHarness::MainWindowHarness(bool serviceMode) : MainWindowHarness(MainCommands(), serviceMode)
{
}

MainWindowHarness::MainWindowHarness(CommandRegistry commands, bool serviceMode)
    : m_prompts(std::make_unique<ScriptedPrompts>()),
      m_form(std::make_unique<TMavoraForm>(m_dataModule.Query1, serviceMode, std::move(commands)))
{
    SetApplicationMainWindow(m_form.get());
    // The start-up notice is the first prompt of every start, so it is expected before any prompt
    // a test scripts.
    m_prompts->ExpectMessage(QStringLiteral("POZOR!"));
}

MainWindowHarness::~MainWindowHarness()
{
    Close();
}

TMavoraForm& MainWindowHarness::Start()
{
    m_form->show();
    WaitFor([this] { return m_form->FirstShowDone(); });
    return *m_form;
}

void MainWindowHarness::Close()
{
    if (m_form) {
        m_form.reset();
        SetApplicationMainWindow(nullptr);
    }
}

}  // namespace mavora::test
