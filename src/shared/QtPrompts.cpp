/*
 * Implements Prompts with Qt dialogs, each run modally through exec so the call returns only after
 * the person answers. Texts pass through Lines so that the program's carriage returns show as line
 * breaks, and the prompt icons map onto the message box icons. Both save dialogs share one routine
 * that differs only in whether choosing an existing file asks before replacing it.
 */
#include "shared/QtPrompts.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

namespace mavora {
namespace {

// The pair is replaced before lone carriage returns, so "a\r\nb" gives one break, not two.
QString Lines(const QString& text) {
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return shown;
}

QMessageBox::Icon BoxIcon(Prompts::Icon icon) {
    switch (icon) {
    case Prompts::Icon::Information:
        return QMessageBox::Information;
    case Prompts::Icon::Warning:
        return QMessageBox::Warning;
    case Prompts::Icon::Question:
        return QMessageBox::Question;
    case Prompts::Icon::Critical:
        return QMessageBox::Critical;
    case Prompts::Icon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

}  // namespace

void QtPrompts::Message(QWidget* owner, const QString& caption, const QString& text, Icon icon) {
    QMessageBox box(BoxIcon(icon), caption, Lines(text), QMessageBox::Ok, owner);
    box.exec();
}

Prompts::Answer QtPrompts::Question(QWidget* owner, const QString& caption, const QString& text, Icon icon) {
    QMessageBox box(BoxIcon(icon), caption, Lines(text), QMessageBox::Yes | QMessageBox::No, owner);
    box.setDefaultButton(QMessageBox::Yes);
    // Only the Yes button counts as Yes; any other way of closing the box answers No.
    return box.exec() == QMessageBox::Yes ? Answer::Yes : Answer::No;
}

std::optional<QString> QtPrompts::Input(QWidget* owner, const QString& caption, const QString& prompt,
                                        const QString& defaultText) {
    bool ok = false;
    QString text = QInputDialog::getText(owner, caption, Lines(prompt), QLineEdit::Normal, defaultText, &ok);
    // ok is false when the dialog was cancelled, which tells a cancel apart from an accepted empty
    // text.
    if (!ok) return std::nullopt;
    return text;
}

namespace {

QString RunSaveDialog(QWidget* owner, const QString& title, const QString& directory, const QStringList& filters,
                      const QString& defaultSuffix, bool askBeforeReplacing) {
    QFileDialog dialog(owner, title, directory);
    // The option is the inverse of the flag: SaveFile passes true and gets the replace question,
    // SaveFileReplacing passes false and skips it.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !askBeforeReplacing);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (!filters.isEmpty()) dialog.setNameFilters(filters);
    if (!defaultSuffix.isEmpty()) dialog.setDefaultSuffix(defaultSuffix);
    // A rejected dialog, or one with no selection, gives an empty string, the cancelled value of
    // Prompts.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().constFirst();
}

}  // namespace

QString QtPrompts::SaveFile(QWidget* owner, const QString& title, const QString& directory,
                            const QStringList& filters, const QString& defaultSuffix) {
    return RunSaveDialog(owner, title, directory, filters, defaultSuffix, true);
}

QString QtPrompts::SaveFileReplacing(QWidget* owner, const QString& title, const QString& directory,
                                     const QStringList& filters, const QString& defaultSuffix) {
    return RunSaveDialog(owner, title, directory, filters, defaultSuffix, false);
}

QString QtPrompts::ChooseFolder(QWidget* owner, const QString& title) {
    return QFileDialog::getExistingDirectory(owner, title);
}

}  // namespace mavora
