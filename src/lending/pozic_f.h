#pragma once
// TPozicF (PozicF): the lending dialog behind "Požičaný..." of the main
// window. It offers only the action the current record allows: a disc that
// is not lent can be lent (date and note), a lent disc can only be returned.
//
// One object lives from program start to end; the creator hands it the
// catalogue (Query1 and the schema flags, whose HasLentMedia it sets) and
// the rebuild of the lent-media list. The note history is read from
// mavora.ini (section Pozic_f, a counted list from index 0) when the dialog
// is made and written back when it is destroyed; after every confirmed
// dialog it is also copied to pozic.ini in the program's folder.
#include <QDialog>
#include <functional>
#include <string>
#include <vector>

#include "catalogue/Catalogue.h"
#include "catalogue/ResultSet.h"

class QComboBox;
class QDateEdit;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace mavora {

class TPozicF : public QDialog {
    Q_OBJECT
public:
    explicit TPozicF(QWidget* parent = nullptr);  // FormCreate
    ~TPozicF() override;                          // FormDestroy

    void SetCatalogue(ResultSet* query, SchemaFlags* flags);
    // Rebuilds the lent-media list; returns whether any disc is lent.
    void SetLentListRebuild(std::function<bool()> rebuild);
    // Seam for tests: today's date, the default lending date.
    void SetToday(std::function<dbase::DbfDate()> today);

    QFrame* Bevel1;
    QLineEdit* LabeledEdit1;  // the disc name, read-only; its caption is LabeledEdit1Label
    QLabel* Label1;
    QDateEdit* DateTimePicker1;
    QPushButton* BitBtn1;  // "Zapíš zmeny", result 1
    QPushButton* BitBtn2;  // "Storno", result 2
    QLabel* Label2;
    QRadioButton* RadioButton1;  // požičaný
    QRadioButton* RadioButton2;  // vrátený
    QComboBox* ComboBox1;        // the note, with the history as items
    QLabel* Label3;

    // The whole lending step for the current record of the catalogue: fill,
    // show modally, and on confirmation store the change, rebuild the
    // lent-media list and copy the history to pozic.ini. Failures of the
    // engine or of the file reach the general error handler.
    void Poian1Click();

    const std::vector<std::string>& History() const { return m_history; }

private:
    ResultSet* m_query = nullptr;
    SchemaFlags* m_flags = nullptr;
    std::function<bool()> m_rebuildLentList;
    std::function<dbase::DbfDate()> m_today;
    std::vector<std::string> m_history;  // CP1250, insertion order
};

}  // namespace mavora
