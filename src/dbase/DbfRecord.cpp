// Field accessors of one record. Reading accepts what other dBASE writers
// leave behind (NUL padding, left-aligned memo pointers, lower-case logicals);
// writing produces only the canonical form and refuses what would not survive
// the round trip (a number wider than its column).
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <limits>

#include "dbase/DbfFormat.h"
#include "dbase/DbfHeader.h"
#include "dbase/DbfProblems.h"
#include "dbase/DbfTable.h"

namespace mavora::dbase {

using namespace format;

namespace {

// Both blanks and NUL bytes count as padding, because other writers may fill unused cell bytes
// with NUL instead of spaces.
bool IsPad(char c) { return c == ' ' || c == '\0'; }

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsPad(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsPad(s.back())) s.remove_suffix(1);
    return s;
}

std::string_view TrimRight(std::string_view s) {
    while (!s.empty() && IsPad(s.back())) s.remove_suffix(1);
    return s;
}

// Empty text is not all digits, so callers that pass an empty part must treat it as allowed
// themselves, as IsNumberText does for a missing whole or fraction.
bool AllDigits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// Requires month in 1..12, since it indexes days[month - 1]. Leap years follow the Gregorian rule:
// 2000 gives 29 for February, 1900 gives 28.
int DaysInMonth(int year, int month) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2 && ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0)) return 29;
    return days[month - 1];
}

bool IsValidDate(int year, int month, int day) {
    // The month range test comes before DaysInMonth, and && stops early, so DaysInMonth never sees
    // a month outside 1..12.
    return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 && day <= DaysInMonth(year, month);
}

// A number as a dBASE numeric column holds it: optional sign, digits, an
// optional fraction. Returns false when the text is not of that form.
bool IsNumberText(std::string_view s) {
    // The sign is stripped first, so "-.5", "+3" and "5." pass. A lone "-" or "." leaves both
    // parts empty and fails. "1.2.3" fails because its fraction "2.3" holds a dot.
    if (!s.empty() && (s[0] == '-' || s[0] == '+')) s.remove_prefix(1);
    const size_t dot = s.find('.');
    const std::string_view whole = s.substr(0, dot);
    const std::string_view fraction = dot == std::string_view::npos ? std::string_view() : s.substr(dot + 1);
    if (whole.empty() && fraction.empty()) return false;
    return (whole.empty() || AllDigits(whole)) && (fraction.empty() || AllDigits(fraction));
}

// The number a numeric cell holds, written as this program writes numbers:
// other dBASE writers may store "0000000007" or "+7", which every reader
// takes for 7. Text that is not a number stays as stored.
std::string NumberText(std::string_view text) {
    // Empty or non-numeric text is returned unchanged, so the rest of this function can assume the
    // IsNumberText form.
    if (text.empty() || !IsNumberText(text)) return std::string(text);
    const bool negative = text[0] == '-';
    if (text[0] == '-' || text[0] == '+') text.remove_prefix(1);
    // Leading zeros go, but one digit stays before the point ("0", "0.5").
    while (text.size() > 1 && text[0] == '0' && text[1] != '.') text.remove_prefix(1);
    std::string number;
    number.reserve(text.size() + 1);
    // The minus sign is dropped when only zeros and a point remain: "-0.00" becomes "0.00", while
    // "-007" becomes "-7".
    if (negative && text.find_first_not_of("0.") != std::string_view::npos) number += '-';
    number += text;
    return number;
}

}  // namespace

// The label column is used only when a context exists and its index fits this record's fields.
// Otherwise the label has no name or text. An unread record (kNotRead) gets the new-record wording
// instead of a record number.
std::string DbfRecord::Label(Language language) const {
    std::string_view labelText;
    std::string_view labelName;
    if (m_context && m_context->labelField >= 0 && m_fields && size_t(m_context->labelField) < m_fields->size()) {
        labelText = Trim(Slice(m_context->labelField));
        labelName = m_context->labelName;
    }
    if (m_recno == kNotRead) return problem::NewRecordLabel(labelName, labelText, language);
    return problem::RecordLabel(m_recno, labelName, labelText, language);
}

