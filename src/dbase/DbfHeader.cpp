/*
 * Reads, repairs and writes the header of a dBASE III/IV table. Parse checks a file prefix against
 * the layout in DbfFormat.h and stops with a worded problem at the first fault. Salvage falls back
 * from Parse to a lenient pass that keeps the leading sound descriptors and records each repair in
 * taken. ForFields builds a header from column definitions for a new table. Each of the three
 * fills fields, offsets (each column's start within a record) and descriptorBytes (the raw
 * descriptors without 0x0D), from which Build writes the header back with today's date.
 */
#include "dbase/DbfHeader.h"

#include <algorithm>
#include <set>

#include "dbase/DbfFormat.h"
#include "dbase/DbfIo.h"
#include "dbase/DbfProblems.h"
#include "shared/Clock.h"

namespace mavora::dbase {

using namespace format;

namespace {

// The byte is always shown as two uppercase hex digits: 0x8B gives "0x8B" and 7 gives "0x07".
std::string Hex(uint8_t b) {
    static const char* digits = "0123456789ABCDEF";
    return std::string("0x") + digits[b >> 4] + digits[b & 15];
}

// The length rules every reader relies on; an empty string when they hold.
std::string LengthProblem(FieldType type, int length, int decimals, Language language) {
    return problem::ColumnWidthProblem(FieldTypeWord(type), length, decimals, language);
}

// The version byte alone is no proof: a memo file whose next free block is 4
// starts with 0x04 as well. A dBASE 7 header has a plausible date, a header
// length that fits the file, and 48-byte descriptors from offset 68 up to a
// 0x0D within that length.
bool LooksLikeDbase7(const std::string& prefix, uint64_t fileSize) {
    constexpr size_t kDbase7Descriptors = 68;
    constexpr size_t kDbase7DescriptorSize = 48;
    const auto* b = reinterpret_cast<const unsigned char*>(prefix.data());
    const int month = b[kOffUpdate + 1];
    const int day = b[kOffUpdate + 2];
    if (month < 1 || month > 12 || day < 1 || day > 31) return false;
    const uint32_t headerLength = GetLe16(b + kOffHeaderLength);
    const uint32_t recordLength = GetLe16(b + kOffRecordLength);
    // The header must hold at least one 48-byte descriptor after offset 68 plus the 0x0D, so at
    // least 117 bytes, and all of it must be in the prefix.
    if (recordLength < 2 || headerLength < kDbase7Descriptors + kDbase7DescriptorSize + 1 || headerLength > fileSize ||
        prefix.size() < headerLength)
        return false;
    // The scan starts at 116, the first place a 0x0D can close a list of one descriptor, and steps
    // by 48, so the byte only counts at a descriptor boundary.
    for (size_t at = kDbase7Descriptors + kDbase7DescriptorSize; at < headerLength; at += kDbase7DescriptorSize)
        if (b[at] == kDescriptorEnd) return true;
    return false;
}

bool IsNameChar(char c, bool first) {
    // Only ASCII letters count; bytes of other code pages are never name characters.
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    const bool digit = c >= '0' && c <= '9';
    return first ? letter : (letter || digit || c == '_');
}

std::string Upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return s;
}

}  // namespace

const char* FieldTypeWord(FieldType type) {
    switch (type) {
        case FieldType::Character: return "character";
        case FieldType::Numeric: return "numeric";
        case FieldType::Logical: return "logical";
        case FieldType::Date: return "date";
        case FieldType::Memo: return "memo";
    }
    return "unknown";
}

void StampUpdateDate(unsigned char* threeBytes) {
    const LocalTime now = LocalNow();
    // The year is stored as an offset from 1900, reduced modulo 256 so it always fits the byte.
    threeBytes[0] = uint8_t((now.year - 1900) % 256);
    threeBytes[1] = uint8_t(now.month);
    threeBytes[2] = uint8_t(now.day);
}

