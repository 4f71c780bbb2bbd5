#pragma once
// The live result set of the catalogue (Query1 of TDataModule2): the rows of
// a select over one table, a current record, and editing that reaches the
// file. Every part of the program works on the one instance owned by
// TDataModule2; its current record is the selected disc everywhere.
//
// The SQL text (CP1250) runs on SQLite over main.dbf of the database folder
// (dbase/SqlQuery.h). Rows are record numbers of the table, in stored order
// for "select * from main.dbf" and in the command's order for a command whose
// rows are records (a condition, an ordering); opening reads the records'
// fixed part only, never a memo unless the command's condition needs it. A
// memo is read when asked for. The rows of any other command are its values
// and cannot be changed (IsReadOnly).
//
// States: Browse, Edit (current record being changed), Insert (a new record
// not yet in the file). Moving to another record (First, Next, MoveTo,
// Locate, GotoBookmark) posts a pending edit first; a new record left without
// any change is dropped instead. Post writes through the table engine, which
// makes it durable before it returns.
//
// Column access by name ignores letter case; a column that does not exist
// throws Failure ("main.dbf: column MOV_FLAG does not exist"), which the
// schema detection relies on. Text is CP1250 bytes.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dbase/DbfTable.h"
#include "dbase/SqlQuery.h"

namespace mavora {

// Told about changes of the result set. The grid model and the bound status
// controls of the main window are observers.
class ResultSetObserver {
public:
    virtual ~ResultSetObserver() = default;
    virtual void ControlsSuspended() {}
    virtual void ControlsResumed() {}
    // The current record moved, or its values changed (edit, post, cancel).
    virtual void CurrentChanged() {}
    // Rows were added or removed, or the set was opened or closed.
    virtual void RowsChanged() {}
};

enum class ResultSetState { Inactive, Browse, Edit, Insert };

class ResultSet {
public:
    using Bookmark = uint32_t;  // the record number of the bookmarked row
    // The bookmark of "no record" (an empty or closed set, or a new record not
    // yet posted); GotoBookmark gives false for it.
    static constexpr Bookmark kNoBookmark = UINT32_MAX;

    ResultSet();
    ~ResultSet();

    void SetDatabaseDir(const std::filesystem::path& dir);
    const std::filesystem::path& DatabaseDir() const;
    void SetSql(std::string sql);
    const std::string& Sql() const;

    void Open();   // runs the SQL; the first row becomes current
    // The same, with watch looking at the command while it runs (see
    // dbase::SqlWatch); a command it ends throws dbase::SqlInterrupted and
    // leaves the set closed.
    void Open(const dbase::SqlWatch& watch);
    void Close();  // drops a pending edit silently
    bool IsOpen() const;
    ResultSetState State() const;

    // Navigation. Position is 1-based; 0 when there are no rows. RecordCount
    // does not count a new record that is not yet posted.
    int RecordCount() const;
    int Position() const;
    void First();
    void Next();
    bool Eof() const;        // true after Next past the last row, or when empty
    void MoveTo(int position);  // clamped to 1..RecordCount; no move when empty
    bool Locate(std::string_view column, std::string_view value);  // exact text match
    Bookmark GetBookmark() const;
    bool GotoBookmark(Bookmark bookmark);  // false when the record is gone

    // Bound controls: suspended for a walk so the grid does not follow it.
    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const;

    // Columns of the open set, in table order.
    const std::vector<dbase::FieldDef>& Columns() const;
    bool HasColumn(std::string_view name) const;
    int ColumnIndex(std::string_view name) const;  // throws when absent

    // The current record. Text of a column is the text the grid shows (see
    // GetTextAt), except that a memo column gives its whole memo text.
    std::string GetText(std::string_view column) const;
    int64_t GetInteger(std::string_view column) const;  // blank gives 0
    bool GetBool(std::string_view column) const;        // blank or ? gives false
    dbase::DbfDate GetDate(std::string_view column) const;
    std::vector<std::string> GetMemoLines(std::string_view column) const;
    std::string GetMemoText(std::string_view column) const;
    // The same into text, replacing its content: a walk that passes one
    // string for every record reads each memo without a new allocation.
    void GetMemoText(std::string_view column, std::string& text) const;

