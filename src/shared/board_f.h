#pragma once
// TBoardForm: the red message board that shows one line of progress text
// without blocking the program (no border, not modal, not kept on top,
// 376 x 48 client area, centred on the main window when shown). The routines
// ShowBoard, SetBoardText and HideBoard of Libr.h drive it.
#include <QWidget>

class QLabel;

namespace mavora {

class TBoardForm : public QWidget {
    Q_OBJECT
public:
    // The program creates the one board at start, owned by the main window.
    // The routines of Libr.h use the board created last that still exists.
    explicit TBoardForm(QWidget* parent = nullptr);
    ~TBoardForm() override;

    // The board the routines use; made on first use (owned by the main window
    // when there is one) if the program made none.
    static TBoardForm* Instance();

    QLabel* Label1;

protected:
    void showEvent(QShowEvent* event) override;
};

}  // namespace mavora
