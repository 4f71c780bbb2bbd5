/*
 * Turns changes of the mount table into the MountsChanged signal: the table is opened once, read
 * to its end, and then watched for exceptional readiness. Each activation rereads the table and
 * emits. A failed open leaves no notifier, so nothing is ever emitted.
 */
#include "app/MountWatcher.h"

#include <QSocketNotifier>
#include <fcntl.h>
#include <unistd.h>

namespace mavora {

namespace {

// The mark is cleared by reading the table again from its start.
void DrainMountTable(int fd)
{
    if (::lseek(fd, 0, SEEK_SET) < 0) {
        return;
    }
    char buffer[4096];
    while (::read(fd, buffer, sizeof buffer) > 0) {
    }
}

}  // namespace

MountWatcher::MountWatcher(QObject* parent) : QObject(parent)
{
    m_fd = ::open("/proc/self/mounts", O_RDONLY | O_CLOEXEC);
    if (m_fd < 0) {
        return;
    }
    DrainMountTable(m_fd);
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Exception, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &MountWatcher::OnException);
}

MountWatcher::~MountWatcher()
{
    delete m_notifier;
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

void MountWatcher::OnException()
{
    // Rereading clears the mark, so the next change fires again.
    DrainMountTable(m_fd);
    emit MountsChanged();
}

}  // namespace mavora
