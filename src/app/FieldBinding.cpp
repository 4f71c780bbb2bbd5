/*
 * Keeps one label or one check box showing a column of the result set's current record. Both
 * constructors register as an observer and start suspended if the set's controls are already
 * disabled. Every notification except suspension calls Refresh, which does nothing while
 * suspended. The widgets are held through QPointer, so a destroyed widget is simply skipped.
 */
#include "app/FieldBinding.h"

#include <QCheckBox>
#include <QLabel>

#include "shared/QtText.h"
#include "shared/WordedFailure.h"

namespace mavora {

FieldBinding::FieldBinding(ResultSet& query, QLabel* label) : m_query(query), m_label(label)
{
    m_query.AddObserver(this);
    m_suspended = m_query.ControlsDisabled();
}

FieldBinding::FieldBinding(ResultSet& query, QCheckBox* checkBox) : m_query(query), m_checkBox(checkBox)
{
    m_query.AddObserver(this);
    m_suspended = m_query.ControlsDisabled();
}

FieldBinding::~FieldBinding()
{
    m_query.RemoveObserver(this);
}

void FieldBinding::Bind(const std::string& column)
{
    m_column = column;
    Refresh();
}

QString FieldBinding::CurrentText() const
{
    if (m_column.empty() || !m_query.IsOpen() || !m_query.HasColumn(m_column)) {
        return {};
    }
    const int position = m_query.Position();
    // Position is 1-based; below 1 there is no current record.
    if (position < 1) {
        return {};
    }
    std::string text;
    // While inserting, or past the last stored record, the value exists only in the current-record
    // buffer and is read by name. Otherwise the stored row is read by index, as the grid reads it.
    if (m_query.State() == ResultSetState::Insert || position > m_query.RecordCount()) {
        text = m_query.GetText(m_column);
    } else {
        text = m_query.GetTextAt(position - 1, m_query.ColumnIndex(m_column));
    }
    return ToQString(text);
}

bool FieldBinding::CurrentBool() const
{
    // An unbound column, a closed set, no current record or an unknown column all show unchecked.
    if (m_column.empty() || !m_query.IsOpen() || m_query.Position() < 1 || !m_query.HasColumn(m_column)) {
        return false;
    }
    return m_query.GetBool(m_column);
}

void FieldBinding::Refresh()
{
    if (m_suspended) {
        return;
    }
    // Called from inside the result set's notifications, so a record that
    // cannot be read leaves the control empty instead of raising there.
    try {
        if (m_label) {
            m_label->setText(CurrentText());
        }
        if (m_checkBox) {
            m_checkBox->setChecked(CurrentBool());
        }
    } catch (const std::exception& failure) {
        // The label is emptied and carries the reason in its tool tip.
        if (m_label) {
            m_label->clear();
            m_label->setToolTip(QString::fromStdString(ShownText(failure)));
        }
        if (m_checkBox) {
            m_checkBox->setChecked(false);
        }
    }
}

void FieldBinding::ControlsSuspended()
{
    m_suspended = true;
}

void FieldBinding::ControlsResumed()
{
    m_suspended = false;
    // Catches up on whatever changed while notifications were ignored.
    Refresh();
}

void FieldBinding::CurrentChanged()
{
    Refresh();
}

void FieldBinding::RowsChanged()
{
    Refresh();
}

}  // namespace mavora
