#include "search/Variations.h"

#include <algorithm>
#include <array>

#include "shared/Cp1250.h"
#include "shared/Failure.h"

namespace mavora {

const AccentEntry AccentTable[26] = {
    {'a', 3, {0xE1, 0xE4, 0xE2, 0}},  // á ä â
    {'b', 0, {0, 0, 0, 0}},
    {'c', 2, {0xE6, 0xE8, 0, 0}},     // ć č
    {'d', 2, {0xEF, 0xF0, 0, 0}},     // ď đ
    {'e', 3, {0xEC, 0xEA, 0xE9, 0}},  // ě ę é
    {'f', 0, {0, 0, 0, 0}},
    {'g', 0, {0, 0, 0, 0}},
    {'h', 0, {0, 0, 0, 0}},
    {'i', 1, {0xED, 0, 0, 0}},        // í
    {'j', 0, {0, 0, 0, 0}},
    {'k', 0, {0, 0, 0, 0}},
    {'l', 3, {0xE5, 0xBE, 0xB3, 0}},  // ĺ ľ ł
    {'m', 0, {0, 0, 0, 0}},
    {'n', 2, {0xF1, 0xF2, 0, 0}},     // ń ň
    {'o', 3, {0xF5, 0xF3, 0xF4, 0}},  // ő ó ô
    {'p', 0, {0, 0, 0, 0}},
    {'q', 0, {0, 0, 0, 0}},
    {'r', 2, {0xE0, 0xF8, 0, 0}},     // ŕ ř
    {'s', 3, {0x9C, 0xBA, 0x9A, 0}},  // ś ş š
    {'t', 2, {0xFE, 0x9D, 0, 0}},     // ţ ť
    {'u', 3, {0xF9, 0xFB, 0xFA, 0}},  // ů ű ú
    {'v', 0, {0, 0, 0, 0}},
    {'w', 0, {0, 0, 0, 0}},
    {'x', 0, {0, 0, 0, 0}},
    {'y', 1, {0xFD, 0, 0, 0}},        // ý
    {'z', 3, {0x9F, 0xBF, 0x9E, 0}},  // ź ż ž
};

namespace {

// Per byte: its accent forms and its base letter, classified as the
// generation rule says (a character without case counts as upper case).
struct ByteClasses {
    std::array<uint8_t, 256> formCount{};
    std::array<std::array<unsigned char, 3>, 256> forms{};
    std::array<unsigned char, 256> base{};  // 0: none
    std::array<unsigned char, 256> fold{};

    ByteClasses() {
        std::array<unsigned char, 256> plainOf{};  // lower-case form -> plain letter (first hit wins)
        for (const AccentEntry& e : AccentTable)
            for (int f = 0; f < e.count; ++f)
                if (plainOf[e.forms[f]] == 0) plainOf[e.forms[f]] = static_cast<unsigned char>(e.letter);
        for (int c = 0; c < 256; ++c) {
            const auto ch = static_cast<unsigned char>(c);
            const bool upper = Cp1250Upper(ch) == ch;
            const unsigned char key = Cp1250Lower(ch);
            if (key >= 'a' && key <= 'z') {
                const AccentEntry& e = AccentTable[key - 'a'];
                formCount[c] = static_cast<uint8_t>(e.count);
                for (int f = 0; f < e.count; ++f) forms[c][f] = upper ? Cp1250Upper(e.forms[f]) : e.forms[f];
            }
            if (plainOf[key] != 0) base[c] = upper ? Cp1250Upper(plainOf[key]) : plainOf[key];
            fold[c] = plainOf[key] != 0 ? Cp1250Upper(plainOf[key]) : Cp1250Upper(ch);
        }
    }
};

const ByteClasses& Classes() {
    static const ByteClasses classes;
    return classes;
}

// Counting. An entry of the list is known by the positions that carry an
// accent. Step 4 only ever asks whether position p of an entry is accented,
// and only adds positions below p, so for every later question an entry of
// step 4 answers as the entry of steps 1 to 3 it descends from (its root).
// Roots have one of four shapes, so a run of equal roots is four numbers.
enum class RootKind : uint8_t {
    Single,        // step 1: position i
    Prefix,        // step 2: every position up to i that has forms
    SinglePlus,    // step 3 from a Single: positions i and j
    PrefixPlus,    // step 3 from a Prefix: up to i, and j
};

struct Run {
    RootKind kind;
    uint32_t i;
    uint32_t j;
    uint64_t count;
};

class Counter {
public:
    Counter(std::string_view text, const VariationLimits& limits) : m_limits(limits), m_length(text.size()) {
        const ByteClasses& bc = Classes();
        for (unsigned char c : text) m_weight.push_back(bc.formCount[c]);
        for (unsigned char c : text) m_tail += bc.base[c] != 0 ? 2 : 0;
        m_tail += 1;
    }

