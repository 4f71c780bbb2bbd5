#pragma once
// Small text helpers the readers share.
#include <string>
#include <string_view>

#include "import/ImportModel.h"

namespace mavora::import {

std::string_view Trim(std::string_view text);
std::string AsciiLower(std::string_view text);

// English three-letter month abbreviation (any case) to 1..12; 0 when none.
int MonthFromName(std::string_view name);

// CdCat's times: "YYYY-MM-DD hh:mm:ss", or in old files "Mon DD hh:mm YYYY"
// (a weekday in front is allowed) or "Mon.DD hh:mm YYYY", the three forms
// CdCat itself reads. False when it is none of them.
bool ParseCdCatTime(std::string_view text, ImportDate& date);

// The refusal of a file that cannot be opened for reading.
ImportRefusal CannotOpen(const std::string& file);

// The whole file; refuses one that cannot be opened or read.
std::string ReadWhole(const std::string& file);

// A valid calendar day (the Gregorian leap years).
bool IsValidDate(int year, int month, int day);

// The kind of CdCat element that is no line of a file list (tags, archive
// listings, thumbnails...), as the summary names it; nullptr for others.
const char* LeftOutKind(std::string_view element);

}  // namespace mavora::import
