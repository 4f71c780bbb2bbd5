#pragma once
// Animate1 of the new-disc dialog: a small searching animation, a lens
// circling over a folder (aviFindFolder) or a sheet of paper (aviFindFile).
#include <QTimer>
#include <QWidget>

namespace mavora {

class SearchAnimation : public QWidget {
    Q_OBJECT
public:
    enum class Mode { aviFindFolder, aviFindFile };
    static constexpr int kFrames = 30;  // frames 0..29

    explicit SearchAnimation(QWidget* parent = nullptr);

    void SetMode(Mode mode);
    Mode CurrentMode() const { return m_mode; }
    void Start();
    void Stop();  // back to the first frame
    bool Active() const { return m_timer.isActive(); }
    int Frame() const { return m_frame; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QTimer m_timer;
    Mode m_mode = Mode::aviFindFolder;
    int m_frame = 0;
};

}  // namespace mavora
