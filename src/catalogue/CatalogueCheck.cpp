/*
 * Checks a folder's catalogue table and its memo file without writing to them, and repairs them.
 * CheckFindings locates the table, notes leftover switch files and opens the table read-only. It
 * then collects header findings through ShapeProblems and ColumnProblems. Next it reads the
 * records in batches and checks flags, cells, undefined bytes, memo extents, file-list lines and
 * the stored count; shared running numbers become notes, not problems. RepairCatalogue reruns that
 * check and stops when it finds nothing; otherwise it opens the table for repair, refuses foreign
 * columns, copies the files aside through CopyAside and hands DbfTable::Repair a callback applying
 * the catalogue's line and count rules. The text namespace words every message in English and
 * Slovak.
 */
#include "catalogue/CatalogueCheck.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <map>
#include <optional>
#include <system_error>

#include "catalogue/Catalogue.h"
#include "catalogue/FileListLine.h"
#include "dbase/DbfHeader.h"
#include "dbase/DbfIo.h"
#include "dbase/DbfProblems.h"
#include "dbase/DbfSalvage.h"
#include "dbase/DbfTable.h"
#include "shared/Cp1250.h"
#include "shared/Cp1250Undefined.h"

namespace mavora {
namespace {

using dbase::DbfRecord;
using dbase::DbfTable;
using dbase::FieldType;

// The catalogue's own findings, one wording per kind.
namespace text {

// Each text of check and repair worded once per language; mavora-cli keeps
// the English ones.
bool Slovak(Language language) { return language == Language::Slovak; }

// Each text function returns the Slovak wording only for Language::Slovak and the English one for
// any other value; every caller in this file passes no language, so they all get English.
std::string UnreadableLine(size_t line, std::string_view content, Language language = Language::English) {
    if (Slovak(language))
        return "riadok " + std::to_string(line) + " zoznamu súborov sa nedá prečítať: \"" + std::string(content) + "\"";
    return "file list line " + std::to_string(line) + " cannot be read: \"" + std::string(content) + "\"";
}
std::string CountDiffers(std::string_view stored, size_t lines, Language language = Language::English) {
    if (Slovak(language))
        return "SUBOROV_CD je " + std::string(stored) + ", ale zoznam súborov má " + std::to_string(lines) + " riadkov";
    return "SUBOROV_CD is " + std::string(stored) + ", but the file list has " + std::to_string(lines) + " lines";
}
// committed picks the wording for leftovers past the commit point, which a writing open finishes,
// over the one for earlier leftovers, which it removes; CheckFindings passes true only for
// Leftovers::AfterCommit.
std::string Leftovers(bool committed, Language language = Language::English) {
    if (Slovak(language))
        return committed ? "vedľa tabuľky ležia súbory prerušeného balenia alebo pridania stĺpca, za bodom potvrdenia; "
                           "otvorenie katalógu s právom zápisu (alebo oprava) ho dokončí"
                         : "vedľa tabuľky ležia súbory prerušeného balenia alebo pridania stĺpca (main.dbf.new a "
                           "podobné); otvorenie katalógu s právom zápisu (alebo oprava) ich odstráni";
    return committed ? "files of an interrupted pack or column addition lie beside the table, past its commit point; "
                       "opening the catalogue with write permission (or repair) finishes it"
                     : "files of an interrupted pack or column addition lie beside the table (main.dbf.new and the "
                       "like); opening the catalogue with write permission (or repair) removes them";
}
std::string LineDropped(size_t line, std::string_view content, Language language = Language::English) {
    if (Slovak(language))
        return "riadok " + std::to_string(line) + " zoznamu súborov sa nedal prečítať a bol vypustený: \"" +
               std::string(content) + "\"";
    return "file list line " + std::to_string(line) + " could not be read and is dropped: \"" + std::string(content) +
           "\"";
}
// An empty previous value is shown as "(blank)": was "" with 3 lines gives "SUBOROV_CD (blank) is
// now 3, the number of lines".
std::string CountSet(std::string_view was, size_t lines, Language language = Language::English) {
    if (Slovak(language))
        return "SUBOROV_CD " + std::string(was.empty() ? "(prázdne)" : was) + " je teraz " + std::to_string(lines) +
               ", počet riadkov";
    return "SUBOROV_CD " + std::string(was.empty() ? "(blank)" : was) + " is now " + std::to_string(lines) +
           ", the number of lines";
}
std::string SharedNumber(std::string_view earlier, Language language = Language::English) {
    if (Slovak(language))
        return "jeho poradové číslo má aj " + std::string(earlier) +
               " (poznámka: poradové čísla sa môžu opakovať, nie je to chyba)";
    return "its running number is also that of " + std::string(earlier) +
           " (a note: running numbers may repeat; this is no fault)";
}
std::string EmptyLine(size_t line, Language language = Language::English) {
    if (Slovak(language)) return "riadok " + std::to_string(line) + " zoznamu súborov je prázdny";
    return "file list line " + std::to_string(line) + " is empty";
}
std::string EmptyLinesDropped(size_t count, Language language = Language::English) {
    if (Slovak(language)) return std::to_string(count) + " prázdnych riadkov zoznamu súborov bolo vypustených";
    // Only the English wording picks singular or plural: 1 gives "1 empty file list line was
    // dropped", 2 gives "2 empty file list lines were dropped".
    return std::to_string(count) + " empty file list line" + (count == 1 ? " was" : "s were") + " dropped";
}
std::string UndefinedBytes(std::string_view column, size_t count, Language language = Language::English) {
    if (Slovak(language))
        return "stĺpec " + std::string(column) + " obsahuje " + std::to_string(count) +
               " bajtov, ktoré Windows-1250 nedefinuje (0x81 0x83 0x88 0x90 0x98)";
    return "the column " + std::string(column) + " holds " + std::to_string(count) + " byte" +
           (count == 1 ? "" : "s") + " that Windows-1250 leaves undefined (0x81 0x83 0x88 0x90 0x98)";
}
std::string MemoColumnWithoutMemoVersion(std::string_view column, Language language = Language::English) {
    if (Slovak(language))
        return "bajt verzie je 0x03 (tabuľka bez poznámok), ale tabuľka má stĺpec poznámok " + std::string(column) +
               "; iné programy pre dBASE ju odmietnu";
    return "the version byte is 0x03 (a table without memos), but the table has the memo column " +
           std::string(column) + "; other dBASE readers refuse it";
}
std::string ColumnMissing(std::string_view column, size_t position, Language language = Language::English) {
    if (Slovak(language))
        return "chýba stĺpec " + std::string(column) + " (na pozícii " + std::to_string(position) + ")";
    return "the column " + std::string(column) + " is missing (position " + std::to_string(position) + ")";
}
std::string ColumnOutOfOrder(std::string_view column, size_t position, std::string_view expected,
                             Language language = Language::English) {
    if (Slovak(language))
        return "stĺpec " + std::string(column) + " stojí na pozícii " + std::to_string(position) + ", kde katalóg má " +
               std::string(expected) + " (poradie úrovní schémy)";
    return "the column " + std::string(column) + " stands at position " + std::to_string(position) +
           ", where the catalogue has " + std::string(expected) + " (the order of the schema levels)";
}
// An empty expected name leaves out the clause saying which column belongs at that position.
std::string UnknownColumn(std::string_view column, size_t position, std::string_view expected,
                          Language language = Language::English) {
    if (Slovak(language))
        return "stĺpec " + std::string(column) + " na pozícii " + std::to_string(position) +
               " nie je stĺpcom katalógu" + (expected.empty() ? "" : " (patrí tam " + std::string(expected) + ")");
    return "the column " + std::string(column) + " at position " + std::to_string(position) +
           " is not a column of the catalogue" + (expected.empty() ? "" : " (" + std::string(expected) + " belongs there)");
}
std::string ColumnOfWrongType(std::string_view column, std::string_view type, std::string_view needed,
                              Language language = Language::English) {
    if (Slovak(language))
        return "stĺpec " + std::string(column) + " je typu " + std::string(type) + ", katalóg potrebuje " +
               std::string(needed);
    return "the column " + std::string(column) + " is of type " + std::string(type) + ", the catalogue needs " +
           std::string(needed);
}
std::string NothingToRepair(Language language = Language::English) {
    if (Slovak(language)) return "kontrola nenašla nič na opravu; katalóg ostal nezmenený";
    return "check finds nothing to repair; the catalogue is left as it is";
}
std::string CopiedTo(std::string_view file, const std::filesystem::path& copy, Language language = Language::English) {
    if (Slovak(language)) return std::string(file) + " skopírovaný do " + copy.string();
    return std::string(file) + " copied to " + copy.string();
}
}  // namespace text

// The is_directory call takes an error_code, so a status error counts as no folder instead of
// throwing; both failures name dir joined with kCatalogueTable, whatever name the search matched.
std::filesystem::path FindTable(const std::filesystem::path& dir) {
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec))
        dbase::io::Fail(dir / kCatalogueTable, [](Language l) { return dbase::problem::NoFolder(l); });
    // An empty result from FindNoCase means no entry of dir matched.
    const std::filesystem::path found = dbase::io::FindNoCase(dir, kCatalogueTable);
    if (found.empty()) dbase::io::Fail(dir / kCatalogueTable, [](Language l) { return dbase::problem::NoTable(l); });
    return found;
}

