#pragma once
// The table engine: one dBASE table (.dbf) with its memo file (.dbt).
//
// This header is the contract between the engine and everything above it
// (the catalogue's result set, mavora-cli, the tests). The byte layout of the
// files is described in DbfFormat.h.
//
// Text is bytes: the engine stores and returns CP1250 bytes unchanged and
// never converts. Record numbers are 0-based physical positions in the file.
//
// Concurrency between processes: an open table holds a shared lock on the
// .dbf for as long as it is open; an exclusive open fails while any other
// process has the table open. Every write holds a short write lock; an append
// re-reads the header under that lock, so two processes appending at once
// never write over each other's record, and Update re-reads the record it
// changes under that lock, so two processes changing different columns of
// one record keep both changes. A writer waits for that lock at most
// 10 seconds (another program stopped in the middle of a write), then fails.
//
// Damage: reading shows what the files hold (a damaged deletion flag reads as
// a present record, a cell that cannot be read keeps its stored text, a memo
// read never goes past the end of the memo file). A header count that
// disagrees with the file's length by more than the one record an
// interrupted append leaves is reported by CountState, and every write is
// refused until Repair has made the table consistent. The record an
// interrupted append left whole is counted when a writer opens the table.
//
// Durability: memo blocks are written before the record that points at them,
// the record before the header count, and a write returns only after fsync.
// A batch append (AppendBatch) keeps that order for every record but syncs
// once for the memos and once for the records: a kill at any instant leaves
// each record whole or absent; a power failure in the middle of a batch may
// leave its last records uncounted or a count the file does not hold yet
// (which Repair mends), never a change to the records stored before it.
// A memo is never rewritten in place: a changed memo gets new blocks. Pack and
// AddColumn build a new pair of files beside the old one and switch over with
// a recoverable commit, so a crash at any instant leaves either the old or the
// new table, complete; the next open finishes or rolls back an interrupted
// switch. RewriteRecords switches the .dbf alone the same way.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shared/Failure.h"
#include "shared/WordedFailure.h"

namespace mavora::dbase {

enum class FieldType : char {
    Character = 'C',
    Numeric = 'N',
    Logical = 'L',
    Date = 'D',
    Memo = 'M',
};

struct FieldDef {
    std::string name;  // up to 10 characters, stored upper case
    FieldType type = FieldType::Character;
    int length = 0;    // bytes in the record: C 1..254, N 1..20, L 1, D 8, M 10
    int decimals = 0;  // numeric only
    friend bool operator==(const FieldDef&, const FieldDef&) = default;
};

// A calendar date; the empty date (all blanks in the file) is year 0.
struct DbfDate {
    int year = 0;
    int month = 0;
    int day = 0;
    bool IsEmpty() const { return year == 0; }
    friend bool operator==(const DbfDate&, const DbfDate&) = default;
};

// Shared and Exclusive open for writing where the files allow it (a table
// whose files may only be read opens for reading); ReadOnly never writes, not
// even to finish an interrupted pack.
enum class OpenMode { Shared, Exclusive, ReadOnly };

// The stored record count against the complete records the file's length
// holds. Consistent: equal, or one more complete record (an append that was
// interrupted before it counted its record). When that record is whole, the
// next open for writing (or append) counts it; a record cut short while it
// was being written stays uncounted and the next append overwrites it.
struct CountState {
    uint32_t stored = 0;
    uint32_t complete = 0;
    bool Consistent() const { return complete == stored || complete == stored + 1; }
    // The records readers see: the counted ones when consistent, otherwise
    // every complete record there is.
    uint32_t Visible() const { return Consistent() ? stored : complete; }
};

class DbfTable;

// One record's bytes in the layout of its table. Reading is tolerant the way
// other dBASE readers are; writing is strict. Field accessors take the index
// of DbfTable::Fields() and throw Failure for an index out of range or a type
// that does not fit the column.
class DbfRecord {
public:
    bool IsDeleted() const;
    void SetDeleted(bool deleted);

