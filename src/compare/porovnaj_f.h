#pragma once
// TPorovnajF ("Porovnanie s diskom"): the selected disc's stored file list
// against the disc as it is now. The user picks an area with the new-disc
// dialog's chooser, Začať walks it under the program's progress window
// (Stop! ends the walk and nothing is compared), and the three lists show
// the added, removed and changed entries with their counts. Aktualizovať
// stores the walked list in the record after a question; Zavrieť leaves it.
//
// The window reads its controls, calls the core (compare/DiscCompare.h) and
// shows the result.
#include <QDialog>
#include <functional>
#include <optional>
#include <vector>

#include "catalogue/ResultSet.h"
#include "compare/DiscCompare.h"
#include "intake/Volumes.h"
#include "shared/Progress.h"

class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;

namespace mavora {

class TPorovnajF : public QDialog {
    Q_OBJECT
public:
    // query is Query1 and progress the program's progress window; both
    // outlive the dialog.
    TPorovnajF(ResultSet& query, Progress& progress, QWidget* parent = nullptr);
    ~TPorovnajF() override;
    TPorovnajF(const TPorovnajF&) = delete;
    TPorovnajF& operator=(const TPorovnajF&) = delete;

    // Opens the dialog for the current record of query; returns true when
    // a new file list was stored.
    bool CompareSelectedDisc();
    // A seam for tests: where the areas come from.
    void SetAreaSource(std::function<std::vector<Volume>()> source);
    void RefreshAreas();

    QLabel* Label1;               // "Zvoľte oblasť:"
    QComboBox* ShellComboBox1;    // the area chooser
    QPushButton* BitBtn1;         // "&Začať !"
    QLabel* LabelAdded;           // "Pridané: N"
    QListWidget* ListAdded;
    QLabel* LabelRemoved;         // "Odstránené: N"
    QListWidget* ListRemoved;
    QLabel* LabelChanged;         // "Zmenené: N"
    QListWidget* ListChanged;
    QLabel* Status;               // what the last walk or store came to
    QPushButton* BitBtn2;         // "&Aktualizovať"
    QPushButton* BitBtn3;         // "&Zavrieť"

    void BitBtn1Click();  // walk and compare
    void BitBtn2Click();  // store after the question
    void BitBtn3Click();  // close

    const std::optional<DiscComparison>& Comparison() const { return m_comparison; }

private:
    void ShowComparison();

    ResultSet& m_query;
    Progress& m_progress;
    std::function<std::vector<Volume>()> m_areaSource;
    std::optional<DiscComparison> m_comparison;
    bool m_stored = false;
};

}  // namespace mavora
