#pragma once
// Driving a modal dialog from inside its exec(): the action runs once a
// modal window is up.
#include <QApplication>
#include <QTimer>
#include <functional>

namespace mavora::testing {

inline void WhenModal(std::function<void(QWidget*)> action) {
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, action] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr) return;
        timer->stop();
        timer->deleteLater();
        action(modal);
    });
    timer->start();
}

}  // namespace mavora::testing