// Accepts only text that from_chars reads whole as a base-10 int64_t: "42" gives 42 and "-3" gives
// -3, but "", " 42", "+42", "42 " and values past the range give nullopt, which never equals a
// line count.
std::optional<int64_t> WholeNumber(const std::string& text) {
    int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Lines of a file list that are not empty, and those of them that cannot be read.
struct LineCount {
    // Counts every line that is not Empty, readable or not, so unreadable lines are part of this
    // number.
    size_t lines = 0;
    std::vector<std::pair<size_t, std::string>> unreadable;  // 1-based line number, text
    std::vector<size_t> empty;                               // 1-based line numbers
};

LineCount CountLines(const std::string& memo) {
    LineCount count;
    const std::vector<std::string> lines = SplitMemoLines(memo);
    for (size_t i = 0; i < lines.size(); ++i) {
        FileListEntry entry;
        const ParseResult result = ParseFileListLine(lines[i], entry);
        if (result == ParseResult::Empty) {
            count.empty.push_back(i + 1);
            continue;
        }
        ++count.lines;
        if (result == ParseResult::Unmapped) count.unreadable.emplace_back(i + 1, lines[i]);
    }
    return count;
}

// Counts the bytes of text for which Cp1250Undefined is true; callers use a result of 0 as false.
size_t CountUndefined(std::string_view text) {
    size_t count = 0;
    for (unsigned char c : text) count += Cp1250Undefined(c) ? 1 : 0;
    return count;
}

// A memo's span in the memo file, in blocks from first up to but not including end, with the label
// of the record that points to it.
struct Extent {
    uint64_t first, end;
    std::string label;
};

// The shape the catalogue's readers rely on: the columns in the order of the
// schema levels with their types, a version byte that announces the memo
// file, and a record count the file holds.
std::vector<std::string> ColumnProblems(const std::vector<dbase::FieldDef>& fields, const std::string& tableName) {
    std::vector<std::string> found;
    const std::vector<dbase::FieldDef> schema = CatalogueColumns();
    const auto inSchema = [&](const std::string& name) {
        return std::any_of(schema.begin(), schema.end(), [&](const dbase::FieldDef& f) { return f.name == name; });
    };
    // Base columns 1 to 6, then the level columns; POZIC and D_POZIC come as a pair.
    constexpr size_t kBaseColumns = 6;
    // At least the six base columns are walked, and 9 positions when the table has exactly 8
    // columns, so a lone half of the pair shows up as a missing ninth column. Example: 3 columns
    // walk 6 positions and report 4 to 6 missing; 8 walk 9 and report position 9 when the schema
    // has it; 11 walk 11.
    const size_t expected = std::max(fields.size() == 8 ? size_t(9) : fields.size(), kBaseColumns);
    for (size_t i = 0; i < expected; ++i) {
        // Positions past the table's last column are missing, but only those the schema itself has
        // are reported.
        if (i >= fields.size()) {
            if (i < schema.size()) found.push_back(tableName + ": " + text::ColumnMissing(schema[i].name, i + 1));
            continue;
        }
        const dbase::FieldDef& field = fields[i];
        const std::string wanted = i < schema.size() ? schema[i].name : std::string();
        // The right name at the right position is checked for its type, a catalogue column
        // elsewhere is out of order, any other name is unknown; each position gives at most one
        // finding.
        if (field.name == wanted) {
            if (field.type != schema[i].type)
                found.push_back(tableName + ": " + text::ColumnOfWrongType(field.name, dbase::FieldTypeWord(field.type),
                                                                          dbase::FieldTypeWord(schema[i].type)));
        } else if (inSchema(field.name)) {
            found.push_back(tableName + ": " + text::ColumnOutOfOrder(field.name, i + 1, wanted));
        } else {
            found.push_back(tableName + ": " + text::UnknownColumn(field.name, i + 1, wanted));
        }
    }
    return found;
}

// Reads only the header and counts, not the records. The uncounted-record check runs only when
// stored count and file length agree, so one table gives at most one of the two count findings.
std::vector<std::string> ShapeProblems(DbfTable& table, const std::string& tableName) {
    std::vector<std::string> found;
    const dbase::CountState count = table.RecordCountState();
    if (!count.Consistent()) found.push_back(tableName + ": " + dbase::problem::CountMismatch(count.stored, count.complete));
    if (count.Consistent() && table.HasUncountedWholeRecord())
        found.push_back(tableName + ": " + dbase::problem::UncountedRecord(count.stored + 1, count.stored));
    const auto& fields = table.Fields();
    for (std::string& line : ColumnProblems(fields, tableName)) found.push_back(std::move(line));
    // A version byte of 0x03 with any memo column gives a single finding, naming the first memo
    // column; the break stops further ones.
    if (table.VersionByte() == 0x03)
        for (const dbase::FieldDef& field : fields)
            if (field.type == FieldType::Memo) {
                found.push_back(tableName + ": " + text::MemoColumnWithoutMemoVersion(field.name));
                break;
            }
    return found;
}

}  // namespace

