/*
 * Presents the result set as a flat table: one row per record, plus one extra last row while a new
 * record is inserted at the end. Cells are read only when asked, by row and column index, and the
 * extra row by column name from the set's current record. The model registers itself as an
 * observer for its whole lifetime. A changed current record repaints only that row, while a change
 * in rows, columns or insert state resets the model through Reload. While the set's controls are
 * suspended, the model serves no data and ignores notifications, then reloads on resume.
 * CurrentRowChanged reports the 0-based current row after every handled notification.
 */
#include "app/CatalogueGridModel.h"

#include "shared/QtText.h"
#include "shared/WordedFailure.h"

namespace mavora {

CatalogueGridModel::CatalogueGridModel(ResultSet& query, QObject* parent)
    : QAbstractTableModel(parent), m_query(query)
{
    m_query.AddObserver(this);
    // A model created in the middle of a walk starts suspended and does not read the set until the
    // walk resumes it.
    m_suspended = m_query.ControlsDisabled();
    Reload();
}

CatalogueGridModel::~CatalogueGridModel()
{
    m_query.RemoveObserver(this);
}

int CatalogueGridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int CatalogueGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_columnNames.size());
}

QVariant CatalogueGridModel::data(const QModelIndex& index, int role) const
{
    // While suspended, cells paint empty instead of reading records during a walk.
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole) || m_suspended ||
        !m_query.IsOpen()) {
        return {};
    }
    const int row = index.row();
    const int column = index.column();
    // Guards against a view asking for a row or column that has not caught up with the last
    // Reload.
    if (row >= m_rows || column >= m_columnNames.size()) {
        return {};
    }
    // Painting must not raise: a record that cannot be read shows an empty
    // cell whose tool tip says why.
    try {
        // The new record exists only in the set's edit buffer.
        const std::string text = row == m_insertRow ? m_query.GetText(m_columnNames[column].toStdString())
                                                    : m_query.GetTextAt(row, column);
        // On a successful read the tool tip role gives nothing, so a tip shows only when a read
        // has failed.
        return role == Qt::DisplayRole ? QVariant(ToQString(text)) : QVariant();
    } catch (const std::exception& failure) {
        return role == Qt::ToolTipRole ? QVariant(QString::fromStdString(ShownText(failure))) : QVariant(QString());
    }
}

QVariant CatalogueGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_columnNames.size()) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    if (role == Qt::DisplayRole) {
        const QString& title = m_titles[section];
        // A column with an empty title shows its field name.
        return title.isEmpty() ? m_columnNames[section] : title;
    }
    if (role == Qt::TextAlignmentRole) {
        return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    }
    return {};
}

Qt::ItemFlags CatalogueGridModel::flags(const QModelIndex& index) const
{
    if (!index.isValid()) {
        return Qt::NoItemFlags;
    }
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

void CatalogueGridModel::SetColumnTitle(int column, const QString& title)
{
    if (column < 0 || column >= m_titles.size()) {
        return;
    }
    m_titles[column] = title;
    emit headerDataChanged(Qt::Horizontal, column, column);
}

void CatalogueGridModel::Reload()
{
    beginResetModel();
    QStringList names;
    if (m_query.IsOpen()) {
        for (const dbase::FieldDef& field : m_query.Columns()) {
            names.push_back(QString::fromStdString(field.name));
        }
        m_rows = m_query.RecordCount();
        m_insertRow = -1;
        // Position is 1-based. With 10 records, an appended insert sits at Position 11, giving row
        // 10, which equals m_rows, so m_rows becomes 11. An out-of-range position is treated as
        // the end. An insert at Position 4 (row 3) adds no row and leaves m_insertRow at -1.
        if (m_query.State() == ResultSetState::Insert) {
            m_insertRow = m_query.Position() - 1;
            if (m_insertRow < 0 || m_insertRow > m_rows) {
                m_insertRow = m_rows;
            }
            if (m_insertRow == m_rows) {
                ++m_rows;
            } else {
                m_insertRow = -1;
            }
        }
    } else {
        m_rows = 0;
        m_insertRow = -1;
    }
    // Titles survive a reload only when the column names are exactly the same.
    if (names != m_columnNames) {
        m_columnNames = names;
        m_titles = QVector<QString>(names.size());
    }
    endResetModel();
}

int CatalogueGridModel::CurrentRow() const
{
    if (!m_query.IsOpen() || m_rows == 0) {
        return -1;
    }
    if (m_insertRow >= 0) {
        return m_insertRow;
    }
    // Position is 1-based, so Position 0 gives -1, meaning no current row.
    return m_query.Position() - 1;
}

void CatalogueGridModel::ControlsSuspended()
{
    m_suspended = true;
}

void CatalogueGridModel::ControlsResumed()
{
    m_suspended = false;
    Reload();
    // Reported even if unchanged, because notifications were ignored while suspended.
    emit CurrentRowChanged(CurrentRow());
}

void CatalogueGridModel::CurrentChanged()
{
    if (m_suspended) {
        return;
    }
    const bool inserting = m_query.IsOpen() && m_query.State() == ResultSetState::Insert;
    // Entering or leaving insert state changes the row count, which needs a reset; otherwise only
    // the current row's cells are repainted.
    if (inserting != (m_insertRow >= 0)) {
        // A new record appeared or went away (posted or dropped).
        Reload();
    } else {
        const int row = CurrentRow();
        if (row >= 0 && !m_columnNames.isEmpty()) {
            emit dataChanged(index(row, 0), index(row, static_cast<int>(m_columnNames.size()) - 1));
        }
    }
    emit CurrentRowChanged(CurrentRow());
}

void CatalogueGridModel::RowsChanged()
{
    if (m_suspended) {
        return;
    }
    Reload();
    emit CurrentRowChanged(CurrentRow());
}

}  // namespace mavora
