#include "dbase/DbfProblems.h"

namespace mavora::dbase::problem {
namespace {

bool Slovak(Language language) { return language == Language::Slovak; }

std::string Hex(uint8_t b) {
    static const char* digits = "0123456789ABCDEF";
    return std::string("0x") + digits[b >> 4] + digits[b & 15];
}

// "1 sekundu", "3 sekundy", "5 sekúnd": the accusative after "for".
std::string SlovakSeconds(int seconds) {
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

std::string CountMismatch(uint32_t stored, uint32_t complete, Language language) {
    if (Slovak(language))
        return "hlavička uvádza " + std::to_string(stored) + " záznamov, ale súbor obsahuje " +
               std::to_string(complete) + " úplných záznamov";
    return "the header counts " + std::to_string(stored) + " records, but the file holds " + std::to_string(complete) +
           " complete records";
}

std::string WriteRefusedForCount(uint32_t stored, uint32_t complete, Language language) {
    if (Slovak(language))
        return CountMismatch(stored, complete, language) +
               "; kým sa tabuľka neopraví (mavora-cli repair), nič sa do nej nezapíše";
    return CountMismatch(stored, complete, language) +
           "; nothing is written into the table until it is repaired (mavora-cli repair)";
}

std::string NotATable(Language language) {
    if (Slovak(language)) return "súbor nie je tabuľka dBASE (jeho hlavička nezodpovedá žiadnej verzii dBASE)";
    return "the file is not a dBASE table (its header fits no dBASE version)";
}

std::string CatalogueHeld(int milliseconds, Language language) {
    const int seconds = (milliseconds + 999) / 1000;
    if (Slovak(language))
        return "katalóg drží iný program a neuvoľnil ho už " + SlovakSeconds(seconds) +
               "; zatvorte ten program a skúste to znova";
    return "another program holds the catalogue and has not let it go for " + std::to_string(seconds) +
           (seconds == 1 ? " second" : " seconds") + "; close that program and try again";
}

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

std::string RecordLabel(uint32_t recno, std::string_view labelColumn, std::string_view labelText, Language language) {
    std::string label = (Slovak(language) ? "záznam " : "record ") + std::to_string(uint64_t(recno) + 1);
    if (!labelColumn.empty() && !labelText.empty())
        label += " (" + std::string(labelColumn) + " " + std::string(labelText) + ")";
    return label;
}

std::string CountRepaired(uint32_t stored, uint32_t now, Language language) {
    if (Slovak(language))
        return "počet " + std::to_string(stored) + " v hlavičke je teraz " + std::to_string(now) +
               ", toľko záznamov súbor obsahuje";
    return "the header count " + std::to_string(stored) + " is now " + std::to_string(now) +
           ", the records the file holds";
}

std::string FlagRepaired(uint8_t flag, Language language) {
    if (Slovak(language))
        return "príznak vymazania " + Hex(flag) + " je teraz prázdny (záznam zostáva, ako bol prečítaný)";
    return "the deletion flag " + Hex(flag) + " is now blank (the record is present, as it was read)";
}

std::string CellBlanked(std::string_view column, std::string_view stored, Language language) {
    if (Slovak(language))
        return "stĺpec " + std::string(column) + " obsahoval \"" + std::string(stored) +
               "\", čo sa nedalo prečítať; teraz je prázdny";
    return "the column " + std::string(column) + " held \"" + std::string(stored) + "\", which could not be read; it is now blank";
}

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

std::string SharedMemoRepaired(std::string_view first, std::string_view second, uint64_t block, Language language) {
    if (Slovak(language))
        return "poznámky záznamov " + std::string(first) + " a " + std::string(second) + " sa prekrývali v bloku " +
               std::to_string(block) + "; každý má teraz vlastnú kópiu";
    return "the memos of " + std::string(first) + " and " + std::string(second) + " overlapped at block " +
           std::to_string(block) + "; each now has its own copy";
}

std::string DamagedFlag(uint8_t flag, Language language) {
    if (Slovak(language))
        return "príznak vymazania je " + Hex(flag) + " (ani medzera, ani \"*\"; záznam sa číta ako platný)";
    return "the deletion flag is " + Hex(flag) + " (neither blank nor \"*\"; read as a present record)";
}

}  // namespace mavora::dbase::problem
