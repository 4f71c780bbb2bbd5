#include "shared/TypingLimit.h"

#include <QComboBox>
#include <QLineEdit>
#include <algorithm>

namespace mavora {

TypingLimit::TypingLimit(QLineEdit* edit, int limit) : QValidator(edit), m_edit(edit), m_limit(limit) {
    m_before = edit->text();
    // textChanged comes after the validation of each change, so m_before
    // holds the text the change started from while validate runs.
    connect(edit, &QLineEdit::textChanged, this, [this](const QString& text) { m_before = text; });
}

TypingLimit* TypingLimit::Install(QLineEdit* edit, int limit) {
    auto* typingLimit = new TypingLimit(edit, limit);
    edit->setValidator(typingLimit);
    return typingLimit;
}

TypingLimit* TypingLimit::Install(QComboBox* combo, int limit) {
    return Install(combo->lineEdit(), limit);
}

QValidator::State TypingLimit::validate(QString& input, int& pos) const {
    const QString& before = m_before;
    // A text of the program, a change that does not reach beyond the limit,
    // or one that does not make the text longer.
    if (!m_edit->isModified() || input.size() <= m_limit || input.size() <= before.size()) return Acceptable;

    // The change replaced one stretch of the text: what is left of the old
    // text at both ends tells where the new characters are.
    qsizetype prefix = 0;
    while (prefix < before.size() && prefix < input.size() && before[prefix] == input[prefix]) ++prefix;
    qsizetype suffix = 0;
    while (suffix < before.size() - prefix && suffix < input.size() - prefix &&
           before[before.size() - 1 - suffix] == input[input.size() - 1 - suffix])
        ++suffix;
    const qsizetype inserted = input.size() - prefix - suffix;
    const qsizetype room = std::max<qsizetype>(m_limit, before.size());
    const qsizetype keep = inserted - (input.size() - room);
    if (keep <= 0) return Invalid;
    input = input.left(prefix + keep) + input.right(suffix);
    pos = int(prefix + keep);
    return Acceptable;
}

}  // namespace mavora