// FindTable runs outside the try, so whatever it raises for a missing folder or table reaches the
// caller instead of becoming a finding. Leftovers are looked for before the open and are only
// reported.
std::vector<CheckFinding> CheckFindings(const std::filesystem::path& dir) {
    std::vector<CheckFinding> found;
    // Everything added through problem is a problem; only the shared running number below is
    // pushed directly, as a note.
    const auto problem = [&found](std::string line) { found.push_back({std::move(line), true}); };
    const std::filesystem::path dbfPath = FindTable(dir);
    const std::string tableName = dbase::io::DisplayName(dbfPath);
    const DbfTable::Leftovers leftovers = DbfTable::SwitchLeftovers(dbfPath);
    if (leftovers != DbfTable::Leftovers::None)
        problem(tableName + ": " + text::Leftovers(leftovers == DbfTable::Leftovers::AfterCommit));

    std::unique_ptr<DbfTable> table;
    // A table that cannot be opened adds the open's message after any leftovers finding, and the
    // check ends there without reading records.
    try {
        table = DbfTable::Open(dbfPath, dbase::OpenMode::ReadOnly);
    } catch (const Failure& failure) {
        problem(failure.what());
        return found;
    }
    // Set before ShapeProblems and the record reads, whose messages all use Label().
    table->SetLabelColumn(kPORADIE);
    for (std::string& line : ShapeProblems(*table, tableName)) problem(std::move(line));
    // Read again here for Visible(), which bounds the records read below.
    const dbase::CountState count = table->RecordCountState();

    const auto& fields = table->Fields();
    // A FieldIndex below 0 means the column is absent; the checks that need it are then skipped,
    // and listField never equals a field index.
    const int numberField = table->FieldIndex(kPORADIE);
    const int countField = table->FieldIndex(kSUBOROV_CD);
    const int listField = table->FieldIndex(kSUBORY);
    const std::string memoName = table->MemoPath().empty() ? std::string() : dbase::io::DisplayName(table->MemoPath());
    // Maps each running number to the label of the first record that holds it, so later holders
    // get a note naming that first record.
    std::map<int64_t, std::string> numbers;
    std::vector<Extent> extents;
    // One buffer reused by every ReadMemo call, holding the memo of the current field.
    std::string memo;
    const uint32_t visible = count.Visible();
    // Each ReadRange call holds at most 512 records: with 1300 visible records the batches start
    // at 0, 512 and 1024, the last one holding 276.
    for (uint32_t first = 0; first < visible; first += 512) {
        for (const DbfRecord& record : table->ReadRange(first, std::min<uint32_t>(512, visible - first))) {
            const std::string where = tableName + ": " + record.Label() + ": ";
            // The flag is checked on every record, deleted or not; only IsDeleted() records then
            // skip the cell checks.
            if (record.FlagByte() != ' ' && record.FlagByte() != '*')
                problem(where + dbase::problem::DamagedFlag(uint8_t(record.FlagByte())));
            if (record.IsDeleted()) continue;
            for (size_t i = 0; i < fields.size(); ++i) {
                const int field = int(i);
                // An unreadable cell is reported with CellProblem's own text, and none of the
                // later checks run on that cell, including the list and count checks of the
                // kSUBORY cell.
                const std::string cellProblem = record.CellProblem(field);
                if (!cellProblem.empty()) {
                    problem(cellProblem);
                    continue;
                }
                if (fields[i].type == FieldType::Character) {
                    if (const size_t undefined = CountUndefined(record.GetText(field)))
                        problem(where + text::UndefinedBytes(fields[i].name, undefined));
                }
                if (fields[i].type != FieldType::Memo) continue;
                // The block number is taken before ReadMemo fills memo; a failed read is reported
                // and the cell's byte, extent, list and count checks are skipped.
                const uint32_t block = record.GetMemoBlock(field);
                try {
                    table->ReadMemo(record, field, memo);
                } catch (const Failure& failure) {
                    problem(failure.what());
                    continue;
                }
                if (const size_t undefined = CountUndefined(memo))
                    problem(memoName + ": " + record.Label() + ": " + text::UndefinedBytes(fields[i].name, undefined));
                // Only a memo with a block and content gets an extent; its length in blocks rounds
                // up after adding 8 bytes for version 0x8B and 2 otherwise. Example: 1000 bytes at
                // 0x8B with 512-byte blocks make 1008, so (1008 + 511) / 512 = 2 blocks; 510 bytes
                // at another version make 512, exactly 1 block.
                if (block != 0 && !memo.empty()) {
                    const uint64_t bytes = memo.size() + (table->VersionByte() == 0x8B ? 8 : 2);
                    const uint64_t size = table->MemoBlockSize();
                    extents.push_back({block, block + (bytes + size - 1) / size, record.Label()});
                }
                // Only the kSUBORY column goes on to the file-list checks.
                if (field != listField) continue;
                // Empty and unreadable lines each give one finding with their 1-based line number.
                const LineCount lines = CountLines(memo);
                for (size_t line : lines.empty)
                    problem(memoName + ": " + record.Label() + ": " + text::EmptyLine(line));
                for (const auto& [line, content] : lines.unreadable)
                    problem(memoName + ": " + record.Label() + ": " + text::UnreadableLine(line, content));
                // The stored count is compared only when its cell is readable. Unreadable list
                // lines count here, so 3 good lines and 1 unreadable one expect 4; repair drops
                // that line and stores 3, which a later check accepts.
                if (countField >= 0 && record.CellProblem(countField).empty()) {
                    const std::string stored = record.GetText(countField);
                    // A blank or non-numeric stored value never equals the count, so it is always
                    // reported, an empty one shown as "blank".
                    if (WholeNumber(stored) != std::optional<int64_t>(int64_t(lines.lines)))
                        problem(where + text::CountDiffers(stored.empty() ? "blank" : stored, lines.lines));
                }
            }
            // Runs once per record after its fields, only for a readable cell that WholeNumber
            // accepts. Since emplace keeps the first label, three records sharing 7 give two
            // notes, both naming the first.
            if (numberField >= 0 && record.CellProblem(numberField).empty()) {
                if (const std::optional<int64_t> number = WholeNumber(record.GetText(numberField))) {
                    const auto [it, added] = numbers.emplace(*number, record.Label());
                    if (!added) found.push_back({where + text::SharedNumber(it->second), false});
                }
            }
        }
    }
    // Sorting by first block lets each extent be compared with the one before it: A at [10, 12)
    // and B at [11, 13) are reported as overlapping at block 11.
    std::sort(extents.begin(), extents.end(), [](const Extent& a, const Extent& b) { return a.first < b.first; });
    for (size_t i = 1; i < extents.size(); ++i)
        if (extents[i].first < extents[i - 1].end)
            problem(memoName + ": the memos of " + extents[i - 1].label + " and " + extents[i].label +
                    " overlap at block " + std::to_string(extents[i].first));
    return found;
}

