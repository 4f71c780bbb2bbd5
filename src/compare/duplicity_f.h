#pragma once
// TDuplicityF ("Duplicity"): the files kept on more than one disc of the
// rows Query1 holds. The user sets the minimum size and "len podľa názvu",
// Začať runs the search under the program's progress window (Stop! keeps
// the groups of the discs walked until then and the window says so), and
// the groups are listed with their copies below them, sortable by any
// column, with the total of wasted bytes. "Prejdi na disk" on a copy (or a
// group: its first copy) selects that disc in the main grid.
//
// The window reads its controls, calls the core (compare/DuplicateFiles.h)
// and shows the result.
#include <QDialog>
#include <functional>

#include "catalogue/ResultSet.h"
#include "compare/DuplicateFiles.h"
#include "shared/Progress.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStandardItemModel;
class QTreeView;

namespace mavora {

class TDuplicityF : public QDialog {
    Q_OBJECT
public:
    // The columns of the list: a group's row fills the first four, a copy's
    // row the name (its path), the size, the disc's number and name.
    enum Column { kName, kSize, kCopies, kWasted, kDisc, kDiscName, kColumns };

    // query is Query1 and progress the program's progress window; both
    // outlive the dialog. gotoDisc selects the disc of a bookmark in the
    // main grid.
    TDuplicityF(ResultSet& query, Progress& progress, std::function<void(ResultSet::Bookmark)> gotoDisc,
                QWidget* parent = nullptr);
    ~TDuplicityF() override;
    TDuplicityF(const TDuplicityF&) = delete;
    TDuplicityF& operator=(const TDuplicityF&) = delete;

    QLabel* Label1;          // "Najmenšia veľkosť (bajty):"
    QLineEdit* Edit1;        // the minimum size
    QCheckBox* CheckBox1;    // "len podľa názvu"
    QPushButton* BitBtn1;    // "&Začať !"
    QTreeView* TreeView1;    // the groups and their copies
    QLabel* Label2;          // "Zbytočne zabraté spolu: N bajtov"
    QLabel* Status;          // groups found, or that the search was stopped
    QPushButton* BitBtn2;    // "&Zavrieť"

    void BitBtn1Click();
    // "Prejdi na disk" on the row at index (a view index).
    void GotoDiscOf(const QModelIndex& index);
    QStandardItemModel* Model() const { return m_model; }
    const DuplicateOutcome& Outcome() const { return m_outcome; }

private:
    void ShowOutcome();
    void ShowContextMenu(const QPoint& where);

    ResultSet& m_query;
    Progress& m_progress;
    std::function<void(ResultSet::Bookmark)> m_gotoDisc;
    QStandardItemModel* m_model;
    DuplicateOutcome m_outcome;
    bool m_searched = false;
};

}  // namespace mavora
