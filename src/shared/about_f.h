#pragma once
// TAboutBox: the about box, a fixed dialog with the program's icon, name and
// version and what the program is for. Each activation shows "Verzia: " and
// the version stamped into the program file; a failure reports error 19.
#include <QDialog>
#include <filesystem>
#include <functional>

class QFrame;
class QLabel;
class QPushButton;

namespace mavora {

class TAboutBox : public QDialog {
    Q_OBJECT
public:
    // programFile gives the file whose version is shown (the running
    // program's own file unless a test says otherwise).
    explicit TAboutBox(QWidget* parent = nullptr,
                       std::function<std::filesystem::path()> programFile = {});

    QFrame* Panel1;
    QLabel* ProgramIcon;
    QLabel* ProductName;
    QLabel* Version;
    QLabel* Comments;
    QLabel* Label1;
    QPushButton* OKButton;

    void FormActivate();
    void OKButtonClick();
    void FormKeyPress(QKeyEvent* event);

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::function<std::filesystem::path()> m_programFile;
};

}  // namespace mavora