    uint64_t Count() {
        const size_t n = m_length;
        // Steps 1 and 2.
        for (uint32_t i = 0; i < n; ++i)
            if (!Push(m_all, {RootKind::Single, i, 0, m_weight[i]})) return m_total;
        for (uint32_t i = 0; i < n; ++i)
            if (!Push(m_all, {RootKind::Prefix, i, 0, m_weight[i]})) return m_total;
        // Step 3: each entry of steps 1 and 2 on its own.
        std::vector<Run> generation;
        const std::vector<Run> first = m_all;
        for (const Run& x : first) {
            const RootKind kind = x.kind == RootKind::Single ? RootKind::SinglePlus : RootKind::PrefixPlus;
            for (uint64_t copy = 0; copy < x.count; ++copy)
                for (uint32_t j = 0; j < n; ++j)
                    if (m_weight[j] > 0 && !Accented(x, j))
                        if (!Push(generation, {kind, x.i, j, m_weight[j]})) return m_total;
        }
        m_all.insert(m_all.end(), generation.begin(), generation.end());
        // Step 4: the entry k of the previous generation decides, the entry k
        // of the whole list so far receives the accent.
        for (uint32_t p = 0; p + 1 < n && !generation.empty(); ++p) {
            std::vector<Run> next;
            if (m_weight[p] > 0) {
                size_t a = 0;
                uint64_t used = 0;  // entries of m_all[a] already passed
                for (const Run& c : generation) {
                    const bool gives = !Accented(c, p);
                    for (uint64_t left = c.count; left > 0;) {
                        const uint64_t take = std::min(left, m_all[a].count - used);
                        if (gives) {
                            Run r = m_all[a];
                            r.count = take * m_weight[p];
                            if (!Push(next, r)) return m_total;
                        }
                        left -= take;
                        used += take;
                        if (used == m_all[a].count) {
                            ++a;
                            used = 0;
                        }
                    }
                }
            }
            m_all.insert(m_all.end(), next.begin(), next.end());
            generation = std::move(next);
        }
        return m_total + m_tail;
    }

private:
    bool Accented(const Run& r, uint32_t p) const {
        switch (r.kind) {
        case RootKind::Single:
            return p == r.i;
        case RootKind::Prefix:
            return p <= r.i && m_weight[p] > 0;
        case RootKind::SinglePlus:
            return p == r.i || p == r.j;
        case RootKind::PrefixPlus:
            return (p <= r.i && m_weight[p] > 0) || p == r.j;
        }
        return false;
    }

    // Adds a run to a generation; false once the list passes the limits.
    bool Push(std::vector<Run>& to, const Run& r) {
        if (r.count == 0) return true;
        m_total += r.count;
        if (!VariationsFit(m_total + m_tail, m_length, m_limits)) {
            m_total += m_tail;
            return false;
        }
        if (!to.empty() && to.back().kind == r.kind && to.back().i == r.i && to.back().j == r.j)
            to.back().count += r.count;
        else
            to.push_back(r);
        return true;
    }

