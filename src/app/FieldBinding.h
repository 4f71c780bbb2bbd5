#pragma once
// A status control bound to one column of Query1's current record: a label
// (DBText1, DBText2) shows the column's text as the grid shows it, a check
// box (DBCheckBox1) shows a logical column. The control follows the current
// record and stands still while the bound controls are suspended.
#include <QPointer>
#include <QString>
#include <QWidget>
#include <string>

#include "catalogue/ResultSet.h"

class QCheckBox;
class QLabel;

namespace mavora {

class FieldBinding : public ResultSetObserver {
public:
    FieldBinding(ResultSet& query, QLabel* label);
    FieldBinding(ResultSet& query, QCheckBox* checkBox);
    ~FieldBinding() override;
    FieldBinding(const FieldBinding&) = delete;
    FieldBinding& operator=(const FieldBinding&) = delete;

    // An empty name unbinds: the control shows nothing.
    void Bind(const std::string& column);
    const std::string& Column() const { return m_column; }
    // Shows the current record's value now.
    void Refresh();

    void ControlsSuspended() override;
    void ControlsResumed() override;
    void CurrentChanged() override;
    void RowsChanged() override;

private:
    QString CurrentText() const;
    bool CurrentBool() const;

    ResultSet& m_query;
    QPointer<QLabel> m_label;
    QPointer<QCheckBox> m_checkBox;
    std::string m_column;
    bool m_suspended = false;
};

}  // namespace mavora
