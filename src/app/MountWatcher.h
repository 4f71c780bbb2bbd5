#pragma once
// The device-change notification: the kernel marks /proc/self/mounts with
// POLLPRI whenever the mount table changes (a disc inserted and mounted,
// a stick removed). The watcher turns that into a signal.
#include <QObject>

class QSocketNotifier;

namespace mavora {

class MountWatcher : public QObject {
    Q_OBJECT
public:
    explicit MountWatcher(QObject* parent = nullptr);
    ~MountWatcher() override;
    MountWatcher(const MountWatcher&) = delete;
    MountWatcher& operator=(const MountWatcher&) = delete;

    // False when /proc/self/mounts could not be opened: no notifications.
    bool IsWatching() const { return m_fd >= 0; }

signals:
    void MountsChanged();

private:
    void OnException();

    int m_fd = -1;
    QSocketNotifier* m_notifier = nullptr;
};

}  // namespace mavora
