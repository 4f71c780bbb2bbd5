/*
 * Keeps a minimum, a maximum and a progress clipped between them, and paints them as a pie with
 * the whole percentage in its middle. Each setter re-clips the current progress and asks for a
 * repaint only when the clipped value changes. The pie starts at 12 o'clock and grows clockwise.
 */
#include "intake/PieGauge.h"

#include <QPainter>
#include <algorithm>

namespace mavora {

PieGauge::PieGauge(QWidget* parent) : QWidget(parent) {}

void PieGauge::SetMinValue(int64_t value) {
    m_min = value;
    SetProgress(m_progress);
}

void PieGauge::SetMaxValue(int64_t value) {
    m_max = value;
    SetProgress(m_progress);
}

void PieGauge::SetProgress(int64_t value) {
    // The upper bound is max(m_min, m_max) so that std::clamp always gets lo <= hi; when the
    // maximum is below the minimum, progress is pinned to the minimum.
    const int64_t clipped = std::clamp(value, m_min, std::max(m_min, m_max));
    if (clipped == m_progress) return;
    m_progress = clipped;
    update();
}

int PieGauge::PercentDone() const {
    if (m_max <= m_min) return 0;
    // Integer division truncates: min 0, max 200, progress 199 gives 19900 / 200 = 99, not 100.
    return static_cast<int>((m_progress - m_min) * 100 / (m_max - m_min));
}

void PieGauge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    painter.setPen(palette().color(QPalette::Shadow));
    painter.setBrush(palette().color(QPalette::Button));
    painter.drawEllipse(box);
    const int percent = PercentDone();
    if (m_max > m_min && m_progress > m_min) {
        const double fraction = double(m_progress - m_min) / double(m_max - m_min);
        painter.setBrush(palette().color(QPalette::Highlight));
        // Qt angles are in sixteenths of a degree, and 90*16 is 12 o'clock; a negative span runs
        // clockwise. A fraction of 0.25 gives -1440, a quarter turn.
        painter.drawPie(box, 90 * 16, -static_cast<int>(fraction * 360 * 16));
    }
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(rect(), Qt::AlignCenter, QString::number(percent) + QStringLiteral(" %"));
}

}  // namespace mavora