    // Character, numeric, logical and date columns as their stored text,
    // trailing blanks removed (numbers and memo pointers, which are right
    // aligned, also without their leading blanks; a memo column gives its
    // pointer text).
    std::string GetText(int field) const;
    // Numeric: the value; blank gives nullopt. Unparsable text throws.
    std::optional<int64_t> GetInteger(int field) const;
    // Logical: T t Y y -> true, F f N n -> false, ? or blank -> nullopt.
    std::optional<bool> GetBool(int field) const;
    // Date: YYYYMMDD; blanks (or zeros) give the empty date. Unparsable throws.
    DbfDate GetDate(int field) const;
    // Memo: the first block of the memo; 0 when the record has none (blanks,
    // NULs, 0). Left-aligned digits are accepted.
    uint32_t GetMemoBlock(int field) const;

    // Character: cut to the column width, padded with blanks. Numeric: right
    // aligned; a value that does not fit the width throws and changes nothing.
    // SetText also takes the text form of the other kinds (a number; T F Y N
    // ? or blank; YYYYMMDD or blank) and throws for anything else; memo
    // columns take SetMemo.
    void SetText(int field, std::string_view text);
    void SetInteger(int field, int64_t value);
    void SetBool(int field, bool value);
    void SetDate(int field, const DbfDate& date);  // empty date writes blanks
    // Memo text to store with the record on the next Write/Append: the engine
    // writes it to new memo blocks first, then the record pointing at them.
    // Empty text stores no blocks and a blank pointer.
    void SetMemo(int field, std::string memoText);
    void ClearPendingMemos();
    // Takes the memo text set for field back out of the record (empty when
    // none is pending); it is no longer pending afterwards.
    std::string TakePendingMemo(int field);

    const std::string& Bytes() const { return m_bytes; }
    // The deletion flag byte as stored (' ' and '*' are the only sound ones).
    char FlagByte() const { return m_bytes.empty() ? ' ' : m_bytes[0]; }
    // The position the record was read from; kNotRead for a new record.
    static constexpr uint32_t kNotRead = UINT32_MAX;
    uint32_t RecordNumber() const { return m_recno; }
    // How failure texts name this record: "record 3 (PORADIE 7)".
    std::string Label(Language language = Language::English) const;
    // Why the cell cannot be read as its type (a number "abc", a date
    // "2026AB15", a logical "x", a damaged memo pointer): the failure text;
    // empty for a readable cell.
    std::string CellProblem(int field) const;

    struct Context {
        std::string tableName;   // "main.dbf in /home/jan/Mavora"
        std::string slovakTableName;  // "main.dbf v priečinku /home/jan/Mavora"
        int labelField = -1;     // the column that names a record to people
        std::string labelName;
    };

private:
    friend class DbfTable;
    std::shared_ptr<const std::vector<FieldDef>> m_fields;
    std::shared_ptr<const std::vector<int>> m_offsets;  // byte offset of each field
    std::string m_bytes;                                 // the whole record, flag byte first
    std::vector<std::pair<int, std::string>> m_pendingMemos;
    std::shared_ptr<const Context> m_context;
    uint32_t m_recno = kNotRead;

    const FieldDef& Check(int field, const char* use, std::initializer_list<FieldType> types) const;
    std::string_view Slice(int field) const;
    // "main.dbf in /x: record 3 (PORADIE 7): ", the start of a failure text.
    std::string Where(Language language = Language::English) const;
    // Fails with "<Where>: <problem>" in both languages.
    [[noreturn]] void Fail(const std::function<std::string(Language)>& problem) const;
};

class DbfTable {
public:
    // Opens a table. The file name is matched ignoring letter case in its
    // folder (main.dbf, main.DBF, MAIN.DBF), and so is its memo file. Throws
    // Failure naming the file when it is missing, damaged, of a level the
    // engine cannot read (a dBASE 7 table it cannot open says so), or locked
    // by another process for an exclusive open.
    static std::unique_ptr<DbfTable> Open(const std::filesystem::path& dbfPath, OpenMode mode);

