#pragma once
// A read-only view of a search report: it paints only the lines in sight,
// taken from the report's one buffer and converted from CP1250 as they are
// painted, so a report of a million lines is shown at once and scrolls
// without stalls, and costs no memory beyond the report itself. (A text
// document built from such a report takes seconds per hundred thousand lines
// and several times the report's size.)
//
// It behaves as a read-only text box: a caret placed by a click, moved by the
// keys, a selection by dragging or with Shift, Ctrl+A and Ctrl+C; a vertical
// scroll bar always, a horizontal one when a line is wider than the view.
//
// The report is not owned; after it changes the owner calls ReportChanged.
#include <QAbstractScrollArea>
#include <QString>

namespace mavora {

class SearchReport;

class ReportView : public QAbstractScrollArea {
    Q_OBJECT
public:
    struct Position {
        qsizetype line = 0;
        qsizetype column = 0;  // characters from the start of the line
        friend bool operator==(const Position&, const Position&) = default;
        friend auto operator<=>(const Position&, const Position&) = default;
    };

    explicit ReportView(QWidget* parent = nullptr);

    void SetReport(const SearchReport* report);
    // The report changed: the caret goes to its start, the view to its top.
    void ReportChanged();

    qsizetype LineCount() const;
    QString LineText(qsizetype line) const;
    // The whole report, lines ended by "\n".
    QString Text() const;

    Position Caret() const { return m_caret; }
    // Moves the caret; keepAnchor extends the selection to it.
    void SetCaret(Position position, bool keepAnchor = false);
    QString SelectedText() const;
    void SelectAll();
    void Copy() const;
    // The line shown at the top.
    qsizetype FirstVisibleLine() const;
    int LineHeight() const { return m_lineHeight; }
    // Where a point of the viewport falls in the text.
    Position PositionAt(const QPoint& point) const;

signals:
    // After the view handled a button's release (the caret is in place).
    void MouseReleased(Qt::MouseButton button);
    // A key the view has no use of (Esc, Enter ...).
    void KeyPressed(int key);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void UpdateMetrics();
    void UpdateScrollBars();
    void EnsureCaretVisible();
    int VisibleLines() const;
    int TextX(qsizetype line, qsizetype column) const;
    Position Clamped(Position position) const;
    bool HasSelection() const { return m_anchor != m_caret; }

    const SearchReport* m_report = nullptr;
    Position m_caret;
    Position m_anchor;
    int m_lineHeight = 1;
    int m_ascent = 0;
    int m_contentWidth = 0;  // the widest line seen, in pixels
    bool m_selecting = false;
    static constexpr int kMargin = 3;
};

}  // namespace mavora
