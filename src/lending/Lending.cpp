/*
 * Changes the lending state of the current catalogue record and keeps the note history copy.
 * LendDisc and ReturnDisc put the record into editing, test the state with IsLent and then set or
 * clear POZIC and D_POZIC, leaving the post to the caller. A state that does not fit cancels the
 * edit and throws a two-language failure naming the table and the disc number.
 * MissingLendingUpgrade turns the detected schema level into a refusal text.
 */
#include "lending/Lending.h"

#include <algorithm>

#include "lending/MovieFlags.h"
#include "lending/ReplaceFile.h"
#include "shared/WordedFailure.h"

namespace mavora {
namespace {

// Falls back to kCatalogueTable when the result set has no table object, so a failure text always
// names a table.
std::string TableName(const ResultSet& query) {
    return query.Table() ? query.Table()->DbfPath().filename().string() : std::string(kCatalogueTable);
}

// A lending or return that does not fit the disc's state, in both languages:
// "main.dbf: disc 7 is already lent".
WordedFailure WrongState(const ResultSet& query, bool lent) {
    const std::string table = TableName(query);
    const std::string number = query.GetText(kPORADIE);
    return WordedFailure(table + ": disc " + number + (lent ? " is already lent" : " is not lent"),
                         table + ": disk " + number + (lent ? " je už požičaný" : " nie je požičaný"));
}

}  // namespace

std::string StoredLendingNote(std::string_view typed) {
    std::string stored(typed);
    std::replace(stored.begin(), stored.end(), ' ', '_');
    return stored;
}

bool IsLent(const ResultSet& query) { return !query.GetText(kD_POZIC).empty(); }

void LendDisc(ResultSet& query, std::string_view typedNote, const dbase::DbfDate& date) {
    // The date is checked before Edit, so a missing date leaves the record untouched.
    if (date.IsEmpty())
        throw WordedFailure(TableName(query) + ": a disc is lent on a date",
                            TableName(query) + ": požičanie disku potrebuje dátum");
    query.Edit();
    // The test comes after Edit because editing reads the record afresh, so a change made
    // elsewhere since display is caught here.
    if (IsLent(query)) {
        // The failure is built while still editing, then the edit is cancelled before the throw,
        // so nothing is changed.
        const WordedFailure failure = WrongState(query, true);
        query.Cancel();
        throw failure;
    }
    query.SetText(kPOZIC, StoredLendingNote(typedNote));
    query.SetDate(kD_POZIC, date);
}

void ReturnDisc(ResultSet& query) {
    query.Edit();
    if (!IsLent(query)) {
        const WordedFailure failure = WrongState(query, false);
        query.Cancel();
        throw failure;
    }
    query.SetText(kPOZIC, "");
    query.SetDate(kD_POZIC, dbase::DbfDate{});
}

bool AddToNoteHistory(std::vector<std::string>& history, std::string_view typed) {
    return AddToFlagHistory(history, typed);
}

std::string NoteHistoryCopyText(const std::vector<std::string>& history) {
    std::string text;
    for (const std::string& item : history) {
        // An item is cut at its first NUL byte; only the text before it is written.
        std::string line = item.substr(0, item.find('\0'));
        std::replace(line.begin(), line.end(), '\r', ' ');
        std::replace(line.begin(), line.end(), '\n', ' ');
        text += line;
        text += "\r\n";
    }
    return text;
}

void WriteNoteHistoryCopy(const std::filesystem::path& file, const std::vector<std::string>& history) {
    ReplaceFileContents(file, NoteHistoryCopyText(history));
}

std::string MissingLendingUpgrade(const ResultSet& query) {
    const SchemaFlags flags = DetectSchemaLevel(query);
    if (flags.HasLending) return {};
    std::string upgrades;
    // A table with neither level gets both upgrades named in order, level 1 "and then" level 2; a
    // table with the insert date gets only level 2.
    if (!flags.HasInsertDate) upgrades = "\"UPDATE DB: Insert date_of_ins_record_\" (level 1) and then ";
    upgrades += "\"UPDATE DB: Pozicane\" (level 2)";
    return TableName(query) + ": the table has no lending columns (POZIC, D_POZIC); run the service upgrade " +
           upgrades + " first";
}

}  // namespace mavora