DbfHeader DbfHeader::Parse(const std::string& prefix, uint64_t fileSize, const std::filesystem::path& file) {
    if (prefix.size() < kHeaderSize)
        io::Fail(file, [&](Language l) { return problem::TooShortForHeader(fileSize, l); });
    const auto* b = reinterpret_cast<const unsigned char*>(prefix.data());
    DbfHeader h;
    h.version = b[kOffVersion];
    // A 0x04 or 0x8C byte without the rest of a dBASE 7 header means the file is no table at all,
    // for example a memo file; only a convincing one gets the dBASE 7 refusal below.
    if ((h.version == kVersionDbase7 || h.version == kVersionDbase7Memo) && !LooksLikeDbase7(prefix, fileSize))
        io::Fail(file, [](Language l) { return problem::NotATable(l); });
    if (h.version == kVersionDbase7 || h.version == kVersionDbase7Memo)
        io::Fail(file, [&](Language l) { return problem::Dbase7Table(h.version, l); });
    if (h.version != kVersionDbase3 && h.version != kVersionDbase3Memo && h.version != kVersionDbase4Memo)
        io::Fail(file, [&](Language l) { return problem::UnknownVersion(h.version, l); });
    h.language = b[kOffLanguage];
    h.recordCount = GetLe32(b + kOffCount);
    h.headerLength = GetLe16(b + kOffHeaderLength);
    h.recordLength = GetLe16(b + kOffRecordLength);

    // The minimum is 65 bytes: the 32-byte header, one descriptor and the 0x0D.
    if (h.headerLength < kHeaderSize + kDescriptorSize + 1)
        io::Fail(file, [&](Language l) { return problem::HeaderTooSmall(h.headerLength, l); });
    if (h.headerLength > fileSize)
        io::Fail(file, [&](Language l) { return problem::HeaderBeyondFile(h.headerLength, fileSize, l); });
    // The checks run in this order so that each later read of b stays within bytes the earlier
    // checks proved present.
    if (prefix.size() < h.headerLength)
        io::Fail(file, [](Language l) { return problem::FileEndsInHeader(l); });

    size_t pos = kHeaderSize;
    std::set<std::string> names;
    // Offsets start at 1 because byte 0 of every record is the deletion flag.
    int offset = 1;
    while (true) {
        if (pos >= h.headerLength)
            io::Fail(file, [&](Language l) { return problem::NoDescriptorEnd(h.headerLength, l); });
        // The terminator is tested before the bounds check, so a 0x0D in the last header byte is
        // accepted.
        if (b[pos] == kDescriptorEnd) break;
        if (pos + kDescriptorSize > h.headerLength)
            io::Fail(file, [&](Language l) { return problem::DescriptorsPastHeader(h.headerLength, l); });
        const unsigned char* d = b + pos;
        const int index = int(h.fields.size()) + 1;
        std::string name;
        // A name ends at its first NUL or after 11 bytes.
        for (size_t i = 0; i < kFieldNameSize && d[i] != 0; ++i) name.push_back(char(d[i]));
        const auto damagedName = [&](Language l) { return problem::DamagedColumnName(index, l); };
        if (name.empty() || !IsNameChar(name[0], true)) io::Fail(file, damagedName);
        for (char c : name)
            if (!IsNameChar(c, false)) io::Fail(file, damagedName);
        // Names are upper-cased before the duplicate check, so "Name" and "NAME" count as the same
        // column.
        name = Upper(name);
        if (!names.insert(name).second) io::Fail(file, [&](Language l) { return problem::ColumnTwice(name, l); });

        FieldDef f;
        f.name = name;
        const char type = char(d[kFieldOffType]);
        switch (type) {
            case 'C': f.type = FieldType::Character; break;
            case 'N':
            case 'F': f.type = FieldType::Numeric; break;
            case 'L': f.type = FieldType::Logical; break;
            case 'D': f.type = FieldType::Date; break;
            case 'M': f.type = FieldType::Memo; break;
            default: {
                std::string shown = Hex(uint8_t(type));
                // A printable type byte is shown quoted, such as 'X'; any other byte is shown in
                // hex, such as 0x00.
                if (type >= 0x21 && type < 0x7F) shown.assign({'\'', type, '\''});
                io::Fail(file, [&](Language l) { return problem::UnreadableColumnType(name, shown, l); });
            }
        }
        f.length = d[kFieldOffLength];
        // Only numeric columns keep a decimal count; an 'F' column is read as numeric and keeps
        // its decimal byte too.
        f.decimals = f.type == FieldType::Numeric ? d[kFieldOffDecimals] : 0;
        // The English text only tests whether a problem exists; the lambda rebuilds the message in
        // the reader's language.
        if (!LengthProblem(f.type, f.length, f.decimals, Language::English).empty())
            io::Fail(file, [&](Language l) {
                return problem::DamagedColumn(name, LengthProblem(f.type, f.length, f.decimals, l), l);
            });
        // A C10 column followed by an N5 column gets offsets 1 and 11 and a record length of 16.
        h.offsets.push_back(offset);
        offset += f.length;
        h.fields.push_back(std::move(f));
        pos += kDescriptorSize;
    }
    if (h.fields.empty()) io::Fail(file, [](Language l) { return problem::NoColumns(l); });
    // The stored record length must equal 1 plus the sum of the column lengths.
    if (uint32_t(offset) != h.recordLength)
        io::Fail(file, [&](Language l) { return problem::RecordLengthMismatch(h.recordLength, offset, l); });
    // descriptorBytes excludes the 0x0D and any padding; Build adds both back.
    h.descriptorBytes = prefix.substr(kHeaderSize, pos - kHeaderSize);
    return h;
}

