#pragma once
// TVysledkyHladaniaF (VysledkyHladaniaF): the results window of a search. It
// owns the report the engine writes and shows it in RichEdit1, a read-only
// view over the report's lines. A right click offers to save the report as
// RTF (whatever extension the name has); Esc closes the window; on
// activation it takes the main window's left edge and width.
//
// Created once at program start, shown modally after each search, hidden
// between uses; the report stays until the next search clears it.
#include <QDialog>
#include <QPointer>

#include "search/SearchRequest.h"

namespace mavora {

class ReportView;

class TVysledkyHladaniaF : public QDialog {
    Q_OBJECT
public:
    // mainWindow is the window whose left edge and width it takes.
    explicit TVysledkyHladaniaF(QWidget* mainWindow = nullptr);

    ReportView* RichEdit1;

    // The report the engine clears and fills; call ReportChanged after.
    SearchReport& Report() { return m_report; }
    const SearchReport& Report() const { return m_report; }
    void ReportChanged();

    void FormActivate();
    // A mouse button released over the report: the right one asks whether to
    // save, then asks for the file in the program's folder.
    void RichEdit1MouseUp(Qt::MouseButton button);
    void RichEdit1KeyPress(int key);
    // Writes the report as RTF to path; a failure reports error 20 and the
    // report stays. True when written.
    bool SaveResults(const QString& path);

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void AskAndSave();

    SearchReport m_report;
    bool m_inOwnPrompt = false;
    bool m_awayInOwnPrompt = false;
    QPointer<QWidget> m_mainWindow;
};

}  // namespace mavora
