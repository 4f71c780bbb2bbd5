#pragma once
// "Nájdi súbor": the files of the whole catalogue whose name (or path) holds
// a typed text, as a table of disc number, disc name, path, size and date.
//
// The search starts by itself a short pause after the last change of the
// text or an option, and runs on a worker thread of the window: rows come
// to the table in batches through the event loop, so typing never waits for
// a search. A new search stops the one running; rows of a stopped search
// never reach the table (each search has its own generation number).
//
// At most RowCap() rows are shown; the rest are counted ("a ďalších N").
// Activating a row (double-click, Enter) selects its disc in the main grid
// and shows its file list at that file. The context menu saves the table
// as CSV or as text. Placement and options are kept in mavora.ini, section
// NAJDI_F.
#include <QAbstractTableModel>
#include <QCollator>
#include <QWidget>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "finder/FileFinder.h"

class QCheckBox;
class QComboBox;
class QElapsedTimer;
class QLabel;
class QLineEdit;
class QTableView;
class QTimer;

namespace mavora {

class MainWindowHost;

namespace finder {

// The rows of the result table, sortable by every column: numbers and
// sizes as numbers, dates as dates, texts by their Slovak order.
class FoundFileModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Number, Disc, Path, Size, Date, ColumnCount };

    using QAbstractTableModel::QAbstractTableModel;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    void Clear();
    // Adds rows (taken) and keeps the order the last sort asked for.
    void Append(std::vector<FoundFile>& rows);
    const FoundFile& Row(int row) const { return m_rows[size_t(row)].file; }
    // The rows in the order shown.
    std::vector<const FoundFile*> Shown() const;

private:
    struct Entry {
        FoundFile file;
        std::optional<QCollatorSortKey> discKey, pathKey;
    };
    void MakeKeys(std::vector<Entry>& rows);
    bool Less(const Entry& a, const Entry& b) const;
    void Permute(const std::vector<size_t>& places);

    std::vector<Entry> m_rows;
    std::unique_ptr<QCollator> m_collator;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};

class FinderWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTypingPause = 150;     // ms after the last change
    static constexpr uint64_t kRowCap = 10000;  // rows shown at most

    // host: the main window, whose grid and file list a row is shown in.
    FinderWindow(MainWindowHost& host, QWidget* parent);
    ~FinderWindow() override;
    FinderWindow(const FinderWindow&) = delete;
    FinderWindow& operator=(const FinderWindow&) = delete;

    // Shows the window (raised, the text field focused).
    void Open();

    // For tests: the pause after typing and the cap on rows shown.
    void SetTypingPause(int ms);
    void SetRowCap(uint64_t cap) { m_rowCap = cap; }
    uint64_t RowCap() const { return m_rowCap; }
    // Whether a search is waiting for its pause or running.
    bool Busy() const;
    // How many searches were started (each stops the one before).
    int Generation() const { return m_generation; }

    FoundFileModel& Model() { return *m_model; }
    QTableView* Table() const { return m_table; }
    QString StatusText() const;

    // Selects the disc of the row in the main grid and its file in the file
    // list; tells in the status line when that is not possible.
    void Reveal(int row);
    // Saves the table to path: CSV when its name ends in ".csv", otherwise
    // text. False (with a box) when it could not be written.
    bool SaveTo(const QString& path);

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct Request {
        std::filesystem::path dir;
        FindQuery query;
        uint64_t limit = 0;
        int generation = 0;
    };

    void CreateControls();
    void ReadSettings();
    void WriteSettings();
    void Changed();
    void StartSearch();
    // The query of the fields; empty with the reason in problem.
    std::optional<FindQuery> ReadQuery(QString& problem) const;
    void ShowStatus(const QString& text);
    void AskAndSave();

    // The worker thread: runs the latest request, one at a time.
    void Work();
    void Post(int generation, std::function<void()> onGui);
    // Rows from the worker: kept under the lock until the window's thread
    // takes them (one queued call however many batches came meanwhile).
    void Hand(int generation, std::vector<FoundFile>& rows);
    void Take();
    // Puts rows taken into the table in slices of a few milliseconds, each
    // slice a queued call of its own, so keys and paints come in between.
    void ShowSome();
    // Rows of a search that gave way are not shown.
    void DropArrived();
    void ShowFinished(const FindOutcome& outcome, double seconds);
    void Finished(int generation, const FindOutcome& outcome, double seconds);
    void Failed(int generation, const QString& reason);
    void IndexProgress(int percent);

    MainWindowHost& m_host;
    FoundFileModel* m_model = nullptr;
    QLineEdit* m_text = nullptr;
    QCheckBox* m_accents = nullptr;
    QCheckBox* m_case = nullptr;
    QCheckBox* m_whole = nullptr;
    QCheckBox* m_inPath = nullptr;
    QComboBox* m_mode = nullptr;
    QLineEdit* m_sizeFrom = nullptr;
    QLineEdit* m_sizeTo = nullptr;
    QComboBox* m_sizeUnit = nullptr;
    QLineEdit* m_dateFrom = nullptr;
    QLineEdit* m_dateTo = nullptr;
    QLineEdit* m_extension = nullptr;
    QTableView* m_table = nullptr;
    QLabel* m_status = nullptr;
    QTimer* m_pause = nullptr;
    uint64_t m_rowCap = kRowCap;
    int m_generation = 0;
    bool m_running = false;
    bool m_placed = false;
    // Rows taken from the worker, not in the table yet; the next one is
    // m_arrived[m_arrivedAt].
    std::vector<FoundFile> m_arrived;
    size_t m_arrivedAt = 0;
    bool m_slicePosted = false;
    // The end of the search, shown once its last rows are in the table.
    std::optional<std::pair<FindOutcome, double>> m_finishing;

    // Shared with the worker thread.
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::optional<Request> m_pending;
    bool m_quit = false;
    std::atomic<bool> m_stop{false};
    // Only the window's end stops a build of the index: a search that gives
    // way to the next leaves the build to finish, as every search needs it.
    std::atomic<bool> m_closing{false};
    // Rows handed over by the worker and the search they belong to.
    std::mutex m_rowsMutex;
    std::vector<FoundFile> m_incoming;
    int m_incomingGeneration = -1;
    bool m_takePosted = false;
    std::thread m_worker;
};

}  // namespace finder
}  // namespace mavora
