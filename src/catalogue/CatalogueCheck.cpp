#include "catalogue/CatalogueCheck.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <map>
#include <optional>
#include <system_error>

#include "catalogue/Catalogue.h"
#include "catalogue/FileListLine.h"
#include "dbase/DbfIo.h"
#include "dbase/DbfProblems.h"
#include "dbase/DbfTable.h"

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
std::string NumberTaken(std::string_view earlier, Language language = Language::English) {
    if (Slovak(language)) return "jeho poradové číslo má aj " + std::string(earlier);
    return "its running number is also that of " + std::string(earlier);
}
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
std::string CountSet(std::string_view was, size_t lines, Language language = Language::English) {
    if (Slovak(language))
        return "SUBOROV_CD " + std::string(was.empty() ? "(prázdne)" : was) + " je teraz " + std::to_string(lines) +
               ", počet riadkov";
    return "SUBOROV_CD " + std::string(was.empty() ? "(blank)" : was) + " is now " + std::to_string(lines) +
           ", the number of lines";
}
std::string Renumbered(int64_t was, int64_t now, Language language = Language::English) {
    if (Slovak(language))
        return "poradové číslo " + std::to_string(was) + " už mal skorší záznam; teraz je " + std::to_string(now);
    return "the running number " + std::to_string(was) + " was taken by an earlier record; it is now " +
           std::to_string(now);
}
std::string CopiedTo(std::string_view file, const std::filesystem::path& copy, Language language = Language::English) {
    if (Slovak(language)) return std::string(file) + " skopírovaný do " + copy.string();
    return std::string(file) + " copied to " + copy.string();
}
}  // namespace text

std::filesystem::path FindTable(const std::filesystem::path& dir) {
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec))
        dbase::io::Fail(dir / kCatalogueTable, [](Language l) { return dbase::problem::NoFolder(l); });
    const std::filesystem::path found = dbase::io::FindNoCase(dir, kCatalogueTable);
    if (found.empty()) dbase::io::Fail(dir / kCatalogueTable, [](Language l) { return dbase::problem::NoTable(l); });
    return found;
}

std::optional<int64_t> WholeNumber(const std::string& text) {
    int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Lines of a file list that are not empty, and those of them that cannot be read.
struct LineCount {
    size_t lines = 0;
    std::vector<std::pair<size_t, std::string>> unreadable;  // 1-based line number, text
};

LineCount CountLines(const std::string& memo) {
    LineCount count;
    const std::vector<std::string> lines = SplitMemoLines(memo);
    for (size_t i = 0; i < lines.size(); ++i) {
        FileListEntry entry;
        const ParseResult result = ParseFileListLine(lines[i], entry);
        if (result == ParseResult::Empty) continue;
        ++count.lines;
        if (result == ParseResult::Unmapped) count.unreadable.emplace_back(i + 1, lines[i]);
    }
    return count;
}

struct Extent {
    uint64_t first, end;
    std::string label;
};

}  // namespace

