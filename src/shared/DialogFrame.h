#pragma once
// The frame that the fixed-size tool dialogs (the comparison, the duplicates,
// the statistics) build alike: the dialog's own settings and its buttons with
// a style icon.
#include <QRect>
#include <QSize>
#include <QString>
#include <QStyle>
#include <Qt>

class QDialog;
class QPushButton;
class QWidget;

namespace mavora {

// Names and titles dialog, gives it flags (a dialog with title, system menu
// and close button unless told otherwise), a fixed size and the windows'
// 11 px sans-serif font.
void SetUpFixedDialog(QDialog& dialog, const char* name, const QString& title, QSize size,
                      Qt::WindowFlags flags = Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                              Qt::WindowCloseButtonHint);

// A button at place in parent with the style's icon; it does not take Enter
// for itself (auto-default off), so only the button made the default does.
QPushButton* MakeIconButton(QWidget* parent, const char* name, const QString& text, const QRect& place,
                            QStyle::StandardPixmap icon);

}  // namespace mavora
