#pragma once
// TStatisticsF ("Štatistika"): files, megabytes and occurrences of the
// user's file types over the catalogue's file lists, and the statistics
// file. One object lives from program start to end; its type list is read
// from mavora.ini (section Statistics) when it is made and written back,
// with the date of that moment, when it is destroyed. Counts shown in the
// grid last for the run; they are not saved.
//
// The window reads its controls, calls the core (FileTypeStatistics.h) and
// shows the result; the count runs under the program's progress window.
#include <QDialog>
#include <cstdint>

#include "catalogue/ResultSet.h"
#include "maintenance/FileTypeStatistics.h"
#include "maintenance/ReportStamp.h"
#include "shared/Progress.h"

class QGroupBox;
class QLabel;
class QPushButton;
class QTableWidget;

namespace mavora {

class TStatisticsF : public QDialog {
    Q_OBJECT
public:
    // query is Query1 and progress the program's progress window; both
    // outlive the dialog. clock gives today's date for LastDate.
    TStatisticsF(ResultSet& query, Progress& progress, QWidget* parent = nullptr,
                 ReportClock clock = LocalReportStamp);
    ~TStatisticsF() override;
    TStatisticsF(const TStatisticsF&) = delete;
    TStatisticsF& operator=(const TStatisticsF&) = delete;

    QGroupBox* GroupBox1;  // "Všeobecné"
    QLabel* Label1;        // "Celkovo súborov:"
    QLabel* Label3;        // StatFiles
    QLabel* Label2;        // "Naposledy skúmané:"
    QLabel* Label4;        // LastDate
    QLabel* Label5;        // "Celkom MB v súboroch:"
    QLabel* Label6;        // megabytes
    QPushButton* BitBtn5;  // "&Uložiť štatistiku ..."
    QGroupBox* GroupBox2;  // "Špeciálne"
    QTableWidget* StringGrid1;
    QPushButton* BitBtn1;  // "&Začať !"
    QPushButton* BitBtn2;  // "&Pridať typ ..."
    QPushButton* BitBtn3;  // "Up&raviť typ ..."
    QPushButton* BitBtn4;  // "&Vymazať posl."
    QPushButton* BitBtn6;  // "&Storno"

    // Loads the settings (bound to the creation of the dialog).
    void FormActivate();
    // Saves the settings (bound to its destruction).
    void FormDeactivate();
    void BitBtn1Click();  // count
    void BitBtn2Click();  // add a type
    void BitBtn3Click();  // edit the selected type
    void BitBtn4Click();  // remove the last type
    void BitBtn5Click();  // save the statistics file
    void BitBtn6Click();  // close
    // Esc closes the dialog; true when the key was taken.
    bool FormKeyPress(int key);

    int64_t StatTotalMB() const { return m_statTotalMB; }
    int64_t StatFiles() const { return m_statFiles; }
    const FileTypeList& Types() const { return m_types; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void ShowTypes();
    void ShowCounts();

    ResultSet& m_query;
    Progress& m_progress;
    ReportClock m_clock;
    FileTypeList m_types;
    int64_t m_statTotalMB = 0;
    int64_t m_statFiles = 0;
};

}  // namespace mavora