    // Creates a new empty table with its memo file (dBASE III+ with memo:
    // version 0x83, language byte 0xC8, 512-byte memo blocks). Refuses,
    // creating nothing, when the .dbf or the .dbt exists under any letter case.
    static void Create(const std::filesystem::path& dbfPath, const std::vector<FieldDef>& fields);

    ~DbfTable();
    DbfTable(const DbfTable&) = delete;
    DbfTable& operator=(const DbfTable&) = delete;
    struct Impl;  // the engine's own state, defined in its sources

    const std::filesystem::path& DbfPath() const;
    const std::filesystem::path& MemoPath() const;  // empty when the table has no memo file
    uint8_t VersionByte() const;
    uint8_t LanguageByte() const;
    uint32_t MemoBlockSize() const;
    bool IsExclusive() const;
    std::string TypeName() const { return "DBASE"; }

    const std::vector<FieldDef>& Fields() const;
    // Index of a column by name, ignoring letter case; -1 when absent.
    int FieldIndex(std::string_view name) const;
    // The column whose stored text names a record in failure texts besides
    // its position ("record 3 (PORADIE 7)"); records read later carry it.
    void SetLabelColumn(std::string_view name);

    // Records in the file, deleted ones included. Re-reads the header, so an
    // append by another process is seen; see CountState for a count that
    // disagrees with the file's length.
    uint32_t RecordCount();
    CountState RecordCountState();
    // True when one whole record lies beyond the count: an append wrote it
    // (memo blocks, then the record) and stopped before counting it. Opening
    // the table for writing counts it; until then readers do not see it.
    bool HasUncountedWholeRecord();
    // Records not marked deleted, counted in the file as it is now.
    uint32_t CountLive();

    // A blank record of this table's layout (not deleted, all blanks).
    DbfRecord NewRecord() const;
    // Reads record recno (0-based). Throws when it lies beyond the file.
    DbfRecord Read(uint32_t recno);
    // Reads all records from first to first+count-1 in one pass (for walks).
    std::vector<DbfRecord> ReadRange(uint32_t first, uint32_t count);
    // The same into records (resized to count), reusing the storage of the
    // records it holds: a walk that passes the same vector block after block
    // allocates nothing per record. On a failure records is left empty.
    void ReadRange(uint32_t first, uint32_t count, std::vector<DbfRecord>& records);
    // Rewrites an existing record (its pending memos first), then fsyncs.
    void Write(uint32_t recno, DbfRecord& record);
    // Writes the changes made to a record since it was read over the record
    // as the file holds it now, so that what another program changed in
    // other columns meanwhile is kept. original is the record as read,
    // changed the same record with the changes; a column is changed when its
    // bytes differ from original's or it has pending memo text. Under the
    // write lock the record is read anew, and the changed columns (and the
    // deletion flag, when changed) go over it. When another program changed
    // one of those columns since (the file's bytes differ from original's),
    // or deleted or restored the record, nothing is written and Failure names
    // the column. Afterwards changed holds the record as written; with no
    // change nothing is written.
    void Update(uint32_t recno, const DbfRecord& original, DbfRecord& changed);
    // Appends a record at the end (its pending memos first, then the record,
    // then the header count), then fsyncs. Returns its record number.
    // beforeWrite runs under the write lock before anything is written: the
    // place for a value taken from the table as it is then (the next running
    // number), which no other writer can change until the append is done.
    // A failure before the count is written (a full disk) cuts both files
    // back to what they held before.
    using BeforeAppend = std::function<void(DbfTable& table, DbfRecord& record)>;
    uint32_t Append(DbfRecord& record, const BeforeAppend& beforeWrite = {});
    // Appends records at the end in one pass under one write lock, for many
    // records at once (an import): the pending memos of all of them first
    // (one write, one fsync), then record by record the record with the
    // end-of-file byte after it and the header count that takes it in, then
    // one fsync. At every instant of the pass at most one whole record lies
    // beyond the count, as an interrupted Append leaves it, so a kill at any
    // instant leaves each record either counted and whole or absent; the
    // next open counts that one whole record. beforeWrite runs once under the
    // write lock before anything is written (the place to number the
    // records). Each record stored gets its record number (RecordNumber());
    // a failure leaves the records counted before it stored and made durable
    // as far as the disk allows, and both files cut back after them; those
    // not stored keep kNotRead and their memo texts. Returns the number of
    // the first record.
    using BeforeAppendBatch = std::function<void(DbfTable& table, std::vector<DbfRecord>& records)>;
    uint32_t AppendBatch(std::vector<DbfRecord>& records, const BeforeAppendBatch& beforeWrite = {});