// Keeps the problem texts in their order and drops the notes; an empty result means the catalogue
// checks clean, which RepairCatalogue uses to decide whether to act.
std::vector<std::string> CheckCatalogue(const std::filesystem::path& dir) {
    std::vector<std::string> problems;
    for (CheckFinding& finding : CheckFindings(dir))
        if (finding.problem) problems.push_back(std::move(finding.text));
    return problems;
}

// Any Failure from finding or opening the table gives an empty list rather than a message.
std::vector<std::string> CatalogueShapeProblems(const std::filesystem::path& dir) {
    try {
        const std::filesystem::path dbfPath = FindTable(dir);
        std::unique_ptr<DbfTable> table = DbfTable::Open(dbfPath, dbase::OpenMode::ReadOnly);
        return ShapeProblems(*table, dbase::io::DisplayName(dbfPath));
    } catch (const Failure&) {
        return {};  // the command's own open says what is wrong
    }
}

namespace {

// The first free name of copy, copy.2, copy.3, ...
std::filesystem::path FreeName(const std::filesystem::path& copy) {
    std::error_code ec;
    // symlink_status makes a link of that name count as taken even when it points nowhere, while a
    // status error lets the name count as free. Example: with main.dbf.broken and
    // main.dbf.broken.2 present, main.dbf.broken.3 is returned.
    if (!std::filesystem::exists(std::filesystem::symlink_status(copy, ec))) return copy;
    for (int n = 2;; ++n) {
        std::filesystem::path candidate = copy;
        candidate += ".";
        candidate += std::to_string(n);
        if (!std::filesystem::exists(std::filesystem::symlink_status(candidate, ec))) return candidate;
    }
}

// Copies file beside itself as file.broken (or .broken.2, ...): written under
// a temporary name, synced and renamed, so that a copy under its final name
// is always whole; a failed copy leaves no temporary file behind.
std::filesystem::path CopyAside(const std::filesystem::path& file) {
    std::filesystem::path copy = file;
    copy += ".broken";
    copy = FreeName(copy);
    // The part file sits in the copy's own folder, so the rename below stays within one folder.
    std::filesystem::path part = copy;
    part += ".part";
    std::error_code ec;
    std::filesystem::remove(part, ec);  // left by a repair that was killed while copying
    try {
        // copy_options::none makes copy_file fail if part already exists, which the removal above
        // guards against. A false return with no error code is reported as EIO, and the failure
        // names the final copy's path.
        if (!std::filesystem::copy_file(file, part, std::filesystem::copy_options::none, ec) || ec)
            dbase::io::FailErrno(copy, dbase::problem::Step::Copy, ec ? ec.value() : EIO, file.filename().string());
        {
            // The handle's scope ends before the rename, so the data is synced first.
            dbase::io::FileHandle handle = dbase::io::OpenFile(part, false);
            dbase::io::SyncData(handle.Get(), part);
        }
        dbase::io::Rename(part, copy);
        dbase::io::SyncDir(copy.parent_path());
    } catch (...) {
        // Any failure, including one from Rename or SyncDir, removes the part file and rethrows;
        // the final name only comes into being through the rename.
        std::filesystem::remove(part, ec);
        throw;
    }
    return copy;
}

}  // namespace

