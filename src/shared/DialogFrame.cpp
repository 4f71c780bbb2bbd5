/*
 * Two helpers that each fixed-size tool dialog calls while it builds itself: one gives the dialog
 * its name, title, flags, fixed size and font, the other makes a button with a style icon.
 */
#include "shared/DialogFrame.h"

#include <QDialog>
#include <QPushButton>

#include "shared/QtText.h"

namespace mavora {

void SetUpFixedDialog(QDialog& dialog, const char* name, const QString& title, QSize size, Qt::WindowFlags flags) {
    dialog.setObjectName(QString::fromLatin1(name));
    dialog.setWindowTitle(title);
    dialog.setWindowFlags(flags);
    dialog.setFixedSize(size);
    dialog.setFont(SansSerifFont(11));
}

QPushButton* MakeIconButton(QWidget* parent, const char* name, const QString& text, const QRect& place,
                            QStyle::StandardPixmap icon) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(place);
    // The icon comes from the parent's style, and the parent owns the new button, so parent must
    // not be null.
    button->setIcon(parent->style()->standardIcon(icon));
    button->setAutoDefault(false);
    return button;
}

}  // namespace mavora
