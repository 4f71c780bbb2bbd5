/*
 * Shows the lines of a SearchReport read-only, with a caret, a selection by keys or mouse, and
 * copying. Vertical scrolling moves by whole lines, with the scroll bar value being the top line.
 * Horizontal scrolling moves by pixels across an estimated content width, which painting widens
 * when a wider line shows up. Caret and anchor are line and column positions that SetCaret clamps.
 * Keys the view does not use are passed on through KeyPressed, and every mouse release is passed
 * on through MouseReleased.
 */
#include "search/ReportView.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>

#include "search/SearchRequest.h"
#include "shared/QtText.h"

namespace mavora {
namespace {

// A word ends at whitespace, a comma or a backslash, so a double click inside a path selects one
// folder or file name.
bool IsWordChar(QChar c) {
    return !c.isSpace() && c != QLatin1Char(',') && c != QLatin1Char('\\');
}

}  // namespace

ReportView::ReportView(QWidget* parent) : QAbstractScrollArea(parent) {
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    UpdateMetrics();
}

// Only the pointer is kept, and the view reads it on every paint, so the report must stay valid
// while it is set.
void ReportView::SetReport(const SearchReport* report) {
    m_report = report;
    ReportChanged();
}

void ReportView::ReportChanged() {
    // Old positions could lie beyond the new lines, so the caret and the selection go back to the
    // start.
    m_caret = m_anchor = Position{};
    m_selecting = false;
    UpdateMetrics();
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    viewport()->update();
}

qsizetype ReportView::LineCount() const {
    return m_report ? qsizetype(m_report->LineCount()) : 0;
}

QString ReportView::LineText(qsizetype line) const {
    // Out-of-range lines read as empty, so callers may pass a line that is not yet clamped.
    if (line < 0 || line >= LineCount()) return {};
    return ToQString(m_report->Line(size_t(line)));
}

QString ReportView::Text() const {
    return m_report ? ToQString(m_report->Text()) : QString();
}

void ReportView::UpdateMetrics() {
    const QFontMetrics metrics(font());
    m_lineHeight = std::max(1, metrics.height());
    m_ascent = metrics.ascent();
    // The longest line in characters stands for the widest one; a wider line
    // widens the range when it is painted.
    qsizetype longest = -1;
    size_t longestBytes = 0;
    // Lines are compared by byte length, and ties keep the first. Only that one line is measured,
    // which saves measuring every line when a report is set.
    for (qsizetype i = 0; i < LineCount(); ++i) {
        const size_t bytes = m_report->Line(size_t(i)).size();
        if (longest < 0 || bytes > longestBytes) {
            longest = i;
            longestBytes = bytes;
        }
    }
    m_contentWidth = longest < 0 ? 0 : metrics.horizontalAdvance(LineText(longest)) + 2 * kMargin;
    UpdateScrollBars();
}

int ReportView::VisibleLines() const {
    // Example: a 100-pixel viewport with 16-pixel lines shows 6 lines, since a partial line is not
    // counted. The minimum of 1 keeps page steps from being zero.
    return std::max(1, viewport()->height() / m_lineHeight);
}

void ReportView::UpdateScrollBars() {
    const qsizetype count = LineCount();
    const int visible = VisibleLines();
    QScrollBar* vertical = verticalScrollBar();
    // Example: 100 lines with 6 visible give a range of 0 to 94, so the last line can reach the
    // bottom.
    vertical->setRange(0, int(std::max<qsizetype>(0, count - visible)));
    vertical->setPageStep(visible);
    vertical->setSingleStep(1);
    QScrollBar* horizontal = horizontalScrollBar();
    horizontal->setRange(0, std::max(0, m_contentWidth - viewport()->width()));
    horizontal->setPageStep(viewport()->width());
    horizontal->setSingleStep(std::max(1, QFontMetrics(font()).averageCharWidth() * 2));
}

qsizetype ReportView::FirstVisibleLine() const {
    return verticalScrollBar()->value();
}

int ReportView::TextX(qsizetype line, qsizetype column) const {
    const QString text = LineText(line);
    // The column is cut to the line length. The result is a viewport x that already takes the
    // horizontal scroll into account.
    return kMargin - horizontalScrollBar()->value() +
           QFontMetrics(font()).horizontalAdvance(text.left(std::min(column, text.size())));
}

ReportView::Position ReportView::Clamped(Position position) const {
    const qsizetype count = LineCount();
    // An empty report gives 0,0. The column may equal the line length, which is the place after
    // the last character.
    if (count == 0) return {};
    position.line = std::clamp<qsizetype>(position.line, 0, count - 1);
    position.column = std::clamp<qsizetype>(position.column, 0, LineText(position.line).size());
    return position;
}

ReportView::Position ReportView::PositionAt(const QPoint& point) const {
    if (LineCount() == 0) return {};
    const qsizetype line =
        std::clamp<qsizetype>(FirstVisibleLine() + std::max(0, point.y()) / m_lineHeight, 0, LineCount() - 1);
    const QString text = LineText(line);
    const QFontMetrics metrics(font());
    const int x = point.x() - kMargin + horizontalScrollBar()->value();
    // The first column whose character's middle lies right of x.
    qsizetype low = 0, high = text.size();
    while (low < high) {
        const qsizetype middle = (low + high) / 2;
        const int start = metrics.horizontalAdvance(text.left(middle));
        const int width = metrics.horizontalAdvance(text.at(middle));
        // Example: a click in the left half of a character lands before it, and one in its right
        // half lands after it. A click past the end gives the line length.
        if (start + width / 2 < x) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return {line, low};
}

void ReportView::SetCaret(Position position, bool keepAnchor) {
    m_caret = Clamped(position);
    // Without keepAnchor the selection collapses to the caret; with it, Shift moves and drags
    // extend the selection.
    if (!keepAnchor) m_anchor = m_caret;
    EnsureCaretVisible();
    viewport()->update();
}

void ReportView::EnsureCaretVisible() {
    QScrollBar* vertical = verticalScrollBar();
    const int visible = VisibleLines();
    // Scrolls only as far as needed. Horizontally the caret is kept kMargin pixels inside both
    // edges, and QScrollBar clamps each value to its range.
    if (m_caret.line < vertical->value()) {
        vertical->setValue(int(m_caret.line));
    } else if (m_caret.line >= vertical->value() + visible) {
        vertical->setValue(int(m_caret.line - visible + 1));
    }
    QScrollBar* horizontal = horizontalScrollBar();
    const int x = TextX(m_caret.line, m_caret.column);
    if (x < kMargin) {
        horizontal->setValue(horizontal->value() + x - kMargin);
    } else if (x > viewport()->width() - kMargin) {
        horizontal->setValue(horizontal->value() + x - viewport()->width() + kMargin);
    }
}

QString ReportView::SelectedText() const {
    if (!HasSelection()) return {};
    const Position from = std::min(m_anchor, m_caret);
    const Position to = std::max(m_anchor, m_caret);
    // The end column is exclusive. Lines are joined with '\n', and each line in the middle is
    // taken whole.
    if (from.line == to.line) return LineText(from.line).mid(from.column, to.column - from.column);
    QString text = LineText(from.line).mid(from.column);
    for (qsizetype line = from.line + 1; line < to.line; ++line) text += QLatin1Char('\n') + LineText(line);
    text += QLatin1Char('\n') + LineText(to.line).left(to.column);
    return text;
}

void ReportView::SelectAll() {
    const qsizetype count = LineCount();
    if (count == 0) return;
    m_anchor = Position{};
    // The anchor goes to the start and the caret after the last character. The view does not
    // scroll.
    m_caret = Position{count - 1, LineText(count - 1).size()};
    viewport()->update();
}

void ReportView::Copy() const {
    if (HasSelection()) QApplication::clipboard()->setText(SelectedText());
}

void ReportView::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    const QPalette& colours = palette();
    const QFontMetrics metrics(font());
    painter.setFont(font());
    const Position from = std::min(m_anchor, m_caret);
    const Position to = std::max(m_anchor, m_caret);
    const qsizetype first = FirstVisibleLine();
    // Only the visible lines are painted, plus one more for a partly shown line at the bottom.
    const qsizetype last = std::min(LineCount(), first + VisibleLines() + 1);
    const int left = kMargin - horizontalScrollBar()->value();
    int widest = m_contentWidth;
    for (qsizetype line = first; line < last; ++line) {
        const int top = int(line - first) * m_lineHeight;
        const QString text = LineText(line);
        widest = std::max(widest, metrics.horizontalAdvance(text) + 2 * kMargin);
        painter.setPen(colours.color(QPalette::Text));
        painter.drawText(left, top + m_ascent, text);
        if (HasSelection() && line >= from.line && line <= to.line) {
            const qsizetype start = line == from.line ? from.column : 0;
            const qsizetype end = line == to.line ? to.column : text.size();
            const int x1 = left + metrics.horizontalAdvance(text.left(start));
            // A selected line break shows as a small block after the text.
            const int x2 = left + metrics.horizontalAdvance(text.left(end)) +
                           (line < to.line ? metrics.averageCharWidth() : 0);
            const QRect band(x1, top, x2 - x1, m_lineHeight);
            // The band is filled and the text is drawn again, clipped to the band in the highlight
            // colour, so a character that crosses the band's edge shows each part in the right
            // colour.
            painter.fillRect(band, colours.color(QPalette::Highlight));
            painter.save();
            painter.setClipRect(band);
            painter.setPen(colours.color(QPalette::HighlightedText));
            painter.drawText(left, top + m_ascent, text);
            painter.restore();
        }
    }
    if (hasFocus() && m_caret.line >= first && m_caret.line < last) {
        const int x = TextX(m_caret.line, m_caret.column);
        const int top = int(m_caret.line - first) * m_lineHeight;
        painter.fillRect(QRect(x, top, 1, m_lineHeight), colours.color(QPalette::Text));
    }
    if (widest > m_contentWidth) {
        m_contentWidth = widest;
        // The scroll ranges are updated by a queued call, after this paint. Changing a scroll bar
        // can resize the viewport, and that should not happen during painting.
        QMetaObject::invokeMethod(this, [this] { UpdateScrollBars(); }, Qt::QueuedConnection);
    }
}

void ReportView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // A resize changes the visible line count and the viewport width, and both set the scroll
    // ranges.
    UpdateScrollBars();
}

