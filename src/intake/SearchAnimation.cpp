/*
 * Shows a magnifying lens that circles over the style's standard folder or file icon. A 70 ms
 * timer advances the frame modulo kFrames, so one full circle of 30 frames takes 2.1 s, and each
 * paint draws only the current frame. Stop halts the timer and repaints frame 0; SetMode only
 * repaints.
 */
#include "intake/SearchAnimation.h"

#include <QPainter>
#include <QStyle>
#include <cmath>
#include <numbers>

namespace mavora {

SearchAnimation::SearchAnimation(QWidget* parent) : QWidget(parent) {
    m_timer.setInterval(70);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_frame = (m_frame + 1) % kFrames;
        update();
    });
}

void SearchAnimation::SetMode(Mode mode) {
    m_mode = mode;
    update();
}

void SearchAnimation::Start() { m_timer.start(); }

void SearchAnimation::Stop() {
    m_timer.stop();
    m_frame = 0;
    update();
}

void SearchAnimation::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QIcon icon = style()->standardIcon(m_mode == Mode::aviFindFolder ? QStyle::SP_DirIcon : QStyle::SP_FileIcon);
    // The icon is a centred square, two-thirds of the smaller side: a 90x60 widget gives side 40
    // and the box at (25,10).
    const int side = std::min(width(), height()) * 2 / 3;
    const QRect iconBox(QPoint((width() - side) / 2, (height() - side) / 2), QSize(side, side));
    icon.paint(&painter, iconBox);
    // The lens circles once over the icon in kFrames steps.
    const double angle = 2 * std::numbers::pi * m_frame / kFrames;
    // The lens centre lies side/4 from the icon centre. Because y grows downward, a rising angle
    // moves it clockwise on screen: frame 15 gives angle pi, 10 pixels left of the centre for side
    // 40.
    const QPointF centre = QRectF(iconBox).center() + QPointF(std::cos(angle), std::sin(angle)) * side / 4.0;
    const double r = side / 5.0;
    painter.setPen(QPen(palette().color(QPalette::WindowText), 2));
    painter.setBrush(QColor(255, 255, 255, 110));
    painter.drawEllipse(centre, r, r);
    // 0.7 is roughly 1/sqrt(2), so the handle starts near the lens rim at 45 degrees down-right
    // and reaches 1.6 r out.
    painter.drawLine(centre + QPointF(r * 0.7, r * 0.7), centre + QPointF(r * 1.6, r * 1.6));
}

}  // namespace mavora
