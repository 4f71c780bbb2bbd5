#pragma once
// Diacritics variations: a search text turned into the list of its spellings
// with and without the accents of Slovak and the neighbouring languages, so
// that ZLATO also finds ZLATÓ and Lúč also finds LUC.
//
// The list over-generates on purpose: it holds duplicates, and its order and
// length are what the user sees (the report's "Počet vygenerovaných
// variácií", the progress window's "Počet variácií:"), so the generation
// rule below is kept exactly, duplicates included. The input text itself is
// always the last entry. Every entry has the length of the input, because
// each step replaces one character by one character.
//
// Text is CP1250 bytes; upper and lower case are the Windows-1250 tables.
//
// The list roughly triples with every further letter that has accent forms
// at the start of the text, and a long text of letters with a single form
// still grows with the cube of its length. The length is therefore worked
// out (cheaply, without building anything) before the list is built, and a
// list beyond VariationLimits is refused with a Failure: a long word must end
// the search with its error report, never take all the memory.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mavora {

// One letter of the accent table: the plain lower-case letter and its
// accented forms (lower case, CP1250) in their fixed order.
struct AccentEntry {
    char letter;
    int count;          // 0..3
    unsigned char forms[4];  // the fourth slot is empty in every entry
};
// "a" to "z" in alphabetical order.
extern const AccentEntry AccentTable[26];

// The entries of one list in a single buffer (count x length bytes).
class VariationList {
public:
    VariationList() = default;
    explicit VariationList(size_t length) : m_length(length) {}

    size_t Count() const { return m_count; }
    size_t Length() const { return m_length; }  // of every entry
    std::string_view operator[](size_t index) const {
        return std::string_view(m_text).substr(index * m_length, m_length);
    }
    void Reserve(size_t count) { m_text.reserve(count * m_length); }
    void Append(std::string_view entry);
    // Appends entry with the byte at position replaced by c.
    void AppendReplaced(size_t entryIndex, size_t position, char c);
    std::vector<std::string> ToVector() const;

private:
    std::string m_text;
    size_t m_length = 0;
    size_t m_count = 0;
};

struct VariationLimits {
    size_t maxEntries = 50'000'000;
    size_t maxBytes = size_t(1) << 30;  // entries x length
};

// The length MakeVariations gives for text, or any number above the limits
// when the list would pass them (counting stops there). Cheap: it follows
// the generation on runs of entries that share their accented positions and
// never builds an entry.
uint64_t CountVariations(std::string_view text, const VariationLimits& limits = {});
bool VariationsFit(uint64_t count, size_t length, const VariationLimits& limits = {});

// The variation list of text. Throws Failure, building nothing, when its
// length passes the limits. The list of the empty text is the one empty
// string.
VariationList MakeVariations(std::string_view text, const VariationLimits& limits = {});

// Appends the base-letter forms of text: with oneAtATime each accented
// letter made plain on its own, otherwise cumulatively from the left (the
// last such entry has every accented letter of the table made plain).
void AddBaseLetterForms(std::string_view text, bool oneAtATime, VariationList& list);

// The fold under which all entries of a variation list are equal: upper case,
// and each accented form of the table made its plain upper-case letter.
// Other accented letters (Ö, Ü, Ą, Ç ...) stay, upper-cased.
unsigned char FoldByte(unsigned char c);
std::string FoldText(std::string_view text);

}  // namespace mavora
