/*
 * Builds the lookup tables of one search. Each distinct spelling of the text gets a number, each
 * distinct text of a spelling at a term's positions gets a term number, and each distinct tuple of
 * term numbers lists the spellings sharing it. Searches find exact windows and map them back
 * through these tables; SpellingsWithTerms turns the term numbers found in a text into spellings,
 * and EntriesOf spreads per-spelling results over the list entries.
 */
#include "search/SpellingSet.h"

#include <algorithm>

#include "search/SearchText.h"
#include "shared/Cp1250.h"

namespace mavora {
namespace {

// Appends the four raw bytes of n, so a key of k terms is exactly 4k bytes, the fixed key size
// given to m_tuples.
void AppendNumber(std::string& key, uint32_t n) { key.append(reinterpret_cast<const char*>(&n), sizeof n); }

}  // namespace

SpellingSet::SpellingSet(const std::string& text, bool variations, bool upperWindows, bool withTerms)
    : m_upper(upperWindows), m_whole(text), m_wholeIds(text.size()) {
    // Terms sit at the same positions in every spelling.
    if (withTerms) {
        for (auto& positions : SplitTermPositions(text)) {
            Term term;
            std::string own;
            for (uint32_t p : positions) own += text[p];
            term.positions = std::move(positions);
            term.needle = FoldedNeedle(own);
            // A term's keys have the term's own length, which is the same in every spelling.
            term.ids = FixedKeyIndex(own.size());
            m_terms.push_back(std::move(term));
        }
    }
    std::vector<uint32_t> spellingOf;  // per entry
    {
        VariationList list(text.size());
        if (variations)
            list = MakeVariations(text);
        else
            list.Append(text);
        spellingOf.resize(list.Count());
        m_tuples = FixedKeyIndex(m_terms.size() * sizeof(uint32_t));
        std::string key, projection;
        for (size_t e = 0; e < list.Count(); ++e) {
            bool added = false;
            const uint32_t spelling = m_wholeIds.Insert(list[e], added);
            spellingOf[e] = spelling;
            // Term numbers are computed once per new spelling, so m_termNumbers holds TermCount
            // numbers per spelling, in spelling order, as SpellingsWithTerms indexes them.
            if (!added || m_terms.empty()) continue;
            // A new spelling: the numbers of its terms.
            key.clear();
            for (Term& term : m_terms) {
                projection.clear();
                for (uint32_t p : term.positions) projection += list[e][p];
                bool newTerm = false;
                const uint32_t number = term.ids.Insert(projection, newTerm);
                AppendNumber(key, number);
                m_termNumbers.push_back(number);
            }
            bool newTuple = false;
            const uint32_t tuple = m_tuples.Insert(key, newTuple);
            // m_tupleSpellings is indexed by tuple number and grows by one for each new tuple.
            if (newTuple) m_tupleSpellings.emplace_back();
            m_tupleSpellings[tuple].push_back(spelling);
        }
    }
    // Group the entries by spelling, keeping list order within each.
    const size_t spellings = m_wholeIds.Size();
    // Counting sort of entries by spelling. With spellingOf {0,1,0}, m_firstEntry becomes {0,2,3}
    // and m_entries becomes {0,2,1}, so spelling 0 owns entries 0 and 2 and spelling 1 owns entry
    // 1.
    m_firstEntry.assign(spellings + 1, 0);
    for (uint32_t d : spellingOf) ++m_firstEntry[d + 1];
    for (size_t d = 0; d < spellings; ++d) m_firstEntry[d + 1] += m_firstEntry[d];
    m_entries.resize(spellingOf.size());
    std::vector<uint32_t> next(m_firstEntry.begin(), m_firstEntry.end() - 1);
    for (size_t e = 0; e < spellingOf.size(); ++e) m_entries[next[spellingOf[e]]++] = static_cast<uint32_t>(e);
}

int64_t SpellingSet::Lookup(const FixedKeyIndex& ids, std::string_view window) const {
    // Upper-casing goes into the mutable m_window, reused across calls, so concurrent calls on one
    // object would share that buffer.
    if (m_upper) {
        m_window.resize(window.size());
        for (size_t i = 0; i < window.size(); ++i)
            m_window[i] = static_cast<char>(Cp1250Upper(static_cast<unsigned char>(window[i])));
    } else {
        m_window.assign(window);
    }
    return ids.Find(m_window);
}

int64_t SpellingSet::Equal(std::string_view text) const {
    // Keys of m_wholeIds all have the text's length, so a text of another length is rejected
    // before any copying.
    if (text.size() != m_whole.Length()) return -1;
    return Lookup(m_wholeIds, text);
}

bool SpellingSet::TermsImpossible(bool withinLines) const {
    for (const Term& term : m_terms)
        if (term.positions.empty() || (withinLines && term.needle.CrossesLines())) return true;
    return false;
}

void SpellingSet::SpellingsWithTerms(const std::vector<std::vector<uint32_t>>& found,
                                     std::vector<uint32_t>& out) const {
    // A double product of the counts cannot overflow when many terms have many numbers.
    double combinations = 1;
    for (const auto& ids : found) {
        // A term found nowhere means no spelling can have all its terms.
        if (ids.empty()) return;
        combinations *= double(ids.size());
    }
    const size_t terms = found.size();
    // For example, 3 terms with 4 numbers each give 64 combinations; with 10 spellings, 10 times 3
    // binary searches in the sorted lists cost less.
    if (combinations > double(DistinctCount())) {
        // Many short terms in many spellings: asking each spelling is cheaper
        // than trying every combination.
        for (uint32_t d = 0; d < DistinctCount(); ++d) {
            bool all = true;
            for (size_t j = 0; j < terms && all; ++j)
                all = std::binary_search(found[j].begin(), found[j].end(), m_termNumbers[d * terms + j]);
            if (all) out.push_back(d);
        }
        return;
    }
    // Every combination of the term numbers found (nearly always one).
    std::vector<size_t> pick(terms, 0);
    std::string key;
    while (true) {
        key.clear();
        for (size_t j = 0; j < terms; ++j) AppendNumber(key, found[j][pick[j]]);
        const int64_t tuple = m_tuples.Find(key);
        // Each spelling belongs to exactly one tuple and each combination is tried once, so no
        // spelling is appended twice.
        if (tuple >= 0) out.insert(out.end(), m_tupleSpellings[size_t(tuple)].begin(), m_tupleSpellings[size_t(tuple)].end());
        size_t j = 0;
        while (j < terms && ++pick[j] == found[j].size()) pick[j++] = 0;
        if (j == terms) break;
    }
}

}  // namespace mavora
