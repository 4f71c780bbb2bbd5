/*
 * Words each failure and repair note of the table engine in two languages. Every function takes a
 * Language and returns the Slovak sentence when it is Slovak and the English one otherwise,
 * filling in the caller's numbers, names and texts. io::Fail calls such a function once per
 * language to build the two texts of one WordedFailure, so both branches of a function carry the
 * same facts. Counts are printed in decimal and bytes as two hex digits, and small helpers pick
 * the Slovak noun form for a count. No function keeps any state between calls.
 */
#include "dbase/DbfProblems.h"

#include "shared/ErrnoText.h"

namespace mavora::dbase::problem {
namespace {

// True only for Slovak; every other Language value gets the English text.
bool Slovak(Language language) { return language == Language::Slovak; }

// Two uppercase hex digits after "0x", taken from the high and low four bits: 0x1A gives "0x1A", 7
// gives "0x07" and 255 gives "0xFF".
std::string Hex(uint8_t b) {
    static const char* digits = "0123456789ABCDEF";
    return std::string("0x") + digits[b >> 4] + digits[b & 15];
}

// "1 sekundu", "3 sekundy", "5 sekúnd": the accusative after "for".
std::string SlovakSeconds(int seconds) {
    // 1 takes the singular, 2 to 4 take the plural used after those numbers, and every other
    // count, 0 included, takes the genitive plural: 10 gives "10 sekúnd".
    const char* word = seconds == 1 ? "sekundu" : (seconds >= 2 && seconds <= 4 ? "sekundy" : "sekúnd");
    return std::to_string(seconds) + " " + word;
}

}  // namespace

std::string NoFolder(Language language) {
    return Slovak(language) ? "priečinok neexistuje" : "the folder does not exist";
}

std::string NoTable(Language language) {
    return Slovak(language) ? "tabuľka neexistuje" : "the table does not exist";
}

std::string NoMemoFile(Language language) {
    return Slovak(language) ? "súbor poznámok tabuľky neexistuje" : "the memo file of the table does not exist";
}

// Both counts are printed as given; WriteRefusedForCount reuses this sentence as its start.
std::string CountMismatch(uint32_t stored, uint32_t complete, Language language) {
    if (Slovak(language))
        return "hlavička uvádza " + std::to_string(stored) + " záznamov, ale súbor obsahuje " +
               std::to_string(complete) + " úplných záznamov";
    return "the header counts " + std::to_string(stored) + " records, but the file holds " + std::to_string(complete) +
           " complete records";
}

// The same mismatch sentence, followed by the rule that no write happens until the table is
// repaired.
std::string WriteRefusedForCount(uint32_t stored, uint32_t complete, Language language) {
    if (Slovak(language))
        return CountMismatch(stored, complete, language) +
               "; kým sa tabuľka neopraví (mavora-cli repair), nič sa do nej nezapíše";
    return CountMismatch(stored, complete, language) +
           "; nothing is written into the table until it is repaired (mavora-cli repair)";
}

// The record number is printed as passed, without the shift by one that RecordLabel applies.
std::string UncountedRecord(uint32_t record, uint32_t stored, Language language) {
    if (Slovak(language))
        return "záznam " + std::to_string(record) + " leží za počtom záznamov v hlavičke (" + std::to_string(stored) +
               "); je úplný a započíta sa, keď katalóg nabudúce otvorí program, ktorý do neho zapisuje";
    return "record " + std::to_string(record) + " lies beyond the header's count of " + std::to_string(stored) +
           " records; it is whole and is counted when a program next opens the catalogue for writing";
}

// The column name is inserted as given, without quotes.
std::string ChangedMeanwhile(std::string_view column, Language language) {
    if (Slovak(language))
        return "stĺpec " + std::string(column) + " medzitým zmenil iný program; táto zmena sa nezapísala";
    return "another program changed column " + std::string(column) +
           " since this change read the record; this change was not written";
}

// deleted picks the verb: true for a record the other program deleted, false for one it restored.
std::string DeletedMeanwhile(bool deleted, Language language) {
    if (Slovak(language))
        return std::string("záznam medzitým ") + (deleted ? "vymazal" : "obnovil") +
               " iný program; táto zmena sa nezapísala";
    return std::string("another program ") + (deleted ? "deleted" : "restored") +
           " the record since this change read it; this change was not written";
}

std::string NotATable(Language language) {
    if (Slovak(language)) return "súbor nie je tabuľka dBASE (jeho hlavička nezodpovedá žiadnej verzii dBASE)";
    return "the file is not a dBASE table (its header fits no dBASE version)";
}

// Rounds up to whole seconds: 10000 ms gives 10, 1500 ms gives 2 and 1 ms gives 1. The English
// noun is singular only for exactly 1, and the Slovak one comes from SlovakSeconds.
std::string CatalogueHeld(int milliseconds, Language language) {
    const int seconds = (milliseconds + 999) / 1000;
    if (Slovak(language))
        return "katalóg drží iný program a neuvoľnil ho už " + SlovakSeconds(seconds) +
               "; zatvorte ten program a skúste to znova";
    return "another program holds the catalogue and has not let it go for " + std::to_string(seconds) +
           (seconds == 1 ? " second" : " seconds") + "; close that program and try again";
}

// memoName is the memo file's name, inserted as given.
std::string MemoReadOnly(std::string_view memoName, Language language) {
    if (Slovak(language))
        return "súbor poznámok " + std::string(memoName) + " je len na čítanie, preto je tabuľka otvorená len na čítanie";
    return "the memo file " + std::string(memoName) + " may only be read, so the table is open for reading only";
}

std::string UnfinishedSwitch(Language language) {
    if (Slovak(language))
        return "prerušené balenie alebo pridanie stĺpca musí najprv dokončiť používateľ, ktorý smie zapisovať do "
               "tohto priečinka";
    return "an interrupted pack or column addition must be finished first, by a user who may write in this folder";
}

// Records are shown counted from 1, so recno 0 is "record 1". The sum is taken in 64 bits, so
// recno 4,294,967,295 shows as 4,294,967,296 instead of wrapping to 0. The bracketed column and
// text are added only when both are non-empty.
std::string RecordLabel(uint32_t recno, std::string_view labelColumn, std::string_view labelText, Language language) {
    std::string label = (Slovak(language) ? "záznam " : "record ") + std::to_string(uint64_t(recno) + 1);
    if (!labelColumn.empty() && !labelText.empty())
        label += " (" + std::string(labelColumn) + " " + std::string(labelText) + ")";
    return label;
}

// stored is the count read from the header and now the count written in its place.
std::string CountRepaired(uint32_t stored, uint32_t now, Language language) {
    if (Slovak(language))
        return "počet " + std::to_string(stored) + " v hlavičke je teraz " + std::to_string(now) +
               ", toľko záznamov súbor obsahuje";
    return "the header count " + std::to_string(stored) + " is now " + std::to_string(now) +
           ", the records the file holds";
}

// The old flag byte is shown in hex, since it may not be a printable character.
std::string FlagRepaired(uint8_t flag, Language language) {
    if (Slovak(language))
        return "príznak vymazania " + Hex(flag) + " je teraz prázdny (záznam zostáva, ako bol prečítaný)";
    return "the deletion flag " + Hex(flag) + " is now blank (the record is present, as it was read)";
}

// The unreadable stored text is quoted as it was, so the user can see what was lost.
std::string CellBlanked(std::string_view column, std::string_view stored, Language language) {
    if (Slovak(language))
        return "stĺpec " + std::string(column) + " obsahoval \"" + std::string(stored) +
               "\", čo sa nedalo prečítať; teraz je prázdny";
    return "the column " + std::string(column) + " held \"" + std::string(stored) + "\", which could not be read; it is now blank";
}

// block is the memo's starting block number, printed in decimal.
std::string MemoKeptToEnd(uint32_t block, Language language) {
    if (Slovak(language))
        return "blok poznámky " + std::to_string(block) +
               " nemal koncovú značku; jeho text sa ponechal až po koniec súboru";
    return "memo block " + std::to_string(block) + " had no end marker; its text is kept up to the end of the file";
}

std::string MemoDropped(uint32_t block, Language language) {
    if (Slovak(language))
        return "blok poznámky " + std::to_string(block) +
               " ležal mimo súboru poznámok alebo bol poškodený; odkaz naň sa vymazal";
    return "memo block " + std::to_string(block) + " lay outside the memo file or was damaged; the pointer is cleared";
}

// first and second are the two records' labels; block is 64-bit so that any block number prints.
std::string SharedMemoRepaired(std::string_view first, std::string_view second, uint64_t block, Language language) {
    if (Slovak(language))
        return "poznámky záznamov " + std::string(first) + " a " + std::string(second) + " sa prekrývali v bloku " +
               std::to_string(block) + "; každý má teraz vlastnú kópiu";
    return "the memos of " + std::string(first) + " and " + std::string(second) + " overlapped at block " +
           std::to_string(block) + "; each now has its own copy";
}

// Both version bytes are shown in hex.
std::string VersionRepaired(uint8_t stored, uint8_t now, Language language) {
    if (Slovak(language))
        return "bajt verzie " + Hex(stored) + " je teraz " + Hex(now) + ", podľa stĺpcov a súboru poznámok";
    return "the version byte " + Hex(stored) + " is now " + Hex(now) + ", as the columns and the memo file show";
}

// now is where the column descriptors end.
std::string HeaderLengthRepaired(uint32_t stored, uint32_t now, Language language) {
    if (Slovak(language))
        return "dĺžka hlavičky " + std::to_string(stored) + " je teraz " + std::to_string(now) +
               ", kde končia popisy stĺpcov";
    return "the header length " + std::to_string(stored) + " is now " + std::to_string(now) +
           ", where the column descriptors end";
}

// now is the sum of the column widths.
std::string RecordLengthRepaired(uint32_t stored, uint32_t now, Language language) {
    if (Slovak(language))
        return "dĺžka záznamu " + std::to_string(stored) + " je teraz " + std::to_string(now) +
               ", súčet šírok stĺpcov";
    return "the record length " + std::to_string(stored) + " is now " + std::to_string(now) +
           ", the sum of the column widths";
}

// lastColumn names the column after whose descriptor the list now ends.
std::string DescriptorEndRepaired(std::string_view lastColumn, Language language) {
    if (Slovak(language))
        return "popisy stĺpcov nekončili bajtom 0x0D; teraz končia za stĺpcom " + std::string(lastColumn);
    return "the column descriptors did not end with 0x0D; they now end after the column " + std::string(lastColumn);
}

// why is inserted in brackets and explains why the memo file was replaced.
std::string MemoFileUnusable(std::string_view why, Language language) {
    if (Slovak(language))
        return "súbor poznámok sa nedá použiť (" + std::string(why) +
               "); záznamy sa zachovali, ich poznámky sú stratené a súbor poznámok je nový";
    return "the memo file cannot be used (" + std::string(why) +
           "); the records are kept, their memos are lost and the memo file is new";
}

// The English noun agrees with the count ("1 record", "2 records"); the Slovak sentence uses one
// form for every count.
std::string MemosLost(std::string_view column, uint64_t records, Language language) {
    if (Slovak(language))
        return "poznámky stĺpca " + std::string(column) + " v " + std::to_string(records) +
               " záznamoch sa nedali prečítať a sú teraz prázdne";
    return "the " + std::string(column) + " memos of " + std::to_string(records) + " record" +
           (records == 1 ? "" : "s") + " could not be read and are now empty";
}

// block is the pointer read from the record and first the start of the memo it falls inside.
std::string MemoInsideAnother(uint32_t block, uint32_t first, Language language) {
    if (Slovak(language))
        return "blok poznámky " + std::to_string(block) + " leží vnútri poznámky z bloku " + std::to_string(first) +
               ", nie na začiatku poznámky; text tam nepatrí tomuto záznamu a odkaz sa vymazal";
    return "memo block " + std::to_string(block) + " lies inside the memo that starts at block " +
           std::to_string(first) + ", not at the start of a memo; that text is not this record's and the pointer "
           "is cleared";
}

// In English the noun and the verb agree with count: 1 gives "1 byte … is", 3 gives "3 bytes …
// are".
std::string UndefinedBytesReplaced(std::string_view column, size_t count, Language language) {
    if (Slovak(language))
        return "stĺpec " + std::string(column) + ": " + std::to_string(count) +
               " bajtov, ktoré Windows-1250 nedefinuje, je teraz \"?\"";
    return "the column " + std::string(column) + ": " + std::to_string(count) + " byte" + (count == 1 ? "" : "s") +
           " that Windows-1250 leaves undefined " + (count == 1 ? "is" : "are") + " now \"?\"";
}

// The flag byte is shown in hex; the text states that the record is still read as present.
std::string DamagedFlag(uint8_t flag, Language language) {
    if (Slovak(language))
        return "príznak vymazania je " + Hex(flag) + " (ani medzera, ani \"*\"; záznam sa číta ako platný)";
    return "the deletion flag is " + Hex(flag) + " (neither blank nor \"*\"; read as a present record)";
}

namespace {

// Num widens to 64 bits so that any unsigned count prints; Str copies a view into a string for
// concatenation.
std::string Num(uint64_t n) { return std::to_string(n); }
std::string Str(std::string_view s) { return std::string(s); }

// The column type as Slovak names it ("character" is "znakový").
std::string SlovakType(std::string_view typeWord) {
    // Maps the five English type words to Slovak adjectives; any other word is returned unchanged,
    // in English.
    if (typeWord == "character") return "znakový";
    if (typeWord == "numeric") return "číselný";
    if (typeWord == "logical") return "logický";
    if (typeWord == "date") return "dátumový";
    if (typeWord == "memo") return "poznámkový";
    return Str(typeWord);
}

// "5 bajtov", "1 bajt", "3 bajty".
std::string SlovakBytes(uint64_t n) {
    // Same choice as SlovakSeconds: 1 gives "1 bajt", 3 gives "3 bajty", and 0 or 5 give "bajtov".
    const char* word = n == 1 ? "bajt" : (n >= 2 && n <= 4 ? "bajty" : "bajtov");
    return Num(n) + " " + word;
}

}  // namespace

std::string StepFailed(Step step, std::string_view other, int err, Language language) {
    // The errno text comes from ErrnoText in the same language as the sentence around it.
    const std::string reason = ErrnoText(err, language);
    if (Slovak(language)) {
        // Each step has its own Slovak sentence and returns at once; Rename and Copy also name the
        // other file.
        switch (step) {
            case Step::Open: return "otvorenie zlyhalo: " + reason;
            case Step::Create: return "vytvorenie zlyhalo: " + reason;
            case Step::ReadSize: return "zistenie veľkosti súboru zlyhalo: " + reason;
            case Step::Read: return "čítanie zlyhalo: " + reason;
            case Step::Write: return "zápis zlyhal: " + reason;
            case Step::Truncate: return "skrátenie súboru zlyhalo: " + reason;
            case Step::Flush: return "uloženie na disk zlyhalo: " + reason;
            case Step::Rename: return "premenovanie súboru " + Str(other) + " zlyhalo: " + reason;
            case Step::Remove: return "odstránenie zlyhalo: " + reason;
            case Step::OpenFolder: return "otvorenie priečinka zlyhalo: " + reason;
            case Step::FlushFolder: return "uloženie priečinka na disk zlyhalo: " + reason;
            case Step::Lock: return "zamknutie zlyhalo: " + reason;
            case Step::Copy: return "kopírovanie súboru " + Str(other) + " zlyhalo: " + reason;
        }
    }
    const char* doing = "";
    // Most steps fill a verb phrase into "… failed: reason". Rename and Copy return at once
    // because they name the other file, given in other.
    switch (step) {
        case Step::Open: doing = "opening"; break;
        case Step::Create: doing = "creating"; break;
        case Step::ReadSize: doing = "reading the file size"; break;
        case Step::Read: doing = "reading"; break;
        case Step::Write: doing = "writing"; break;
        case Step::Truncate: doing = "truncating"; break;
        case Step::Flush: doing = "flushing to disk"; break;
        case Step::Rename: return "renaming " + Str(other) + " failed: " + reason;
        case Step::Remove: doing = "removing"; break;
        case Step::OpenFolder: doing = "opening the folder"; break;
        case Step::FlushFolder: doing = "flushing the folder to disk"; break;
        case Step::Lock: doing = "locking"; break;
        case Step::Copy: return "copying " + Str(other) + " failed: " + reason;
    }
    return std::string(doing) + " failed: " + reason;
}

std::string FileMissing(Language language) {
    return Slovak(language) ? "súbor neexistuje" : "the file does not exist";
}

std::string FileExists(Language language) {
    return Slovak(language) ? "súbor už existuje" : "the file already exists";
}

std::string TableFileExists(Language language) {
    return Slovak(language) ? "súbor už existuje; nová tabuľka sa cezeň nevytvorí"
                            : "the file already exists; a new table is not created over it";
}

// offset is the first byte position the file does not reach.
std::string FileEndsBefore(uint64_t offset, Language language) {
    return Slovak(language) ? "súbor končí pred pozíciou " + Num(offset) : "the file ends before offset " + Num(offset);
}

// The Slovak text puts the byte noun only after the size, as in "10 z 20 bajtov".
std::string CopyIncomplete(std::string_view from, uint64_t copied, uint64_t size, Language language) {
    if (Slovak(language))
        return "kópia súboru " + Str(from) + " je neúplná (" + Num(copied) + " z " + SlovakBytes(size) + ")";
    return "the copy of " + Str(from) + " is incomplete (" + Num(copied) + " of " + Num(size) + " bytes)";
}

// fileSize is the whole file's size, shown so the user sees how short it is.
std::string TooShortForHeader(uint64_t fileSize, Language language) {
    if (Slovak(language)) return "súbor je na hlavičku dBASE príliš krátky (" + SlovakBytes(fileSize) + ")";
    return "the file is too short for a dBASE header (" + Num(fileSize) + " bytes)";
}

// The version byte is shown in hex, next to the advice to save the table in an older format.
std::string Dbase7Table(uint8_t version, Language language) {
    if (Slovak(language))
        return "je to tabuľka dBASE 7 (bajt verzie " + Hex(version) +
               "), ktorú program nevie otvoriť; uložte ju ako tabuľku dBASE IV alebo dBASE III+";
    return "this is a dBASE 7 table (version byte " + Hex(version) +
           "), which the engine cannot open; save it as a dBASE IV or dBASE III+ table";
}

std::string UnknownVersion(uint8_t version, Language language) {
    if (Slovak(language)) return "neznámy bajt verzie " + Hex(version) + ", nie je to tabuľka dBASE III+ ani dBASE IV";
    return "unknown version byte " + Hex(version) + ", not a dBASE III+ or dBASE IV table";
}

std::string HeaderTooSmall(uint32_t headerLength, Language language) {
    if (Slovak(language)) return "dĺžka hlavičky " + Num(headerLength) + " je pre tabuľku so stĺpcami príliš malá";
    return "the header length " + Num(headerLength) + " is too small for a table with columns";
}

// Both the claimed header length and the real file size are printed.
std::string HeaderBeyondFile(uint32_t headerLength, uint64_t fileSize, Language language) {
    if (Slovak(language))
        return "dĺžka hlavičky " + Num(headerLength) + " presahuje súbor, ktorý má " + SlovakBytes(fileSize);
    return "the header length " + Num(headerLength) + " does not fit a file of " + Num(fileSize) + " bytes";
}

std::string FileEndsInHeader(Language language) {
    return Slovak(language) ? "súbor končí uprostred svojej hlavičky" : "the file ends inside its header";
}

// headerLength is the stored length within which no end marker was found.
std::string NoDescriptorEnd(uint32_t headerLength, Language language) {
    if (Slovak(language)) return "popisy stĺpcov nemajú koncovú značku v rámci dĺžky hlavičky " + Num(headerLength);
    return "the column descriptors have no end marker within the header length " + Num(headerLength);
}

std::string DescriptorsPastHeader(uint32_t headerLength, Language language) {
    if (Slovak(language)) return "popisy stĺpcov presahujú dĺžku hlavičky " + Num(headerLength);
    return "the column descriptors run past the header length " + Num(headerLength);
}

// index is printed as passed, because a damaged name cannot identify the column.
std::string DamagedColumnName(int index, Language language) {
    if (Slovak(language)) return "stĺpec " + std::to_string(index) + " má poškodený názov";
    return "column " + std::to_string(index) + " has a damaged name";
}

std::string ColumnTwice(std::string_view name, Language language) {
    if (Slovak(language)) return "stĺpec " + Str(name) + " je v tabuľke dvakrát";
    return "the column " + Str(name) + " appears twice";
}

std::string UnreadableColumnType(std::string_view name, std::string_view type, Language language) {
    if (Slovak(language)) return "stĺpec " + Str(name) + " má typ " + Str(type) + ", ktorý program nevie čítať";
    return "the column " + Str(name) + " has the type " + Str(type) + ", which the engine does not read";
}

std::string NoColumns(Language language) {
    return Slovak(language) ? "tabuľka nemá žiadne stĺpce" : "the table has no columns";
}

// stored comes from the header and needed from the column widths.
std::string RecordLengthMismatch(uint32_t stored, int needed, Language language) {
    if (Slovak(language))
        return "dĺžka záznamu " + Num(stored) + " nezodpovedá stĺpcom, ktoré potrebujú " + std::to_string(needed);
    return "the record length " + Num(stored) + " does not match the columns, which need " + std::to_string(needed);
}

// Returns an empty string when width and decimals fit, so callers test for empty; type words other
// than the five known ones always fit. Width limits are: character 1 to 254, numeric 1 to 20,
// logical 1, date 8 and memo 10.
std::string ColumnWidthProblem(std::string_view typeWord, int length, int decimals, Language language) {
    const std::string width = std::to_string(length);
    std::string rule;  // the allowed widths, in the language asked for
    // In the else-if chain only the branch of the column's own type can set rule.
    if (typeWord == "character" && (length < 1 || length > 254)) rule = Slovak(language) ? "1 až 254 bajtov" : "1 to 254 bytes";
    else if (typeWord == "numeric" && (length < 1 || length > 20)) rule = Slovak(language) ? "1 až 20 bajtov" : "1 to 20 bytes";
    else if (typeWord == "logical" && length != 1) rule = Slovak(language) ? "1 bajt" : "1 byte";
    else if (typeWord == "date" && length != 8) rule = Slovak(language) ? "8 bajtov" : "8 bytes";
    else if (typeWord == "memo" && length != 10) rule = Slovak(language) ? "10 bajtov" : "10 bytes";
    // A width problem is reported first; decimals are checked only once the width fits.
    if (!rule.empty()) {
        if (Slovak(language)) return SlovakType(typeWord) + " stĺpec musí mať šírku " + rule + ", nie " + width;
        return "a " + Str(typeWord) + " column must be " + rule + " wide, not " + width;
    }
    // Decimals must not be negative, and when there are any they must leave at least two more
    // characters of width. Width 5 allows up to 3 decimals, so 4 fails; width 3 with 1 decimal
    // passes; width 2 allows none.
    if (typeWord == "numeric" && (decimals < 0 || (decimals > 0 && decimals > length - 2))) {
        if (Slovak(language))
            return "číselný stĺpec so šírkou " + width + " nemôže mať " + std::to_string(decimals) + " desatinných miest";
        return "a numeric column of width " + width + " cannot have " + std::to_string(decimals) + " decimals";
    }
    return {};
}

// widthProblem is inserted after a colon, so the rule reads as the reason for the damage.
std::string DamagedColumn(std::string_view name, std::string_view widthProblem, Language language) {
    if (Slovak(language)) return "stĺpec " + Str(name) + " je poškodený: " + Str(widthProblem);
    return "the column " + Str(name) + " is damaged: " + Str(widthProblem);
}

// The bracketed rule states the name limits: 1 to 10 letters, digits or _, starting with a letter.
std::string InvalidColumnName(std::string_view name, Language language) {
    if (Slovak(language))
        return "názov stĺpca \"" + Str(name) + "\" nie je platný (1 až 10 písmen, číslic alebo _, na začiatku písmeno)";
    return "the column name \"" + Str(name) + "\" is not valid (1 to 10 letters, digits or _, a letter first)";
}

std::string UnknownColumnType(std::string_view name, Language language) {
    if (Slovak(language)) return "stĺpec " + Str(name) + " má neznámy typ";
    return "the column " + Str(name) + " has an unknown type";
}

// Same shape as DamagedColumn, but for a definition being made rather than one read from a file.
std::string BadColumnWidth(std::string_view name, std::string_view widthProblem, Language language) {
    if (Slovak(language)) return "stĺpec " + Str(name) + ": " + Str(widthProblem);
    return "the column " + Str(name) + ": " + Str(widthProblem);
}

std::string NeedsAColumn(Language language) {
    return Slovak(language) ? "tabuľka potrebuje aspoň jeden stĺpec" : "a table needs at least one column";
}

// AtMost255Columns and No256thColumn state the same limit in two wordings.
std::string AtMost255Columns(Language language) {
    return Slovak(language) ? "tabuľka môže mať najviac 255 stĺpcov" : "a table can have at most 255 columns";
}

std::string No256thColumn(Language language) {
    return Slovak(language) ? "tabuľka nemôže mať viac ako 255 stĺpcov" : "the table cannot have more than 255 columns";
}

// 65535 is the largest record length the text allows.
std::string RecordTooLong(Language language) {
    return Slovak(language) ? "záznam by bol dlhší ako 65535 bajtov" : "the record would be longer than 65535 bytes";
}

std::string ColumnExists(std::string_view name, Language language) {
    if (Slovak(language)) return "stĺpec " + Str(name) + " už existuje";
    return "the column " + Str(name) + " already exists";
}

std::string OpenForReadingOnly(Language language) {
    return Slovak(language) ? "tabuľka je otvorená len na čítanie" : "the table is open for reading only";
}

std::string ReopenAfterSwitch(Language language) {
    if (Slovak(language))
        return "najprv sa musí dokončiť prerušené balenie alebo pridanie stĺpca: zatvorte tabuľku a otvorte ju znova";
    return "an interrupted pack or column addition must be finished first: close the table and open it again";
}

std::string OpenElsewhere(Language language) {
    if (Slovak(language)) return "tabuľku má otvorenú iný program, preto sa nedá otvoriť výhradne";
    return "the table is open in another program, so it cannot be opened exclusively";
}

std::string HeldExclusively(Language language) {
    if (Slovak(language)) return "tabuľku má výhradne otvorenú iný program";
    return "the table is opened exclusively by another program";
}

std::string KeepsChanging(Language language) {
    if (Slovak(language)) return "tabuľka sa počas otvárania stále mení";
    return "the table keeps changing while it is being opened";
}

std::string NewFileLocked(Language language) {
    if (Slovak(language)) return "nový súbor tabuľky zamkol iný program";
    return "the new table file is locked by another program";
}

std::string NoMemoColumnFile(Language language) {
    return Slovak(language) ? "tabuľka nemá súbor poznámok" : "the table has no memo file";
}

// Each of the five ExclusiveUse values has a Slovak and an English sentence; the final empty
// return is reached only for a value outside those five.
std::string NeedsExclusive(ExclusiveUse use, Language language) {
    if (Slovak(language)) {
        switch (use) {
            case ExclusiveUse::Repair: return "na opravu musí byť tabuľka otvorená výhradne";
            case ExclusiveUse::Pack: return "na balenie musí byť tabuľka otvorená výhradne";
            case ExclusiveUse::AddColumn: return "na pridanie stĺpca musí byť tabuľka otvorená výhradne";
            case ExclusiveUse::Replace: return "na nahradenie musí byť tabuľka otvorená výhradne";
            case ExclusiveUse::Rewrite: return "na prepísanie záznamov musí byť tabuľka otvorená výhradne";
        }
    }
    switch (use) {
        case ExclusiveUse::Repair: return "the table must be opened exclusively to be repaired";
        case ExclusiveUse::Pack: return "the table must be opened exclusively to be packed";
        case ExclusiveUse::AddColumn: return "the table must be opened exclusively to add a column";
        case ExclusiveUse::Replace: return "the table must be opened exclusively to be replaced";
        case ExclusiveUse::Rewrite: return "the table must be opened exclusively to rewrite its records";
    }
    return {};
}

// record is printed as passed, next to the number of records the table holds.
std::string RecordBeyondEnd(uint64_t record, uint32_t records, Language language) {
    if (Slovak(language))
        return "záznam " + Num(record) + " leží za koncom tabuľky (počet záznamov: " + Num(records) + ")";
    return "record " + Num(record) + " lies beyond the end of the table (" + Num(records) + " records)";
}

std::string TableFull(Language language) {
    return Slovak(language) ? "tabuľka je plná" : "the table is full";
}

std::string NewMemoInPlace(Language language) {
    if (Slovak(language)) return "záznam s novým textom poznámky sa nedá zapísať na pôvodné miesto";
    return "a record with new memo text cannot be written in place";
}

std::string DamagedJournal(Language language) {
    if (Slovak(language))
        return "záznam o prerušenom balení alebo pridaní stĺpca je poškodený; tabuľka a jej súbory .new zostali, "
               "ako boli";
    return "the journal of an interrupted pack or column addition is damaged; the table and its .new files were left "
           "as they are";
}

std::string ForeignRecord(Language language) {
    return Slovak(language) ? "záznam nemá štruktúru tejto tabuľky" : "the record does not have the layout of this table";
}

std::string TooShortForMemoHeader(uint64_t got, Language language) {
    if (Slovak(language)) return "súbor je na hlavičku súboru poznámok príliš krátky (" + SlovakBytes(got) + ")";
    return "the file is too short for a memo header (" + Num(got) + " bytes)";
}

std::string BadMemoBlockSize(uint32_t size, Language language) {
    if (Slovak(language)) return "veľkosť bloku poznámok " + Num(size) + " v hlavičke nie je platná";
    return "the memo block size " + Num(size) + " in the header is not valid";
}

// where, when non-empty, starts the text followed by a colon. The damage kind picks the ending,
// and for a value outside the five kinds the text stops after the block number.
std::string DamagedMemoBlock(std::string_view where, uint32_t block, MemoDamage damage, Language language) {
    std::string text = where.empty() ? std::string() : Str(where) + ": ";
    if (Slovak(language)) {
        text += "blok poznámky " + Num(block);
        switch (damage) {
            case MemoDamage::InsideHeader: return text + " leží v hlavičke súboru poznámok";
            case MemoDamage::BeyondEnd: return text + " leží za koncom súboru";
            case MemoDamage::PastEnd: return text + " presahuje koniec súboru";
            case MemoDamage::NoBlockHeader: return text + " je poškodený: nezačína hlavičkou bloku poznámky";
            case MemoDamage::NoEndMarker: return text + " nemá pred koncom súboru koncovú značku";
        }
    }
    text += "memo block " + Num(block);
    switch (damage) {
        case MemoDamage::InsideHeader: return text + " lies inside the header of the memo file";
        case MemoDamage::BeyondEnd: return text + " lies beyond the end of the file";
        case MemoDamage::PastEnd: return text + " runs past the end of the file";
        case MemoDamage::NoBlockHeader: return text + " is damaged: it does not start with a memo block header";
        case MemoDamage::NoEndMarker: return text + " has no end marker before the end of the file";
    }
    return text;
}

// Same optional where prefix as DamagedMemoBlock; the length is printed as read.
std::string MemoLengthTooSmall(std::string_view where, uint32_t block, uint32_t length, Language language) {
    const std::string text = where.empty() ? std::string() : Str(where) + ": ";
    if (Slovak(language))
        return text + "blok poznámky " + Num(block) + " je poškodený: jeho dĺžka " + Num(length) + " je príliš malá";
    return text + "memo block " + Num(block) + " is damaged: its length " + Num(length) + " is too small";
}

std::string MemoHolds1A(Language language) {
    if (Slovak(language)) return "text poznámky obsahuje bajt 0x1A, ktorý v súbore poznámok dBASE III+ ukončuje poznámku";
    return "the memo text holds the byte 0x1A, which ends a memo in a dBASE III+ memo file";
}

std::string MemoTooLong(Language language) {
    return Slovak(language) ? "text poznámky je na poznámku dBASE IV príliš dlhý" : "the memo text is too long for a dBASE IV memo";
}

std::string MemoFileFull(Language language) {
    return Slovak(language) ? "súbor poznámok je plný (viac ako 2^32 blokov)" : "the memo file is full (more than 2^32 blocks)";
}

std::string MemoKindsDiffer(Language language) {
    if (Slovak(language)) return "poznámku možno kopírovať len zo súboru poznámok rovnakého druhu a veľkosti bloku";
    return "a memo can only be copied from a memo file of the same kind and block size";
}

// The cell text is quoted as stored, so the user sees what failed to parse.
std::string CellNotANumber(std::string_view column, std::string_view text, Language language) {
    if (Slovak(language)) return "stĺpec " + Str(column) + " obsahuje \"" + Str(text) + "\", čo nie je číslo";
    return "the column " + Str(column) + " holds \"" + Str(text) + "\", which is not a number";
}

std::string CellNotAWholeNumber(std::string_view column, std::string_view text, Language language) {
    if (Slovak(language)) return "stĺpec " + Str(column) + " obsahuje \"" + Str(text) + "\", čo nie je celé číslo";
    return "the column " + Str(column) + " holds \"" + Str(text) + "\", which is not a whole number";
}

std::string CellNumberTooLarge(std::string_view column, std::string_view text, Language language) {
    if (Slovak(language)) return "stĺpec " + Str(column) + " obsahuje \"" + Str(text) + "\", čo je príliš veľké číslo";
    return "the column " + Str(column) + " holds \"" + Str(text) + "\", which is too large";
}

std::string CellNotALogical(std::string_view column, std::string_view text, Language language) {
    if (Slovak(language)) return "stĺpec " + Str(column) + " obsahuje \"" + Str(text) + "\", čo nie je logická hodnota";
    return "the column " + Str(column) + " holds \"" + Str(text) + "\", which is not a logical value";
}

std::string CellNotADate(std::string_view column, std::string_view text, Language language) {
    if (Slovak(language)) return "stĺpec " + Str(column) + " obsahuje \"" + Str(text) + "\", čo nie je dátum";
    return "the column " + Str(column) + " holds \"" + Str(text) + "\", which is not a date";
}

std::string DamagedMemoPointer(std::string_view column, std::string_view text, Language language) {
    if (Slovak(language)) return "odkaz na poznámku \"" + Str(text) + "\" v stĺpci " + Str(column) + " je poškodený";
    return "the memo pointer \"" + Str(text) + "\" of the column " + Str(column) + " is damaged";
}

std::string ValueNotANumber(std::string_view column, std::string_view text, Language language) {
    if (Slovak(language)) return "\"" + Str(text) + "\" nie je číslo pre stĺpec " + Str(column);
    return "\"" + Str(text) + "\" is not a number for the column " + Str(column);
}

// width is the column's width in characters, shown next to the number that did not fit.
std::string NumberTooWide(std::string_view column, std::string_view number, int width, Language language) {
    if (Slovak(language))
        return "číslo " + Str(number) + " sa nezmestí do stĺpca " + Str(column) + " (" + std::to_string(width) + " znakov)";
    return "the number " + Str(number) + " does not fit the column " + Str(column) + " (" + std::to_string(width) +
           " characters)";
}

std::string ValueNotALogical(std::string_view column, std::string_view text, Language language) {
    if (Slovak(language)) return "\"" + Str(text) + "\" nie je logická hodnota pre stĺpec " + Str(column);
    return "\"" + Str(text) + "\" is not a logical value for the column " + Str(column);
}

std::string ValueNotADate(std::string_view column, std::string_view text, Language language) {
    // The Slovak pattern RRRRMMDD is the same eight-digit year, month and day form as the English
    // YYYYMMDD.
    if (Slovak(language)) return "\"" + Str(text) + "\" nie je dátum (RRRRMMDD) pre stĺpec " + Str(column);
    return "\"" + Str(text) + "\" is not a date (YYYYMMDD) for the column " + Str(column);
}

// The parts are joined by hyphens without zero padding, so month 3 appears as "3", not "03".
std::string InvalidDate(std::string_view column, int year, int month, int day, Language language) {
    const std::string date = std::to_string(year) + "-" + std::to_string(month) + "-" + std::to_string(day);
    if (Slovak(language)) return date + " nie je platný dátum pre stĺpec " + Str(column);
    return date + " is not a valid date for the column " + Str(column);
}

std::string NoTableOfRecord(Language language) {
    return Slovak(language) ? "záznam nepatrí žiadnej tabuľke" : "the record belongs to no table";
}

// field is the column number asked for and columns the count the table has.
std::string NoColumnNumber(int field, size_t columns, Language language) {
    if (Slovak(language))
        return "stĺpec číslo " + std::to_string(field) + " neexistuje (tabuľka má " + Num(columns) + " stĺpcov)";
    return "there is no column number " + std::to_string(field) + " (the table has " + Num(columns) + ")";
}

std::string WrongColumnUse(std::string_view column, std::string_view typeWord, std::string_view use, Language language) {
    if (Slovak(language)) {
        // Each English use phrase maps to the Slovak infinitive that follows "nedá sa"; the keys
        // are unique, so at most one entry matches.
        static const std::pair<const char*, const char*> uses[] = {
            {"checked", "skontrolovať"},
            {"given memo text", "dať text poznámky"},
            {"read as a date", "čítať ako dátum"},
            {"read as a logical value", "čítať ako logickú hodnotu"},
            {"read as a memo", "čítať ako poznámku"},
            {"read as a number", "čítať ako číslo"},
            {"read as text", "čítať ako text"},
            {"written as a date", "zapísať ako dátum"},
            {"written as a logical value", "zapísať ako logickú hodnotu"},
            {"written as a number", "zapísať ako číslo"},
            {"written as text", "zapísať ako text"},
        };
        // A phrase missing from the table is kept in English.
        std::string slovakUse(use);
        for (const auto& [english, slovak] : uses)
            if (use == english) slovakUse = slovak;
        // The column type is turned into Slovak by SlovakType.
        return "stĺpec " + Str(column) + " je " + SlovakType(typeWord) + " a nedá sa " + slovakUse;
    }
    return "the column " + Str(column) + " is a " + Str(typeWord) + " column and cannot be " + Str(use);
}

std::string NewRecordLabel(std::string_view labelColumn, std::string_view labelText, Language language) {
    std::string label = Slovak(language) ? "nový záznam" : "the new record";
    // The bracketed part is added whenever labelText is non-empty; unlike RecordLabel, labelColumn
    // is not checked.
    if (!labelText.empty()) label += " (" + Str(labelColumn) + " " + Str(labelText) + ")";
    return label;
}

}  // namespace mavora::dbase::problem