std::vector<std::string> CheckCatalogue(const std::filesystem::path& dir) {
    std::vector<std::string> found;
    const std::filesystem::path dbfPath = FindTable(dir);
    const std::string tableName = dbase::io::DisplayName(dbfPath);
    const DbfTable::Leftovers leftovers = DbfTable::SwitchLeftovers(dbfPath);
    if (leftovers != DbfTable::Leftovers::None)
        found.push_back(tableName + ": " + text::Leftovers(leftovers == DbfTable::Leftovers::AfterCommit));

    std::unique_ptr<DbfTable> table;
    try {
        table = DbfTable::Open(dbfPath, dbase::OpenMode::ReadOnly);
    } catch (const Failure& failure) {
        found.push_back(failure.what());
        return found;
    }
    table->SetLabelColumn(kPORADIE);
    const dbase::CountState count = table->RecordCountState();
    if (!count.Consistent()) found.push_back(tableName + ": " + dbase::problem::CountMismatch(count.stored, count.complete));
    if (count.Consistent() && table->HasUncountedWholeRecord())
        found.push_back(tableName + ": " + dbase::problem::UncountedRecord(count.stored + 1, count.stored));

    const auto& fields = table->Fields();
    const int numberField = table->FieldIndex(kPORADIE);
    const int countField = table->FieldIndex(kSUBOROV_CD);
    const int listField = table->FieldIndex(kSUBORY);
    const std::string memoName = table->MemoPath().empty() ? std::string() : dbase::io::DisplayName(table->MemoPath());
    std::map<int64_t, std::string> numbers;
    std::vector<Extent> extents;
    std::string memo;
    const uint32_t visible = count.Visible();
    for (uint32_t first = 0; first < visible; first += 512) {
        for (const DbfRecord& record : table->ReadRange(first, std::min<uint32_t>(512, visible - first))) {
            const std::string where = tableName + ": " + record.Label() + ": ";
            if (record.FlagByte() != ' ' && record.FlagByte() != '*')
                found.push_back(where + dbase::problem::DamagedFlag(uint8_t(record.FlagByte())));
            if (record.IsDeleted()) continue;
            for (size_t i = 0; i < fields.size(); ++i) {
                const int field = int(i);
                const std::string problem = record.CellProblem(field);
                if (!problem.empty()) {
                    found.push_back(problem);
                    continue;
                }
                if (fields[i].type != FieldType::Memo) continue;
                const uint32_t block = record.GetMemoBlock(field);
                try {
                    table->ReadMemo(record, field, memo);
                } catch (const Failure& failure) {
                    found.push_back(failure.what());
                    continue;
                }
                if (block != 0 && !memo.empty()) {
                    const uint64_t bytes = memo.size() + (table->VersionByte() == 0x8B ? 8 : 2);
                    const uint64_t size = table->MemoBlockSize();
                    extents.push_back({block, block + (bytes + size - 1) / size, record.Label()});
                }
                if (field != listField) continue;
                const LineCount lines = CountLines(memo);
                for (const auto& [line, content] : lines.unreadable)
                    found.push_back(memoName + ": " + record.Label() + ": " + text::UnreadableLine(line, content));
                if (countField >= 0 && record.CellProblem(countField).empty()) {
                    const std::string stored = record.GetText(countField);
                    if (WholeNumber(stored) != std::optional<int64_t>(int64_t(lines.lines)))
                        found.push_back(where + text::CountDiffers(stored.empty() ? "blank" : stored, lines.lines));
                }
            }
            if (numberField >= 0 && record.CellProblem(numberField).empty()) {
                if (const std::optional<int64_t> number = WholeNumber(record.GetText(numberField))) {
                    const auto [it, added] = numbers.emplace(*number, record.Label());
                    if (!added) found.push_back(where + text::NumberTaken(it->second));
                }
            }
        }
    }
    std::sort(extents.begin(), extents.end(), [](const Extent& a, const Extent& b) { return a.first < b.first; });
    for (size_t i = 1; i < extents.size(); ++i)
        if (extents[i].first < extents[i - 1].end)
            found.push_back(memoName + ": the memos of " + extents[i - 1].label + " and " + extents[i].label +
                            " overlap at block " + std::to_string(extents[i].first));
    return found;
}

namespace {

// The first free name of copy, copy.2, copy.3, ...
std::filesystem::path FreeName(const std::filesystem::path& copy) {
    std::error_code ec;
    if (!std::filesystem::exists(std::filesystem::symlink_status(copy, ec))) return copy;
    for (int n = 2;; ++n) {
        std::filesystem::path candidate = copy;
        candidate += ".";
        candidate += std::to_string(n);
        if (!std::filesystem::exists(std::filesystem::symlink_status(candidate, ec))) return candidate;
    }
}

std::filesystem::path CopyAside(const std::filesystem::path& file) {
    std::filesystem::path copy = file;
    copy += ".broken";
    copy = FreeName(copy);
    std::error_code ec;
    if (!std::filesystem::copy_file(file, copy, std::filesystem::copy_options::none, ec) || ec)
        dbase::io::FailErrno(copy, dbase::problem::Step::Copy, ec ? ec.value() : EIO, file.filename().string());
    dbase::io::FileHandle handle = dbase::io::OpenFile(copy, false);
    dbase::io::SyncData(handle.Get(), copy);
    return copy;
}

}  // namespace

