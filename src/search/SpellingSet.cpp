#include "search/SpellingSet.h"

#include <algorithm>

#include "search/SearchText.h"
#include "shared/Cp1250.h"

namespace mavora {
namespace {

void AppendNumber(std::string& key, uint32_t n) { key.append(reinterpret_cast<const char*>(&n), sizeof n); }

}  // namespace

SpellingSet::SpellingSet(const std::string& text, bool variations, bool upperWindows)
    : m_upper(upperWindows), m_whole(text) {
    std::vector<uint32_t> distinctOfEntry;
    {
        VariationList list(text.size());
        if (variations) {
            list = MakeVariations(text);
        } else {
            list.Append(text);
        }
        m_entryCount = list.Count();
        m_wholeIds.reserve(list.Count() / 4 + 1);
        for (size_t e = 0; e < list.Count(); ++e) {
            auto [it, added] = m_wholeIds.try_emplace(std::string(list[e]), static_cast<uint32_t>(m_distinct.size()));
            if (added) {
                m_distinct.emplace_back(list[e]);
                m_entriesOf.emplace_back();
            }
            m_entriesOf[it->second].push_back(static_cast<uint32_t>(e));
        }
    }
    // Terms sit at the same positions in every spelling.
    for (auto& positions : SplitTermPositions(text)) {
        Term term;
        std::string own;
        for (uint32_t p : positions) own += text[p];
        term.positions = std::move(positions);
        term.needle = FoldedNeedle(own);
        m_terms.push_back(std::move(term));
    }
    if (m_terms.empty()) return;
    std::string key, projection;
    for (uint32_t d = 0; d < m_distinct.size(); ++d) {
        key.clear();
        for (Term& term : m_terms) {
            projection.clear();
            for (uint32_t p : term.positions) projection += m_distinct[d][p];
            auto it = term.ids.try_emplace(projection, static_cast<uint32_t>(term.ids.size())).first;
            AppendNumber(key, it->second);
            m_termNumbers.push_back(it->second);
        }
        m_byTerms[key].push_back(d);
    }
}

int64_t SpellingSet::Lookup(const std::unordered_map<std::string, uint32_t>& ids, std::string_view window) const {
    if (m_upper) {
        m_window.resize(window.size());
        for (size_t i = 0; i < window.size(); ++i)
            m_window[i] = static_cast<char>(Cp1250Upper(static_cast<unsigned char>(window[i])));
    } else {
        m_window.assign(window);
    }
    auto it = ids.find(m_window);
    return it == ids.end() ? int64_t{-1} : int64_t{it->second};
}

int64_t SpellingSet::Equal(std::string_view text) const {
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
    double combinations = 1;
    for (const auto& ids : found) {
        if (ids.empty()) return;
        combinations *= double(ids.size());
    }
    const size_t terms = found.size();
    if (combinations > double(m_distinct.size())) {
        // Many short terms in many spellings: asking each spelling is cheaper
        // than trying every combination.
        for (uint32_t d = 0; d < m_distinct.size(); ++d) {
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
        auto it = m_byTerms.find(key);
        if (it != m_byTerms.end()) out.insert(out.end(), it->second.begin(), it->second.end());
        size_t j = 0;
        while (j < terms && ++pick[j] == found[j].size()) pick[j++] = 0;
        if (j == terms) break;
    }
}

}  // namespace mavora