    VariationLimits m_limits;
    size_t m_length;
    std::vector<uint64_t> m_weight;
    uint64_t m_tail = 0;  // steps 5 to 7
    uint64_t m_total = 0;
    std::vector<Run> m_all;
};

}  // namespace

void VariationList::Append(std::string_view entry) {
    m_text.append(entry);
    ++m_count;
}

void VariationList::AppendReplaced(size_t entryIndex, size_t position, char c) {
    // The source lies in the same buffer; append copes with that (the
    // buffer is reserved to the final length, so it never moves here).
    m_text.append(m_text.data() + entryIndex * m_length, m_length);
    m_text[m_text.size() - m_length + position] = c;
    ++m_count;
}

std::vector<std::string> VariationList::ToVector() const {
    std::vector<std::string> out;
    out.reserve(m_count);
    for (size_t i = 0; i < m_count; ++i) out.emplace_back((*this)[i]);
    return out;
}

bool VariationsFit(uint64_t count, size_t length, const VariationLimits& limits) {
    if (count > limits.maxEntries) return false;
    return length == 0 || count <= limits.maxBytes / length;
}

uint64_t CountVariations(std::string_view text, const VariationLimits& limits) {
    return Counter(text, limits).Count();
}

void AddBaseLetterForms(std::string_view text, bool oneAtATime, VariationList& list) {
    const ByteClasses& bc = Classes();
    std::string t(text);
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char b = bc.base[static_cast<unsigned char>(text[i])];
        if (b == 0) continue;
        if (oneAtATime) {
            std::string one(text);
            one[i] = static_cast<char>(b);
            list.Append(one);
        } else {
            t[i] = static_cast<char>(b);
            list.Append(t);
        }
    }
}

VariationList MakeVariations(std::string_view text, const VariationLimits& limits) {
    const uint64_t count = CountVariations(text, limits);
    if (!VariationsFit(count, text.size(), limits))
        throw Failure("the diacritics variations of a text of " + std::to_string(text.size()) +
                      " characters would be more than " + std::to_string(limits.maxEntries) +
                      " entries or " + std::to_string(limits.maxBytes >> 20) + " MB");
    const ByteClasses& bc = Classes();
    const size_t n = text.size();
    VariationList list(n);
    list.Reserve(static_cast<size_t>(count));
    auto formsOf = [&](char c) {
        const auto u = static_cast<unsigned char>(c);
        return std::pair{bc.forms[u].data(), bc.formCount[u]};
    };
    std::string s(text);

    // 1. Each accent form on its own.
    for (size_t i = 0; i < n; ++i) {
        auto [forms, k] = formsOf(s[i]);
        for (int f = 0; f < k; ++f) {
            std::string one = s;
            one[i] = static_cast<char>(forms[f]);
            list.Append(one);
        }
    }
    // 2. Running: each position keeps its last form.
    std::string running = s;
    for (size_t i = 0; i < n; ++i) {
        auto [forms, k] = formsOf(s[i]);
        for (int f = 0; f < k; ++f) {
            running[i] = static_cast<char>(forms[f]);
            list.Append(running);
        }
    }
    // 3. One accent more on every entry so far.
    const size_t firstEnd = list.Count();
    for (size_t x = 0; x < firstEnd; ++x) {
        for (size_t i = 0; i < n; ++i) {
            auto [forms, k] = formsOf(list[x][i]);
            for (int f = 0; f < k; ++f) list.AppendReplaced(x, i, static_cast<char>(forms[f]));
        }
    }
    // 4. Further generations: the character comes from entry k of the
    // previous generation, the string that receives it is entry k of the
    // whole list (whose first entries are those of step 1). The last
    // position is never treated.
    size_t genStart = firstEnd;
    size_t genEnd = list.Count();
    for (size_t p = 0; p + 1 < n; ++p) {
        const size_t nextStart = list.Count();
        for (size_t k = 0; k < genEnd - genStart; ++k) {
            auto [forms, c] = formsOf(list[genStart + k][p]);
            for (int f = 0; f < c; ++f) list.AppendReplaced(k, p, static_cast<char>(forms[f]));
        }
        genStart = nextStart;
        genEnd = list.Count();
    }
    // 5 and 6. Accents taken away; 7. the text itself.
    AddBaseLetterForms(text, true, list);
    AddBaseLetterForms(text, false, list);
    list.Append(text);
    if (list.Count() != count)
        throw Failure("diacritics variations: " + std::to_string(list.Count()) + " entries built, " +
                      std::to_string(count) + " counted");
    return list;
}

unsigned char FoldByte(unsigned char c) { return Classes().fold[c]; }

std::string FoldText(std::string_view text) {
    std::string out(text);
    const auto& fold = Classes().fold;
    for (char& c : out) c = static_cast<char>(fold[static_cast<unsigned char>(c)]);
    return out;
}

}  // namespace mavora