DbfHeader DbfHeader::Salvage(const std::string& prefix, uint64_t fileSize, const std::filesystem::path& file,
                             bool dbase4Memo, std::vector<std::string>& taken) {
    // Parse is tried first, and only its Failure leads to repair. The original failure is rethrown
    // when the prefix cannot hold a header and one descriptor, when the version is dBASE 7, or
    // when no repair was needed.
    try {
        return Parse(prefix, fileSize, file);
    } catch (const Failure&) {
        if (prefix.size() < kHeaderSize + kDescriptorSize) throw;
        const auto* b = reinterpret_cast<const unsigned char*>(prefix.data());
        const uint8_t stored = b[kOffVersion];
        if (stored == kVersionDbase7 || stored == kVersionDbase7Memo) throw;
        DbfHeader h;
        h.version = stored;
        h.language = b[kOffLanguage];
        h.recordCount = GetLe32(b + kOffCount);
        const uint32_t storedHeaderLength = GetLe16(b + kOffHeaderLength);
        const uint32_t storedRecordLength = GetLe16(b + kOffRecordLength);
        // A stored header length that fits the file bounds the descriptors.
        size_t limit = prefix.size();
        // The stored header length bounds the scan only when it is over 64 and within the file;
        // otherwise the whole prefix is scanned.
        if (storedHeaderLength > kHeaderSize + kDescriptorSize && storedHeaderLength <= fileSize)
            limit = std::min<size_t>(limit, storedHeaderLength);
        size_t pos = kHeaderSize;
        bool ended = false;
        std::set<std::string> names;
        int offset = 1;
        // The scan stops at a 0x0D, at the limit, or at 255 columns. It also stops at the first
        // unsound, duplicate or badly sized descriptor, and that descriptor and any after it are
        // dropped.
        for (; pos + kDescriptorSize <= limit && h.fields.size() < 255; pos += kDescriptorSize) {
            if (b[pos] == kDescriptorEnd) {
                ended = true;
                break;
            }
            const unsigned char* d = b + pos;
            std::string name;
            for (size_t i = 0; i < kFieldNameSize && d[i] != 0; ++i) name.push_back(char(d[i]));
            bool sound = !name.empty() && IsNameChar(name[0], true);
            for (char c : name) sound = sound && IsNameChar(c, false);
            name = Upper(name);
            FieldDef f;
            f.name = name;
            switch (char(d[kFieldOffType])) {
                case 'C': f.type = FieldType::Character; break;
                case 'N':
                case 'F': f.type = FieldType::Numeric; break;
                case 'L': f.type = FieldType::Logical; break;
                case 'D': f.type = FieldType::Date; break;
                case 'M': f.type = FieldType::Memo; break;
                default: sound = false;
            }
            f.length = d[kFieldOffLength];
            f.decimals = f.type == FieldType::Numeric ? d[kFieldOffDecimals] : 0;
            if (!sound || !names.insert(name).second ||
                !LengthProblem(f.type, f.length, f.decimals, Language::English).empty())
                break;
            h.offsets.push_back(offset);
            offset += f.length;
            h.fields.push_back(std::move(f));
        }
        // At least one column must survive, and the record length must fit the 16-bit header
        // field.
        if (h.fields.empty() || offset > 65535) throw;
        // If the loop ended by its bounds, for example after the 255th column, a 0x0D right at pos
        // still counts as a proper end.
        if (!ended && pos < prefix.size() && b[pos] == kDescriptorEnd) ended = true;
        // Without its 0x0D the end of the descriptors must be where the stored
        // header length or the stored record length says: a damaged
        // descriptor in the middle is no end, and columns after it would be lost.
        const bool atStoredEnd = storedHeaderLength == pos + 1 && storedHeaderLength <= fileSize;
        // For example, three sound descriptors followed by garbage, with a stored record length
        // that covers five columns and no matching header length, cannot be trusted, and the
        // failure stands.
        if (!ended && !atStoredEnd && storedRecordLength != uint32_t(offset)) throw;
        h.descriptorBytes = prefix.substr(kHeaderSize, pos - kHeaderSize);
        // The record length is always recomputed from the kept columns, and any difference from
        // the stored value is reported below.
        h.recordLength = uint32_t(offset);
        const uint32_t described = uint32_t(pos + 1);
        // The stored header length stands when it leaves room for the
        // descriptors and fits the file (writers may pad the header).
        h.headerLength = storedHeaderLength >= described && storedHeaderLength <= fileSize ? storedHeaderLength : described;

        // The replacement version follows the kept columns: 0x03 without a memo column, and
        // otherwise 0x8B or 0x83 by dbase4Memo. It is used only when the stored byte is none of
        // the three known versions.
        const uint8_t version = !h.HasMemoColumn() ? kVersionDbase3 : (dbase4Memo ? kVersionDbase4Memo : kVersionDbase3Memo);
        if (stored != kVersionDbase3 && stored != kVersionDbase3Memo && stored != kVersionDbase4Memo) {
            h.version = version;
            taken.push_back(problem::VersionRepaired(stored, version));
        }
        if (!ended) taken.push_back(problem::DescriptorEndRepaired(h.fields.back().name));
        if (h.headerLength != storedHeaderLength)
            taken.push_back(problem::HeaderLengthRepaired(storedHeaderLength, h.headerLength));
        if (h.recordLength != storedRecordLength)
            taken.push_back(problem::RecordLengthRepaired(storedRecordLength, h.recordLength));
        if (taken.empty()) throw;  // nothing this could mend: the failure stands
        return h;
    }
}

