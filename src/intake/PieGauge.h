#pragma once
// Gauge1 of the new-disc dialog: a pie that fills clockwise from the top with
// the progress between minimum and maximum, the percentage in its middle.
// Progress beyond the range is clipped to it.
#include <QWidget>
#include <cstdint>

namespace mavora {

class PieGauge : public QWidget {
    Q_OBJECT
public:
    explicit PieGauge(QWidget* parent = nullptr);

    void SetMinValue(int64_t value);
    void SetMaxValue(int64_t value);
    void SetProgress(int64_t value);
    int64_t MinValue() const { return m_min; }
    int64_t MaxValue() const { return m_max; }
    int64_t Progress() const { return m_progress; }  // as clipped
    int PercentDone() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int64_t m_min = 0;
    int64_t m_max = 100;
    int64_t m_progress = 0;
};

}  // namespace mavora
