#pragma once
// The texts one search looks for: the prepared search text alone, or its
// variation list (MakeVariations), with the Fulltext terms of each entry.
//
// The report is written per entry of the list, in list order and with its
// duplicates, but the catalogue is read once: every entry folds to the same
// text (FoldText), so one scan for the folded text finds the candidates of
// all entries, and the exact bytes at each candidate say which entries occur
// there. Entries with equal bytes behave alike, so the work is done per
// distinct spelling and spread over the entries at the end.
//
// Terms: the blanks, "+", commas and quotes that shape SplitTerms are the
// same in every entry, only letters differ, so term j of every entry sits at
// the same positions. Term j of a spelling is known by its own number, and a
// spelling by the numbers of its terms; a line holds all terms of a spelling
// exactly when each of those numbers occurs in the line.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "search/FixedKeyIndex.h"
#include "search/FoldedNeedle.h"
#include "search/Variations.h"

namespace mavora {

class SpellingSet {
public:
    // upperWindows: the searched texts are compared upper-cased (everything
    // but page 0 with "Veľké / malé písmená"); the text was prepared alike.
    // withTerms: the Fulltext terms are wanted.
    SpellingSet(const std::string& text, bool variations, bool upperWindows, bool withTerms);

    size_t EntryCount() const { return m_entries.size(); }
    size_t DistinctCount() const { return m_firstEntry.size() - 1; }
    // Entries of one spelling, in list order.
    std::span<const uint32_t> EntriesOf(uint32_t distinct) const {
        return std::span<const uint32_t>(m_entries).subspan(m_firstEntry[distinct],
                                                            m_firstEntry[distinct + 1] - m_firstEntry[distinct]);
    }

    // Calls onHit(offset, spelling) for each offset of text at which a
    // spelling occurs (upper-cased text when so compared). An empty spelling
    // occurs nowhere. In a memo, a spelling with a line break never lies in a
    // line: callers check WholeNeedle().CrossesLines() first.
    template <typename OnHit>
    void ForEachContained(std::string_view text, OnHit&& onHit) const {
        FindExact(m_whole, m_wholeIds, text, onHit);
    }
    // The spelling that text equals, or -1.
    int64_t Equal(std::string_view text) const;

    // Fulltext terms, taken from the first entry (all entries split alike).
    size_t TermCount() const { return m_terms.size(); }
    // True when some term is empty or can never lie in one line: no
    // spelling then has all its terms in a line (in a field only the empty
    // term counts).
    bool TermsImpossible(bool withinLines) const;
    template <typename OnHit>
    void ForEachTerm(size_t term, std::string_view text, OnHit&& onHit) const {
        FindExact(m_terms[term].needle, m_terms[term].ids, text, onHit);
    }
    // Given, for each term, the sorted term numbers found in a text, appends
    // the spellings whose terms are all among them (each once).
    void SpellingsWithTerms(const std::vector<std::vector<uint32_t>>& found, std::vector<uint32_t>& out) const;

    const FoldedNeedle& WholeNeedle() const { return m_whole; }

private:
    struct Term {
        std::vector<uint32_t> positions;
        FoldedNeedle needle;
        FixedKeyIndex ids;  // exact term text -> term number
    };

    // Calls onHit(offset, id) for each candidate of needle whose exact
    // window (upper-cased when m_upper) is a key of ids.
    template <typename OnHit>
    void FindExact(const FoldedNeedle& needle, const FixedKeyIndex& ids,
                   std::string_view text, OnHit&& onHit) const {
        if (needle.Length() == 0) return;
        m_positions.clear();
        needle.FindAll(text, m_positions);
        for (size_t at : m_positions) {
            const int64_t id = Lookup(ids, text.substr(at, needle.Length()));
            if (id >= 0) onHit(at, static_cast<uint32_t>(id));
        }
    }
    int64_t Lookup(const FixedKeyIndex& ids, std::string_view window) const;

    bool m_upper;
    // The entries grouped by spelling: those of spelling d are
    // m_entries[m_firstEntry[d] .. m_firstEntry[d + 1]), in list order.
    std::vector<uint32_t> m_entries;
    std::vector<uint32_t> m_firstEntry;
    FoldedNeedle m_whole;
    FixedKeyIndex m_wholeIds;  // spelling -> its number
    std::vector<Term> m_terms;
    FixedKeyIndex m_tuples;  // the term numbers of a spelling, as bytes
    std::vector<std::vector<uint32_t>> m_tupleSpellings;
    std::vector<uint32_t> m_termNumbers;  // spelling d, term j at d * TermCount() + j
    mutable std::vector<size_t> m_positions;
    mutable std::string m_window;
};

}  // namespace mavora
