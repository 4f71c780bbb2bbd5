#pragma once
// Finding a text ignoring letter case and the accents of the variation table
// (FoldByte): the candidates from which the search decides, per position,
// which exact spellings occur. One pass over a memo finds the candidates of
// every spelling of a word at once.
//
// The scan tests two bytes of each window sixteen at a time (the first and
// the last byte of the needle, each against the bytes that fold to it) and
// compares the whole window only where both fit.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace mavora {

class FoldedNeedle {
public:
    FoldedNeedle() = default;
    // needle is folded here; an empty needle finds nothing.
    explicit FoldedNeedle(std::string_view needle);

    const std::string& Folded() const { return m_folded; }
    size_t Length() const { return m_folded.size(); }
    // True when the needle holds CR or LF: it can never lie inside one line
    // of a file list.
    bool CrossesLines() const { return m_crossesLines; }

    // Appends to positions every offset of text at which the folded window
    // of Length() bytes equals Folded(), in increasing order (overlapping
    // windows included).
    void FindAll(std::string_view text, std::vector<size_t>& positions) const;

private:
    struct ByteTest {
        unsigned char orMask = 0;   // 0x20 folds ASCII letters to lower case
        unsigned char value = 0;    // the ASCII byte that fits after orMask
        bool high = false;          // bytes above 0x7F may fold to it
    };
    static ByteTest TestFor(unsigned char folded);
    bool Matches(const char* window) const;

    std::string m_folded;
    bool m_crossesLines = false;
    ByteTest m_first;
    ByteTest m_last;
};

}  // namespace mavora