// Order matters: the full check decides whether to act, leftovers are read before
// OpenTableForRepair resolves them, columns are vetted before any copy is made, and the copies are
// made before Repair rewrites the files.
std::vector<std::string> RepairCatalogue(const std::filesystem::path& dir) {
    std::vector<std::string> done;
    const std::filesystem::path dbfPath = FindTable(dir);
    // A catalogue that checks clean is left alone: no copies, no rewrite.
    if (CheckCatalogue(dir).empty())
        return {dbase::io::DisplayName(dbfPath) + ": " + text::NothingToRepair()};
    // Read before the table is opened, as afterwards the leftovers are gone and the report line
    // below could not tell which case it was.
    const DbfTable::Leftovers leftovers = DbfTable::SwitchLeftovers(dbfPath);
    // Opening for writing finishes or rolls back an interrupted switch.
    std::vector<std::string> salvaged;
    std::unique_ptr<DbfTable> table = dbase::OpenTableForRepair(dbfPath, salvaged);
    // Columns that are not the catalogue's cannot be told apart from another
    // table: rewriting it by the catalogue's rules could only do harm.
    const std::vector<std::string> columns = ColumnProblems(table->Fields(), dbase::io::DisplayName(table->DbfPath()));
    if (!columns.empty()) {
        std::string all;
        // Example: two findings A and B give "A; B; repair leaves a table whose columns are not
        // the catalogue's as it is", and no copy is made.
        for (const std::string& line : columns) all += (all.empty() ? "" : "; ") + line;
        throw Failure(all + "; repair leaves a table whose columns are not the catalogue's as it is");
    }
    if (leftovers != DbfTable::Leftovers::None)
        done.push_back(dbase::io::DisplayName(table->DbfPath()) + ": " +
                       (leftovers == DbfTable::Leftovers::AfterCommit
                            ? "the interrupted pack or column addition was finished"
                            : "the files of an interrupted pack or column addition were removed"));
    table->SetLabelColumn(kPORADIE);
    // The table is copied before the memo file, and both copy lines come before the salvage lines
    // that the open produced.
    done.push_back(text::CopiedTo(table->DbfPath().filename().string(), CopyAside(table->DbfPath())));
    std::error_code ec;
    // The memo file is copied only when the table has a memo path and a file exists there; an
    // error from exists counts as absent.
    if (!table->MemoPath().empty() && std::filesystem::exists(table->MemoPath(), ec))
        done.push_back(text::CopiedTo(table->MemoPath().filename().string(), CopyAside(table->MemoPath())));
    done.insert(done.end(), salvaged.begin(), salvaged.end());

    const int countField = table->FieldIndex(kSUBOROV_CD);
    const int listField = table->FieldIndex(kSUBORY);
    const std::string tableName = dbase::io::DisplayName(table->DbfPath());
    const std::string memoName = table->MemoPath().empty() ? std::string() : dbase::io::DisplayName(table->MemoPath());
    const auto& fields = table->Fields();
    // The callback changes record and the entries of memos in place and reports each change as one
    // line in lines; the lines Repair returns are added after the copy and salvage lines.
    const std::vector<std::string> changes = table->Repair(
        [&](DbfRecord& record, std::map<int, std::string>& memos, std::vector<std::string>& lines) {
            // Deleted records are left as they are.
            if (record.IsDeleted()) return;
            const std::string where = tableName + ": " + record.Label() + ": ";
            // Bytes no Windows-1250 reader can decode become "?".
            for (size_t i = 0; i < fields.size(); ++i) {
                const int field = int(i);
                // A character cell is rewritten only when it is readable and at least one byte was
                // replaced; a memo field is handled only when memos has an entry for it, and is
                // changed in place in the map.
                if (fields[i].type == FieldType::Character && record.CellProblem(field).empty()) {
                    std::string cell = record.GetText(field);
                    if (const size_t replaced = ReplaceUndefinedCp1250(cell)) {
                        record.SetText(field, cell);
                        lines.push_back(where + dbase::problem::UndefinedBytesReplaced(fields[i].name, replaced));
                    }
                } else if (fields[i].type == FieldType::Memo && memos.count(field)) {
                    if (const size_t replaced = ReplaceUndefinedCp1250(memos[field]))
                        lines.push_back(memoName + ": " + record.Label() + ": " +
                                        dbase::problem::UndefinedBytesReplaced(fields[i].name, replaced));
                }
            }
            if (listField >= 0 && memos.count(listField)) {
                std::string& memo = memos[listField];
                std::vector<std::string> kept;
                size_t empty = 0;
                const std::vector<std::string> split = SplitMemoLines(memo);
                for (size_t i = 0; i < split.size(); ++i) {
                    FileListEntry entry;
                    const ParseResult result = ParseFileListLine(split[i], entry);
                    if (result == ParseResult::Unmapped) {
                        lines.push_back(memoName + ": " + record.Label() + ": " + text::LineDropped(i + 1, split[i]));
                        continue;
                    }
                    if (result == ParseResult::Empty) {
                        ++empty;
                        continue;
                    }
                    kept.push_back(split[i]);
                }
                if (empty > 0) lines.push_back(memoName + ": " + record.Label() + ": " + text::EmptyLinesDropped(empty));
                // The memo is rebuilt only when a line was dropped, so a list with nothing to drop
                // keeps its bytes unchanged; a rebuilt one ends every line with CRLF.
                if (kept.size() != split.size()) memo = JoinMemoLines(kept);
                // SUBOROV_CD is set whenever its stored text is not the kept count as a whole
                // number, even when no line was dropped: "" with 3 kept lines is set to 3.
                if (countField >= 0) {
                    const size_t count = kept.size();
                    const std::string stored = record.GetText(countField);
                    if (WholeNumber(stored) != std::optional<int64_t>(int64_t(count))) {
                        record.SetInteger(countField, int64_t(count));
                        lines.push_back(where + text::CountSet(stored, count));
                    }
                }
            }
        });
    done.insert(done.end(), changes.begin(), changes.end());
    return done;
}

}  // namespace mavora
