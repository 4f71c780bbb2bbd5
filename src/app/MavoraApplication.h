#pragma once
// The application object with the general error handler: a failure that no
// numbered operation caught ends only the event handler that raised it and is
// shown with its own text, and the program goes on.
#include <QApplication>

namespace mavora {

class MavoraApplication : public QApplication {
    Q_OBJECT
public:
    MavoraApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;

    // Shows a failure's own text in an error box owned by the main window.
    static void ShowFailure(const char* text);
};

}  // namespace mavora