// Returns the failure message for a damaged cell, or an empty string when the cell is fine. Dates
// and memo pointers reuse their getters' checks. Character cells never fail. Check runs before the
// try, so a bad column number throws instead of being returned as text.
std::string DbfRecord::CellProblem(int field) const {
    const FieldDef& def = Check(field, "checked",
                                {FieldType::Character, FieldType::Numeric, FieldType::Logical, FieldType::Date, FieldType::Memo});
    try {
        switch (def.type) {
            case FieldType::Numeric: {
                const std::string_view text = Trim(Slice(field));
                if (!text.empty() && !IsNumberText(text))
                    Fail([&](Language l) { return problem::CellNotANumber(def.name, text, l); });
                break;
            }
            case FieldType::Logical: {
                const std::string_view value = Slice(field);
                // Only the first byte is checked. '?', a blank and NUL all count as an unset
                // logical, not damage.
                if (std::string_view("TtYyFfNn? ").find(value[0]) == std::string_view::npos && value[0] != '\0')
                    Fail([&](Language l) { return problem::CellNotALogical(def.name, value, l); });
                break;
            }
            case FieldType::Date: (void)GetDate(field); break;
            case FieldType::Memo: (void)GetMemoBlock(field); break;
            case FieldType::Character: break;
        }
    } catch (const Failure& failure) {
        return failure.what();
    }
    return {};
}

std::string DbfRecord::Where(Language language) const {
    std::string name = language == Language::Slovak ? "tabuľka" : "table";
    if (m_context) name = language == Language::Slovak ? m_context->slovakTableName : m_context->tableName;
    if (m_recno == kNotRead) return name + ": ";
    return name + ": " + Label(language) + ": ";
}

// Builds both the English and the Slovak text of the failure and throws, so it never returns.
void DbfRecord::Fail(const std::function<std::string(Language)>& problem) const {
    throw WordedFailure(Where(Language::English) + problem(Language::English),
                        Where(Language::Slovak) + problem(Language::Slovak));
}

const FieldDef& DbfRecord::Check(int field, const char* use, std::initializer_list<FieldType> types) const {
    // The table's name only for a failure: every read of a cell passes here.
    const auto failure = [this](const std::function<std::string(Language)>& problem) {
        const auto name = [this](Language l) {
            if (!m_context) return std::string(l == Language::Slovak ? "tabuľka" : "table");
            return l == Language::Slovak ? m_context->slovakTableName : m_context->tableName;
        };
        return WordedFailure(name(Language::English) + ": " + problem(Language::English),
                             name(Language::Slovak) + ": " + problem(Language::Slovak));
    };
    if (!m_fields) throw failure([](Language l) { return problem::NoTableOfRecord(l); });
    if (field < 0 || size_t(field) >= m_fields->size())
        throw failure([&](Language l) { return problem::NoColumnNumber(field, m_fields->size(), l); });
    const FieldDef& def = (*m_fields)[size_t(field)];
    for (FieldType t : types)
        if (t == def.type) return def;
    throw failure([&](Language l) { return problem::WrongColumnUse(def.name, FieldTypeWord(def.type), use, l); });
}

// No bounds checks here: every caller runs Check first, which guarantees m_fields exists and field
// is in range.
std::string_view DbfRecord::Slice(int field) const {
    return std::string_view(m_bytes).substr(size_t((*m_offsets)[size_t(field)]),
                                            size_t((*m_fields)[size_t(field)].length));
}

// A record with no bytes reads as not deleted instead of failing.
bool DbfRecord::IsDeleted() const { return !m_bytes.empty() && m_bytes[0] == kRecordDeleted; }

void DbfRecord::SetDeleted(bool deleted) {
    if (m_bytes.empty())
        throw WordedFailure("table: " + problem::NoTableOfRecord(), "tabuľka: " + problem::NoTableOfRecord(Language::Slovak));
    m_bytes[0] = deleted ? kRecordDeleted : kRecordLive;
}

// For a memo column this returns the pointer digits, not the memo's text. Character cells keep
// their leading blanks and lose only the trailing padding.
std::string DbfRecord::GetText(int field) const {
    Check(field, "read as text",
          {FieldType::Character, FieldType::Numeric, FieldType::Logical, FieldType::Date, FieldType::Memo});
    const FieldType type = (*m_fields)[size_t(field)].type;
    // Numbers and memo pointers are right aligned: their leading blanks are
    // padding, not text.
    if (type == FieldType::Numeric) return NumberText(Trim(Slice(field)));
    if (type == FieldType::Memo) return std::string(Trim(Slice(field)));
    return std::string(TrimRight(Slice(field)));
}