std::string DbfHeader::Build() const {
    // The 32 fixed bytes start zeroed, so every reserved, flag and transaction byte is written as
    // 0.
    std::string out(kHeaderSize, '\0');
    auto* b = reinterpret_cast<unsigned char*>(out.data());
    b[kOffVersion] = version;
    // The update date is stamped at build time, so two builds of the same header on different days
    // differ.
    StampUpdateDate(b + kOffUpdate);
    PutLe32(b + kOffCount, recordCount);
    PutLe16(b + kOffHeaderLength, uint16_t(headerLength));
    PutLe16(b + kOffRecordLength, uint16_t(recordLength));
    b[kOffLanguage] = language;
    out += descriptorBytes;
    out.push_back(char(kDescriptorEnd));
    // The header is padded with NULs up to headerLength, which keeps a salvaged header's stored
    // padding.
    out.resize(headerLength, '\0');
    return out;
}

std::string DbfHeader::Describe(const FieldDef& field) {
    std::string d(kDescriptorSize, '\0');
    const std::string name = Upper(field.name);
    d.replace(0, name.size(), name);
    // The type byte is written as the enum's underlying value, and the length and decimal count as
    // one byte each; the rest of the 32 bytes stays NUL.
    d[kFieldOffType] = char(field.type);
    d[kFieldOffLength] = char(uint8_t(field.length));
    d[kFieldOffDecimals] = char(uint8_t(field.type == FieldType::Numeric ? field.decimals : 0));
    return d;
}

