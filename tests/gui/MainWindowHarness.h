#pragma once
// Starting the real main window on a test program folder, the way the
// program entry does, with the prompts answered from a script.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTreeWidget>
#include <memory>

#include "app/main_f.h"
#include "catalogue/DataModule2.h"
#include "shared/ScriptedPrompts.h"

namespace mavora::test {

class MainWindowHarness {
public:
    // The start-up notice is expected first; further prompts of the start
    // (an error report) are scripted by the caller before Start.
    explicit MainWindowHarness(bool serviceMode = false);
    // A main window whose menus hold commands and the window's own.
    explicit MainWindowHarness(CommandRegistry commands, bool serviceMode = false);
    ~MainWindowHarness();
    MainWindowHarness(const MainWindowHarness&) = delete;
    MainWindowHarness& operator=(const MainWindowHarness&) = delete;

    ScriptedPrompts& Prompts() { return *m_prompts; }
    // Shows the window and waits for the one-time steps of its first show.
    TMavoraForm& Start();
    TMavoraForm& Form() { return *m_form; }
    ResultSet& Query() { return m_dataModule.Query1; }
    // Destroys the window (its placement is written then).
    void Close();

    template <typename T>
    T* Find(const char* name)
    {
        return m_form->findChild<T*>(QString::fromLatin1(name));
    }
    QAction* Action(const char* name) { return Find<QAction>(name); }
    QString LabelText(const char* name) { return Find<QLabel>(name)->text(); }

private:
    TDataModule2 m_dataModule;
    std::unique_ptr<ScriptedPrompts> m_prompts;
    std::unique_ptr<TMavoraForm> m_form;
};

// Lets waiting events run until condition holds or a generous limit passes.
template <typename Condition>
bool WaitFor(Condition condition)
{
    for (int i = 0; i < 2000 && !condition(); ++i) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return condition();
}

}  // namespace mavora::test
