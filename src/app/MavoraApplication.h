#pragma once
// The application object with the general error handler: a failure that no
// numbered operation caught ends only the event handler that raised it and is
// shown with its own text, and the program goes on.
#include <QApplication>
#include <QTranslator>

namespace mavora {

class MavoraApplication : public QApplication {
    Q_OBJECT
public:
    MavoraApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;

    // Shows a failure's own text in an error box owned by the main window.
    static void ShowFailure(const char* text);

    // Qt's own texts in Slovak: the standard buttons (Áno, Nie, Zrušiť ...)
    // and the texts of the system dialogs (file and input dialogs).
    class StandardButtonTexts : public QTranslator {
    public:
        QString translate(const char* context, const char* sourceText, const char* disambiguation,
                          int n) const override;
        bool isEmpty() const override { return false; }
    };

private:
    QTranslator m_qtTexts;
    StandardButtonTexts m_buttonTexts;
};

}  // namespace mavora