void ReportView::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy)) {
        Copy();
        return;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        SelectAll();
        return;
    }
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    const bool control = event->modifiers() & Qt::ControlModifier;
    const qsizetype page = VisibleLines();
    Position caret = m_caret;
    switch (event->key()) {
    case Qt::Key_Up: --caret.line; break;
    case Qt::Key_Down: ++caret.line; break;
    case Qt::Key_PageUp: caret.line -= page; break;
    case Qt::Key_PageDown: caret.line += page; break;
    case Qt::Key_Home:
        caret.column = 0;
        if (control) caret.line = 0;
        break;
    case Qt::Key_End:
        if (control) caret.line = LineCount() - 1;
        // The line is clamped before it is read, so Ctrl+End on an empty report reads no line.
        caret.column = LineText(std::clamp<qsizetype>(caret.line, 0, std::max<qsizetype>(0, LineCount() - 1))).size();
        break;
    case Qt::Key_Left:
        if (caret.column > 0) {
            --caret.column;
        } else if (caret.line > 0) {
            --caret.line;
            caret.column = LineText(caret.line).size();
        }
        break;
    case Qt::Key_Right:
        if (caret.column < LineText(caret.line).size()) {
            ++caret.column;
        } else if (caret.line + 1 < LineCount()) {
            ++caret.line;
            caret.column = 0;
        }
        break;
    default:
        // Other keys go to KeyPressed listeners first and then to the base class.
        emit KeyPressed(event->key());
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    SetCaret(caret, shift);
}