    // The memo text starting at block, as stored (no conversion). Block 0
    // gives empty text. Throws for a block beyond the end of the memo file or
    // a damaged block header.
    std::string ReadMemo(uint32_t block);
    // The same into text, replacing its content. A walk that passes the same
    // string for every memo reads each memo with no extra copy.
    void ReadMemo(uint32_t block, std::string& text);
    // The memo of a record's column; failure texts name the record.
    void ReadMemo(const DbfRecord& record, int field, std::string& text);

    // Exclusive tables only. Pack removes deleted records, compacts the memo
    // file and rewrites the pointers. AddColumn appends a column, empty in
    // every record. Both keep the version byte, language byte and block size.
    void Pack();
    void AddColumn(const FieldDef& field);

    // A walk that changes every record (renumbering, filling a new column)
    // writes each record in place with WriteInPlace, without an fsync, and
    // makes the whole batch durable once with SyncWrites. Each record is
    // written whole under the write lock, so a crash in between leaves some
    // records changed and others not, never a damaged record or header. A
    // record with pending memo text is refused: memos go through Write.
    // Closing the table syncs writes still pending.
    void WriteInPlace(uint32_t recno, const DbfRecord& record);
    void SyncWrites();

    // Exclusive tables only. Writes the .dbf anew beside the old one with
    // change applied to each record in stored order (deleted ones included)
    // and switches over as Pack does, the memo file left as it is: a crash at
    // any instant leaves every record as it was or every record changed.
    // change returns true when it changed the record; it may change the
    // record's cells but not its memo pointers, and gives no memo text. When
    // no record changes nothing is written. Returns the records changed.
    using ChangeRecord = std::function<bool(DbfRecord& record)>;
    uint32_t RewriteRecords(const ChangeRecord& change);

    // Exclusive tables only. Replaces this table's files by copies of the
    // table at source (its .dbf and memo file) through the same switch as
    // Pack, so a crash at any instant leaves the old or the new table. The
    // source is opened shared and left as it is. Afterwards this object
    // holds the new table.
    void ReplaceWith(const std::filesystem::path& source);
    // Exclusive tables only. Writes the table anew through the same
    // crash-safe switch so that it is consistent: the records readers see
    // (all of them, deleted ones kept) and a count that matches them; a
    // damaged deletion flag blank; a cell that cannot be read blank; a memo
    // outside the memo file dropped, one without its end marker kept up to
    // the end of the file, every memo in blocks of its own. more sees each
    // record with its memo texts (by field) after that and may change them,
    // adding a line to changes for each change. Returns one line per change.
    using RepairRecord = std::function<void(DbfRecord& record, std::map<int, std::string>& memos,
                                            std::vector<std::string>& changes)>;
    std::vector<std::string> Repair(const RepairRecord& more = {});

    // Files of an interrupted pack or column addition beside the table.
    enum class Leftovers { None, BeforeCommit, AfterCommit };
    static Leftovers SwitchLeftovers(const std::filesystem::path& dbfPath);

private:
    DbfTable();
    // Pack (nothing given), AddColumn (added) or Repair (repair): builds the
    // new pair and switches.
    void Rebuild(const std::optional<FieldDef>& added, const RepairRecord* repair, std::vector<std::string>* changes);

    std::unique_ptr<Impl> m_impl;
};

}  // namespace mavora::dbase
