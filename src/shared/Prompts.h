#pragma once
// Every message box, question, input box, save dialog and folder dialog of
// the program goes through Prompts. The program installs QtPrompts; tests
// install ScriptedPrompts, which answers from a script and fails the test on
// an unexpected prompt instead of hanging.
#include <QString>
#include <QStringList>
#include <optional>

class QWidget;

namespace mavora {

class Prompts {
public:
    enum class Icon { None, Information, Warning, Question, Critical };
    enum class Answer { Ok, Cancel, Yes, No };

    virtual ~Prompts() = default;

    // A box with a single OK button.
    virtual void Message(QWidget* owner, const QString& caption, const QString& text, Icon icon) = 0;
    // A Yes/No question.
    virtual Answer Question(QWidget* owner, const QString& caption, const QString& text, Icon icon) = 0;
    // An input box; nullopt when cancelled.
    virtual std::optional<QString> Input(QWidget* owner, const QString& caption, const QString& prompt,
                                         const QString& defaultText) = 0;
    // A save dialog; empty when cancelled. filters are "Text (*.txt)" items.
    virtual QString SaveFile(QWidget* owner, const QString& title, const QString& directory,
                             const QStringList& filters, const QString& defaultSuffix) = 0;
    // As SaveFile, but an existing file is chosen without the question
    // whether to replace it.
    virtual QString SaveFileReplacing(QWidget* owner, const QString& title, const QString& directory,
                                      const QStringList& filters, const QString& defaultSuffix) {
        return SaveFile(owner, title, directory, filters, defaultSuffix);
    }
    // A folder choice; empty when cancelled.
    virtual QString ChooseFolder(QWidget* owner, const QString& title) = 0;

    static Prompts& Current();
    // Installs p (not owned); nullptr goes back to the real dialogs.
    static void Install(Prompts* p);
};

}  // namespace mavora