// A blank cell gives nullopt. A fraction made only of zeros is accepted ("12.00" gives 12), any
// other fraction fails ("12.50"). Text like "+.0" leaves an empty whole part and gives 0. A value
// beyond the int64 range makes from_chars fail, which is reported as too large.
std::optional<int64_t> DbfRecord::GetInteger(int field) const {
    const FieldDef& def = Check(field, "read as a number", {FieldType::Numeric});
    const std::string_view text = Trim(Slice(field));
    if (text.empty()) return std::nullopt;
    if (!IsNumberText(text)) Fail([&](Language l) { return problem::CellNotANumber(def.name, text, l); });
    const size_t dot = text.find('.');
    std::string_view whole = text.substr(0, dot);
    if (dot != std::string_view::npos)
        for (char c : text.substr(dot + 1))
            if (c != '0') Fail([&](Language l) { return problem::CellNotAWholeNumber(def.name, text, l); });
    bool negative = false;
    if (!whole.empty() && (whole[0] == '-' || whole[0] == '+')) {
        negative = whole[0] == '-';
        whole.remove_prefix(1);
    }
    int64_t value = 0;
    if (!whole.empty()) {
        const auto [end, ec] = std::from_chars(whole.data(), whole.data() + whole.size(), value);
        if (ec != std::errc() || end != whole.data() + whole.size())
            Fail([&](Language l) { return problem::CellNumberTooLarge(def.name, text, l); });
    }
    return negative ? -value : value;
}

// Unlike CellProblem, any byte outside the eight true/false letters yields nullopt instead of an
// error.
std::optional<bool> DbfRecord::GetBool(int field) const {
    Check(field, "read as a logical value", {FieldType::Logical});
    switch (Slice(field)[0]) {
        case 'T': case 't': case 'Y': case 'y': return true;
        case 'F': case 'f': case 'N': case 'n': return false;
        default: return std::nullopt;
    }
}

DbfDate DbfRecord::GetDate(int field) const {
    const FieldDef& def = Check(field, "read as a date", {FieldType::Date});
    const std::string_view raw = Slice(field);
    const std::string_view text = Trim(raw);
    // Blank cells and cells of only zeros mean "no date" and return the default DbfDate.
    if (text.empty() || text.find_first_not_of('0') == std::string_view::npos) return {};
    const auto notADate = [&](Language l) { return problem::CellNotADate(def.name, text, l); };
    // The stored form must be exactly eight digits YYYYMMDD. A well-formed but impossible day,
    // such as the 30th of February, fails on the next check.
    if (text.size() != 8 || !AllDigits(text)) Fail(notADate);
    DbfDate date;
    std::from_chars(text.data(), text.data() + 4, date.year);
    std::from_chars(text.data() + 4, text.data() + 6, date.month);
    std::from_chars(text.data() + 6, text.data() + 8, date.day);
    if (!IsValidDate(date.year, date.month, date.day)) Fail(notADate);
    return date;
}

// A blank pointer means no memo and gives 0. Trim accepts left-aligned pointers as well as
// right-aligned ones. AllDigits rejects signs and inner blanks, and values above the uint32 range,
// such as 4294967296, are reported as damaged.
uint32_t DbfRecord::GetMemoBlock(int field) const {
    const FieldDef& def = Check(field, "read as a memo", {FieldType::Memo});
    const std::string_view text = Trim(Slice(field));
    if (text.empty()) return 0;
    uint64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (!AllDigits(text) || ec != std::errc() || end != text.data() + text.size() ||
        value > std::numeric_limits<uint32_t>::max())
        Fail([&](Language l) { return problem::DamagedMemoPointer(def.name, text, l); });
    return uint32_t(value);
}