    // Any row by 0-based index without moving the current record (the grid
    // reads only the rows it shows). Text as the grid displays it:
    //   character  stored text, trailing blanks removed
    //   numeric    the number without padding ("7"); blank gives ""
    //   logical    "True" or "False"; blank or "?" gives ""
    //   date       d.m.yyyy without leading zeros (5.3.2003), the Slovak
    //              short date; the empty date gives ""
    //   memo       "(MEMO)" when the record has a memo, "(memo)" when not;
    //              the memo itself is never read here
    // While a new record is being inserted, row RecordCount() is that record;
    // the row in Edit shows its changed values. Records are read in blocks and
    // kept in a bounded cache, so showing a screenful of a large catalogue
    // reads a few kilobytes. Throws Failure for a row or column out of range.
    std::string GetTextAt(int row, int columnIndex) const;
    // The same, but a memo column gives its whole text instead of its
    // marker, and the values of a command that are not records come as SQL
    // gave them.
    std::string GetWholeTextAt(int row, int columnIndex) const;

    // Writing puts a browsing record into Edit first.
    void SetText(std::string_view column, std::string_view text);
    void SetInteger(std::string_view column, int64_t value);
    void SetBool(std::string_view column, bool value);
    void SetDate(std::string_view column, const dbase::DbfDate& date);
    void SetMemoLines(std::string_view column, const std::vector<std::string>& lines);
    // Sets a memo column to text, taking the string over instead of copying
    // it (a file list runs to megabytes).
    void SetMemoText(std::string_view column, std::string text);

    void Insert();  // a new blank record, current, appended after the last row
    // For the new record of Insert: fill runs when Post appends it, under the
    // table's write lock, and sets what must come from the table as it is
    // then (the running number, which another writer may have taken since).
    // Forgotten when the insert ends.
    void FillOnPost(dbase::DbfTable::BeforeAppend fill);
    // Appends records made from Table()->NewRecord() (their memo texts
    // pending) in one batch (DbfTable::AppendBatch), fill numbering them
    // under the write lock; each becomes a row, the last one current. A
    // failure leaves the records stored before it as rows (RecordNumber()
    // tells which) and propagates. A pending edit is posted first.
    void AppendRecords(std::vector<dbase::DbfRecord>& records, const dbase::DbfTable::BeforeAppendBatch& fill);
    void Edit();    // throws when there is no record
    // Writes the record (an Edit without changes writes nothing). An Edit
    // writes only the columns it changed, over the record as the file holds
    // it at the post (DbfTable::Update): another program's change to other
    // columns since Edit is kept, and one to a column this edit changed
    // makes the post fail. When the engine fails the record stays in Edit or
    // Insert with its changes.
    void Post();
    void Cancel();  // a cancelled insert returns to the record selected before
    // Marks the record deleted in the file and drops its row; the next row
    // (or the new last one) becomes current. In Insert it only drops the new
    // record; in Edit the changes are thrown away first.
    void Delete();
    bool Modified() const;

    // Each post is durable when it returns. Between BeginWriteBatch and
    // EndWriteBatch a posted edit without memo text is written in place
    // without an fsync, and EndWriteBatch makes the whole batch durable at
    // once: a walk that changes every record syncs the disk once, not once
    // per record. Closing the set ends a batch still open.
    void BeginWriteBatch();
    void EndWriteBatch();

    // The table of the rows; null when they are the values of a command that
    // do not map to records (IsReadOnly).
    dbase::DbfTable* Table() const;
    // The rows are a command's values (a join, an aggregate, computed or
    // chosen columns), not records: Columns() are the command's columns
    // (a table column taken unchanged keeps its type), and Edit, Insert,
    // Delete and every Set* throw Failure. GetTextAt shows a table column
    // taken unchanged as the table's rows show it and every other value as
    // SQL gave it (NULL as ""), and GetText the same; GetWholeTextAt gives
    // the values as SQL gave them. GetInteger, GetBool and GetDate read the values
    // ('YYYY-MM-DD' for a date).
    bool IsReadOnly() const;

    void AddObserver(ResultSetObserver* observer);
    void RemoveObserver(ResultSetObserver* observer);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace mavora
