#pragma once
// The five bytes Windows-1250 leaves undefined: 0x81 0x83 0x88 0x90 0x98.
// Cp1250ToUtf8 reads them as the C1 controls of the same value, but no
// conversion to CP1250 produces them: U+0081 and the like become "?" and are
// counted as replaced. Other dBASE readers refuse a table that holds one, so
// check reports them and repair replaces them.
#include <cstddef>
#include <string>

namespace mavora {

bool Cp1250Undefined(unsigned char byte);

// Replaces each undefined byte of cp1250 by "?"; returns how many there were.
size_t ReplaceUndefinedCp1250(std::string& cp1250);

}  // namespace mavora