void DbfHeader::CheckDefinition(const FieldDef& field, const std::filesystem::path& file) {
    const auto invalidName = [&](Language l) { return problem::InvalidColumnName(field.name, l); };
    // Names may have at most 10 characters, leaving the eleventh byte of the name slot for a NUL.
    if (field.name.empty() || field.name.size() > kFieldNameSize - 1 || !IsNameChar(field.name[0], true))
        io::Fail(file, invalidName);
    for (char c : field.name)
        if (!IsNameChar(c, false)) io::Fail(file, invalidName);
    switch (field.type) {
        case FieldType::Character:
        case FieldType::Numeric:
        case FieldType::Logical:
        case FieldType::Date:
        case FieldType::Memo: break;
        // This branch catches any FieldType value outside the five named ones, such as one cast
        // from a raw byte.
        default: io::Fail(file, [&](Language l) { return problem::UnknownColumnType(field.name, l); });
    }
    if (!LengthProblem(field.type, field.length, field.decimals, Language::English).empty())
        io::Fail(file, [&](Language l) {
            return problem::BadColumnWidth(Upper(field.name), LengthProblem(field.type, field.length, field.decimals, l), l);
        });
}

DbfHeader DbfHeader::ForFields(const std::vector<FieldDef>& fields, uint8_t version, uint8_t language,
                               const std::filesystem::path& file) {
    // A new table needs 1 to 255 columns. Each column is checked, upper-cased, and given zero
    // decimals unless numeric, and names that collide after upper-casing fail.
    if (fields.empty()) io::Fail(file, [](Language l) { return problem::NeedsAColumn(l); });
    if (fields.size() > 255) io::Fail(file, [](Language l) { return problem::AtMost255Columns(l); });
    DbfHeader h;
    h.version = version;
    h.language = language;
    std::set<std::string> names;
    int offset = 1;
    for (const FieldDef& f : fields) {
        CheckDefinition(f, file);
        FieldDef stored = f;
        stored.name = Upper(f.name);
        if (stored.type != FieldType::Numeric) stored.decimals = 0;
        if (!names.insert(stored.name).second) io::Fail(file, [&](Language l) { return problem::ColumnTwice(stored.name, l); });
        h.offsets.push_back(offset);
        offset += stored.length;
        h.descriptorBytes += Describe(stored);
        h.fields.push_back(std::move(stored));
    }
    if (offset > 65535) io::Fail(file, [](Language l) { return problem::RecordTooLong(l); });
    h.recordLength = uint32_t(offset);
    // The header gets no padding: 32 + 32n + 1 bytes, so 161 for three columns. recordCount keeps
    // its default.
    h.headerLength = uint32_t(kHeaderSize + h.descriptorBytes.size() + 1);
    return h;
}

CountState DbfHeader::Count(uint64_t fileSize) const {
    // Compares the stored count with the number of whole records the file size allows. With a
    // 161-byte header and 16-byte records, a 194-byte file gives 2, because the trailing 0x1A is
    // only a partial record.
    CountState state;
    state.stored = recordCount;
    if (fileSize > headerLength) {
        const uint64_t complete = (fileSize - headerLength) / recordLength;
        // The count is clamped to the 32-bit range; a file no longer than its header leaves
        // complete at its default.
        state.complete = complete > UINT32_MAX ? UINT32_MAX : uint32_t(complete);
    }
    return state;
}

bool DbfHeader::HasMemoColumn() const {
    for (const FieldDef& f : fields)
        if (f.type == FieldType::Memo) return true;
    return false;
}

}  // namespace mavora::dbase