void ReportView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    // Only the left button moves the caret; Shift extends the selection from the present anchor.
    SetCaret(PositionAt(event->position().toPoint()), event->modifiers() & Qt::ShiftModifier);
    m_selecting = true;
}

void ReportView::mouseMoveEvent(QMouseEvent* event) {
    // A drag extends the selection only while the press that began it holds the left button.
    if (m_selecting && (event->buttons() & Qt::LeftButton)) SetCaret(PositionAt(event->position().toPoint()), true);
}

void ReportView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) m_selecting = false;
    // Every button's release is signalled, not only the left one.
    emit MouseReleased(event->button());
}

void ReportView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const Position at = PositionAt(event->position().toPoint());
    const QString text = LineText(at.line);
    qsizetype start = at.column, end = at.column;
    while (start > 0 && IsWordChar(text.at(start - 1))) --start;
    while (end < text.size() && IsWordChar(text.at(end))) ++end;
    m_anchor = Position{at.line, start};
    m_caret = Position{at.line, end};
    viewport()->update();
}

void ReportView::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    // Repainting shows or hides the caret, which is painted only while the view has focus.
    viewport()->update();
}

void ReportView::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

void ReportView::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    // A new font changes the line height, the ascent and the width of the widest line.
    if (event->type() == QEvent::FontChange) UpdateMetrics();
}

}  // namespace mavora
