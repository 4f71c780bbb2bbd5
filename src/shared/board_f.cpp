/*
 * Makes the frameless red board with yellow bold text and keeps the last one built in g_board.
 * g_board is a QPointer that turns null when that board is destroyed, so Instance then builds a
 * new one. Each show centres the board on the main window when that is visible, else on the
 * primary screen's free area.
 */
#include "shared/board_f.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>

#include "shared/Libr.h"
#include "shared/QtText.h"

namespace mavora {
namespace {

QPointer<TBoardForm> g_board;

}  // namespace

TBoardForm::TBoardForm(QWidget* parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("BoardForm"));
    // Showing the board must not take the focus from the window at work.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFixedSize(376, 48);
    QPalette red = palette();
    red.setColor(QPalette::Window, Qt::red);
    red.setColor(QPalette::WindowText, Qt::yellow);
    setPalette(red);
    setAutoFillBackground(true);

    Label1 = new QLabel(QStringLiteral("..."), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setWordWrap(true);
    Label1->setFont(SansSerifFont(13, true));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Label1);

    // Each board built replaces the one the routines use.
    g_board = this;
}

TBoardForm::~TBoardForm() = default;

TBoardForm* TBoardForm::Instance() {
    // The constructor stores the new board in g_board, so the pointer returned is that board.
    if (!g_board) new TBoardForm(ApplicationMainWindow());
    return g_board;
}

void TBoardForm::showEvent(QShowEvent* event) {
    QRect area;
    if (QWidget* main = ApplicationMainWindow(); main && main->isVisible()) {
        area = main->frameGeometry();
    } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
        area = screen->availableGeometry();
    }
    // Example: a main window frame of 800 x 600 at 100,50 has centre 499,349; minus 188,24, the
    // board goes to 311,325. With no area found, the board is not moved.
    if (area.isValid()) move(area.center() - QPoint(width() / 2, height() / 2));
    QWidget::showEvent(event);
}

}  // namespace mavora
