#pragma once
// A Prompts double for tests: answers from a script of expected prompts and
// records what was shown. An unexpected prompt (none left, another kind, or a
// text without the expected fragment) does not block and does not throw
// through the window code: it is recorded as a failure, answered with
// Cancel/No/nothing, and the test checks Failures() or Satisfied() at its end.
//
// Constructing one installs it as Prompts::Current(); destroying it goes back
// to the real dialogs.
#include <QStringList>
#include <deque>
#include <vector>

#include "shared/Prompts.h"

namespace mavora {

class ScriptedPrompts : public Prompts {
public:
    enum class Kind { Message, Question, Input, SaveFile, ChooseFolder };

    struct Shown {
        Kind kind = Kind::Message;
        QWidget* owner = nullptr;
        QString caption;  // the title of the dialogs
        QString text;     // the prompt of an input box; empty for file and folder dialogs
        Icon icon = Icon::None;
        QString defaultText;    // input box
        QString directory;      // save dialog
        QStringList filters;    // save dialog
        QString defaultSuffix;  // save dialog
    };

    ScriptedPrompts();
    ~ScriptedPrompts() override;
    ScriptedPrompts(const ScriptedPrompts&) = delete;
    ScriptedPrompts& operator=(const ScriptedPrompts&) = delete;

    // The fragment must occur in the caption or the text; empty matches any.
    ScriptedPrompts& ExpectMessage(const QString& fragment);
    ScriptedPrompts& ExpectQuestion(const QString& fragment, Answer answer);
    ScriptedPrompts& ExpectInput(const QString& fragment, std::optional<QString> answer);
    ScriptedPrompts& ExpectSaveFile(const QString& fragment, const QString& path);
    ScriptedPrompts& ExpectChooseFolder(const QString& fragment, const QString& path);

    const std::vector<Shown>& ShownPrompts() const { return m_shown; }
    const QStringList& Failures() const { return m_failures; }
    int Pending() const { return static_cast<int>(m_expected.size()); }
    // Every expected prompt came, in order, and nothing else.
    bool Satisfied() const { return m_failures.isEmpty() && m_expected.empty(); }
    // The failures and the prompts still expected, for a test's message.
    QString Report() const;

    void Message(QWidget* owner, const QString& caption, const QString& text, Icon icon) override;
    Answer Question(QWidget* owner, const QString& caption, const QString& text, Icon icon) override;
    std::optional<QString> Input(QWidget* owner, const QString& caption, const QString& prompt,
                                 const QString& defaultText) override;
    QString SaveFile(QWidget* owner, const QString& title, const QString& directory, const QStringList& filters,
                     const QString& defaultSuffix) override;
    QString ChooseFolder(QWidget* owner, const QString& title) override;

private:
    struct Expected {
        Kind kind;
        QString fragment;
        Answer answer = Answer::Cancel;
        QString text;            // input text or chosen path
        bool cancelled = false;  // an input box cancelled
    };

    // Records the prompt and takes the next expectation when it fits.
    std::optional<Expected> Take(const Shown& shown);

    std::deque<Expected> m_expected;
    std::vector<Shown> m_shown;
    QStringList m_failures;
};

}  // namespace mavora
