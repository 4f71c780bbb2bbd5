#pragma once
// A limit on what a person types into a line edit, that leaves alone the text
// the program puts there.
//
// QLineEdit::setMaxLength cuts setText as well: a stored name or note longer
// than the typing limit (a folder path stored as a disc name, a note made by
// mavora-cli, a table filled by another program) was shown cut, and the
// dialog's OK wrote the cut text back. With this limit a stored text is shown
// whole; typing, pasting and dropping may not make the text longer than the
// limit, and a text that already is longer may not grow. What does not fit of
// an insertion is dropped, as the system's own limit does.
//
// The limit tells the program's texts from the person's edits by the edit's
// modified flag: setText (and a combo box taking one of its items) clears it,
// every edit of the person sets it.
#include <QValidator>

class QComboBox;
class QLineEdit;

namespace mavora {

class TypingLimit : public QValidator {
public:
    // Installs the limit on edit; the edit owns it.
    static TypingLimit* Install(QLineEdit* edit, int limit);
    // The same for the editable text of a combo box.
    static TypingLimit* Install(QComboBox* combo, int limit);

    int Limit() const { return m_limit; }
    State validate(QString& input, int& pos) const override;

private:
    TypingLimit(QLineEdit* edit, int limit);

    QLineEdit* m_edit;
    int m_limit;
    // The text before the change under validation.
    QString m_before;
};

}  // namespace mavora