// Memo columns are excluded by Check, so the Memo case below is never reached. Long character text
// is silently cut to the column width, then padded with spaces.
void DbfRecord::SetText(int field, std::string_view text) {
    const FieldDef& def = Check(field, "written as text",
                                {FieldType::Character, FieldType::Numeric, FieldType::Logical, FieldType::Date});
    const size_t offset = size_t((*m_offsets)[size_t(field)]);
    const size_t width = size_t(def.length);
    switch (def.type) {
        case FieldType::Character: {
            const std::string_view cut = text.substr(0, width);
            std::fill_n(m_bytes.begin() + std::ptrdiff_t(offset), width, ' ');
            std::copy(cut.begin(), cut.end(), m_bytes.begin() + std::ptrdiff_t(offset));
            return;
        }
        // Numeric text is validated and right-aligned but stored as given after trimming: "+7"
        // stays "+7". Only text wider than the column is refused. Blank input leaves the cell all
        // spaces.
        case FieldType::Numeric: {
            const std::string_view value = Trim(text);
            if (!value.empty() && !IsNumberText(value))
                Fail([&](Language l) { return problem::ValueNotANumber(def.name, text, l); });
            if (value.size() > width)
                Fail([&](Language l) { return problem::NumberTooWide(def.name, value, int(width), l); });
            std::fill_n(m_bytes.begin() + std::ptrdiff_t(offset), width, ' ');
            std::copy(value.begin(), value.end(), m_bytes.begin() + std::ptrdiff_t(offset + width - value.size()));
            return;
        }
        // Empty input stores a blank. A single known letter is stored upper-case as 'T' or 'F',
        // and '?' is kept. Any other character, or more than one, fails.
        case FieldType::Logical: {
            const std::string_view value = Trim(text);
            char stored = ' ';
            if (value.size() == 1) {
                switch (value[0]) {
                    case 'T': case 't': case 'Y': case 'y': stored = 'T'; break;
                    case 'F': case 'f': case 'N': case 'n': stored = 'F'; break;
                    case '?': stored = '?'; break;
                    default: stored = 0;
                }
            }
            if (stored == 0 || value.size() > 1)
                Fail([&](Language l) { return problem::ValueNotALogical(def.name, text, l); });
            m_bytes[offset] = stored;
            return;
        }
        // Blank input leaves the default DbfDate, which SetDate stores as eight spaces. The
        // calendar check is left to SetDate.
        case FieldType::Date: {
            const std::string_view value = Trim(text);
            DbfDate date;
            if (!value.empty()) {
                if (value.size() != 8 || !AllDigits(value))
                    Fail([&](Language l) { return problem::ValueNotADate(def.name, text, l); });
                std::from_chars(value.data(), value.data() + 4, date.year);
                std::from_chars(value.data() + 4, value.data() + 6, date.month);
                std::from_chars(value.data() + 6, value.data() + 8, date.day);
            }
            SetDate(field, date);
            return;
        }
        case FieldType::Memo: break;
    }
}

// The decimals are filled with zeros, so 42 in a column with 2 decimals becomes "42.00", five
// characters, and must fit def.length.
void DbfRecord::SetInteger(int field, int64_t value) {
    const FieldDef& def = Check(field, "written as a number", {FieldType::Numeric});
    std::string text = std::to_string(value);
    if (def.decimals > 0) {
        text.push_back('.');
        text.append(size_t(def.decimals), '0');
    }
    if (text.size() > size_t(def.length))
        Fail([&](Language l) { return problem::NumberTooWide(def.name, text, def.length, l); });
    SetText(field, text);
}

// Only the first byte of the cell is written.
void DbfRecord::SetBool(int field, bool value) {
    Check(field, "written as a logical value", {FieldType::Logical});
    m_bytes[size_t((*m_offsets)[size_t(field)])] = value ? 'T' : 'F';
}

void DbfRecord::SetDate(int field, const DbfDate& date) {
    const FieldDef& def = Check(field, "written as a date", {FieldType::Date});
    const size_t offset = size_t((*m_offsets)[size_t(field)]);
    if (date.IsEmpty()) {
        m_bytes.replace(offset, 8, 8, ' ');
        return;
    }
    if (!IsValidDate(date.year, date.month, date.day))
        Fail([&](Language l) { return problem::InvalidDate(def.name, date.year, date.month, date.day, l); });
    // IsValidDate limits the year to 1..9999, so the formatted text is always eight characters and
    // the replace copies all of it.
    char text[32];  // a valid date gives exactly 8 digits
    std::snprintf(text, sizeof text, "%04d%02d%02d", date.year, date.month, date.day);
    m_bytes.replace(offset, 8, text, 8);
}

// The text is only held on the record, keyed by column. A second call for the same column replaces
// the earlier text. RewriteRecords refuses any record that still carries pending memos.
void DbfRecord::SetMemo(int field, std::string memoText) {
    Check(field, "given memo text", {FieldType::Memo});
    for (auto& pending : m_pendingMemos)
        if (pending.first == field) {
            pending.second = std::move(memoText);
            return;
        }
    m_pendingMemos.emplace_back(field, std::move(memoText));
}

void DbfRecord::ClearPendingMemos() { m_pendingMemos.clear(); }

// Removes the column's pending text and returns it. When none is pending, the result is an empty
// string, the same as an empty memo.
std::string DbfRecord::TakePendingMemo(int field) {
    for (auto it = m_pendingMemos.begin(); it != m_pendingMemos.end(); ++it)
        if (it->first == field) {
            std::string text = std::move(it->second);
            m_pendingMemos.erase(it);
            return text;
        }
    return {};
}

}  // namespace mavora::dbase
