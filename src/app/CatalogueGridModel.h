#pragma once
// DBGrid1's view of Query1: a table model that reads only the cells the grid
// paints (ResultSet::GetTextAt), so a catalogue of 100,000 discs opens and
// scrolls without reading every record. It follows the result set as an
// observer; while the bound controls are suspended for a walk it ignores the
// set and catches up when they are resumed.
#include <QAbstractTableModel>
#include <QStringList>
#include <QVector>

#include "catalogue/ResultSet.h"

namespace mavora {

class CatalogueGridModel : public QAbstractTableModel, public ResultSetObserver {
    Q_OBJECT
public:
    explicit CatalogueGridModel(ResultSet& query, QObject* parent = nullptr);
    ~CatalogueGridModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Titles replace the column names as headers; an empty title gives the
    // column name back. Titles are dropped when the columns change.
    void SetColumnTitle(int column, const QString& title);
    // Re-reads the shape of the set (rows and columns).
    void Reload();

    // ResultSetObserver
    void ControlsSuspended() override;
    void ControlsResumed() override;
    void CurrentChanged() override;
    void RowsChanged() override;

signals:
    // The current record of the set is now this 0-based row (-1: none).
    void CurrentRowChanged(int row);

private:
    int CurrentRow() const;

    ResultSet& m_query;
    int m_rows = 0;
    int m_insertRow = -1;  // row of a new record not yet posted, -1 when none
    QStringList m_columnNames;
    QVector<QString> m_titles;
    bool m_suspended = false;
};

}  // namespace mavora
