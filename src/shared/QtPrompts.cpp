#include "shared/QtPrompts.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <algorithm>

#include "shared/QtText.h"

namespace mavora {
namespace {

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

// Room for a caption in a title bar: its text in the title font (bold
// in most window systems), the icon and the title bar's buttons.
int CaptionWidth(const QString& caption) {
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    constexpr int kIconAndButtons = 150;
    return QFontMetrics(font).horizontalAdvance(caption) + kIconAndButtons;
}

}  // namespace

void QtPrompts::Message(QWidget* owner, const QString& caption, const QString& text, Icon icon) {
    QMessageBox box(BoxIcon(icon), WindowCaption(caption), Lines(text), QMessageBox::Ok, owner);
    box.exec();
}

Prompts::Answer QtPrompts::Question(QWidget* owner, const QString& caption, const QString& text, Icon icon) {
    QMessageBox box(BoxIcon(icon), WindowCaption(caption), Lines(text), QMessageBox::Yes | QMessageBox::No, owner);
    box.setDefaultButton(QMessageBox::Yes);
    return box.exec() == QMessageBox::Yes ? Answer::Yes : Answer::No;
}

std::optional<QString> QtPrompts::Input(QWidget* owner, const QString& caption, const QString& prompt,
                                        const QString& defaultText) {
    QInputDialog dialog(owner);
    dialog.setWindowTitle(WindowCaption(caption));
    dialog.setLabelText(Lines(prompt));
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setTextValue(defaultText);
    // The dialog's layout decides its smallest size, so the room for the
    // caption is given to the text field.
    if (auto* field = dialog.findChild<QLineEdit*>()) field->setMinimumWidth(CaptionWidth(caption));
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.textValue();
}

namespace {

QString RunSaveDialog(QWidget* owner, const QString& title, const QString& directory, const QStringList& filters,
                      const QString& defaultSuffix, bool askBeforeReplacing) {
    QFileDialog dialog(owner, title, directory);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !askBeforeReplacing);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (!filters.isEmpty()) dialog.setNameFilters(filters);
    if (!defaultSuffix.isEmpty()) dialog.setDefaultSuffix(defaultSuffix);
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
