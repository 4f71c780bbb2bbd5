#pragma once
// The real dialogs behind Prompts. A "\r" in a text is a line break, as the
// texts of the program were written for the system's message boxes.
#include "shared/Prompts.h"

namespace mavora {

class QtPrompts : public Prompts {
public:
    void Message(QWidget* owner, const QString& caption, const QString& text, Icon icon) override;
    Answer Question(QWidget* owner, const QString& caption, const QString& text, Icon icon) override;
    std::optional<QString> Input(QWidget* owner, const QString& caption, const QString& prompt,
                                 const QString& defaultText) override;
    QString SaveFile(QWidget* owner, const QString& title, const QString& directory, const QStringList& filters,
                     const QString& defaultSuffix) override;
    QString SaveFileReplacing(QWidget* owner, const QString& title, const QString& directory,
                              const QStringList& filters, const QString& defaultSuffix) override;
    QString ChooseFolder(QWidget* owner, const QString& title) override;
};

}  // namespace mavora