std::vector<std::string> RepairCatalogue(const std::filesystem::path& dir) {
    std::vector<std::string> done;
    const std::filesystem::path dbfPath = FindTable(dir);
    const DbfTable::Leftovers leftovers = DbfTable::SwitchLeftovers(dbfPath);
    // Opening for writing finishes or rolls back an interrupted switch.
    std::unique_ptr<DbfTable> table = DbfTable::Open(dbfPath, dbase::OpenMode::Exclusive);
    if (leftovers != DbfTable::Leftovers::None)
        done.push_back(dbase::io::DisplayName(table->DbfPath()) + ": " +
                       (leftovers == DbfTable::Leftovers::AfterCommit
                            ? "the interrupted pack or column addition was finished"
                            : "the files of an interrupted pack or column addition were removed"));
    table->SetLabelColumn(kPORADIE);
    done.push_back(text::CopiedTo(table->DbfPath().filename().string(), CopyAside(table->DbfPath())));
    if (!table->MemoPath().empty())
        done.push_back(text::CopiedTo(table->MemoPath().filename().string(), CopyAside(table->MemoPath())));

    const int numberField = table->FieldIndex(kPORADIE);
    const int countField = table->FieldIndex(kSUBOROV_CD);
    const int listField = table->FieldIndex(kSUBORY);
    // The highest running number of a live record, so a number given twice
    // can get one that no record has.
    int64_t highest = 0;
    const uint32_t visible = table->RecordCount();
    if (numberField >= 0)
        for (uint32_t first = 0; first < visible; first += 512)
            for (const DbfRecord& r : table->ReadRange(first, std::min<uint32_t>(512, visible - first)))
                if (!r.IsDeleted() && r.CellProblem(numberField).empty())
                    highest = std::max(highest, WholeNumber(r.GetText(numberField)).value_or(0));

    const std::string tableName = dbase::io::DisplayName(table->DbfPath());
    const std::string memoName = table->MemoPath().empty() ? std::string() : dbase::io::DisplayName(table->MemoPath());
    std::map<int64_t, bool> taken;
    const std::vector<std::string> changes = table->Repair(
        [&](DbfRecord& record, std::map<int, std::string>& memos, std::vector<std::string>& lines) {
            if (record.IsDeleted()) return;
            const std::string where = tableName + ": " + record.Label() + ": ";
            if (listField >= 0 && memos.count(listField)) {
                std::string& memo = memos[listField];
                std::vector<std::string> kept;
                const std::vector<std::string> split = SplitMemoLines(memo);
                for (size_t i = 0; i < split.size(); ++i) {
                    FileListEntry entry;
                    if (ParseFileListLine(split[i], entry) == ParseResult::Unmapped) {
                        lines.push_back(memoName + ": " + record.Label() + ": " + text::LineDropped(i + 1, split[i]));
                        continue;
                    }
                    kept.push_back(split[i]);
                }
                if (kept.size() != split.size()) memo = JoinMemoLines(kept);
                if (countField >= 0) {
                    const size_t count = CountLines(memo).lines;
                    const std::string stored = record.GetText(countField);
                    if (WholeNumber(stored) != std::optional<int64_t>(int64_t(count))) {
                        record.SetInteger(countField, int64_t(count));
                        lines.push_back(where + text::CountSet(stored, count));
                    }
                }
            }
            if (numberField >= 0) {
                if (const std::optional<int64_t> number = WholeNumber(record.GetText(numberField))) {
                    if (!taken.emplace(*number, true).second) {
                        record.SetInteger(numberField, ++highest);
                        lines.push_back(where + text::Renumbered(*number, highest));
                        taken.emplace(highest, true);
                    }
                }
            }
        });
    done.insert(done.end(), changes.begin(), changes.end());
    return done;
}

}  // namespace mavora
