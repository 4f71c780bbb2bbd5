#pragma once
// Unattended run for pictures of the program: with MAVORA_AUTOPILOT=1 the
// program answers its own message boxes with OK (writing them to stderr),
// selects the first disc, shows its files and, when MAVORA_SCREENSHOT names a
// file, saves a PNG of the main window there and ends. Without the variable
// it does nothing.
#include <QObject>
#include <QString>
#include <memory>

namespace mavora {

class Prompts;
class TMavoraForm;

class Autopilot : public QObject {
    Q_OBJECT
public:
    explicit Autopilot(TMavoraForm& form);
    ~Autopilot() override;
    Autopilot(const Autopilot&) = delete;
    Autopilot& operator=(const Autopilot&) = delete;

private:
    void WaitForFirstShow();
    void ShowFirstDisc();
    void SaveScreenshot();

    TMavoraForm& m_form;
    std::unique_ptr<Prompts> m_prompts;
    QString m_screenshot;
};

}  // namespace mavora
