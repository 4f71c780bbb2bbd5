#pragma once
// The rule of the file finder: which lines of a file list a query finds.
//
// A line is looked at through its fields (FileListLine.h): the text is
// looked for in the name (the part of the path after its last "\" or ":")
// or, with inPath, in the whole path. Accents and letter case are ignored
// unless asked for: both sides are folded through one byte table first
// (FoldAll: each accented Latin letter of Windows-1250 becomes its plain
// letter, then lower case). Names are stored with "_" for blanks and "@" for
// commas, so the typed text gets the same mapping.
//
//   Text   the folded text lies anywhere in the folded name; with whole the
//          folded name equals it
//   Mask   "*" stands for any run of characters, "?" for one; every other
//          character stands for itself; the mask covers the whole name
//   Regex  a Perl-compatible regular expression (PCRE2) found anywhere in
//          the name, or covering all of it with whole; case is ignored
//          through the expression's own caseless matching, accents by
//          folding the name and the expression's literal letters
//
// An empty text (in every mode) leaves the name free. The other bounds hold
// together with the text: an extension (one of a
// list, compared folded as the text is), a size range and a date range, both
// inclusive. A line whose size or date does not read as a number or a date
// never satisfies a bound on it. Lines that do not read as a file entry (an
// empty line, one with the wrong number of fields) are never found.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mavora::finder {

enum class MatchMode { Text, Mask, Regex };

struct FindQuery {
    std::string text;  // CP1250
    MatchMode mode = MatchMode::Text;
    bool accents = false;    // distinguish accented letters from plain ones
    bool letterCase = false; // distinguish upper from lower case
    bool whole = false;      // the whole name (path), not a part of it
    bool inPath = false;     // the whole path, not only the name
    std::vector<std::string> extensions;  // without the dot; empty: any
    std::optional<int64_t> minSize, maxSize;
    std::optional<int32_t> fromDate, toDate;  // YYYYMMDD, inclusive
};

// The three byte tables. Strip makes each accented Latin letter of
// Windows-1250 its plain letter (keeping case), Lower is the code page's own
// lower case; FoldAll is both, and folds every byte as FoldAll of its Strip
// and of its Lower form does.
const unsigned char* FoldAllTable();
const unsigned char* StripTable();
const unsigned char* LowerTable();
std::string FoldAll(std::string_view text);

// "d.m.yyyy" (no leading zeros needed, nothing around it) as YYYYMMDD; -1
// when it is not a valid day.
int32_t ParseLineDate(std::string_view text);
// A size field: decimal digits only; -1 otherwise.
int64_t ParseLineSize(std::string_view text);

// The fields of one line the rule looks at.
struct LineFields {
    std::string_view path;
    std::string_view name;
    std::string_view date;
    std::string_view size;
};

// Splits one line of a file list (without its line break) as
// ParseFileListLine does; false for a line that is not a file entry. Lines
// of the old six-token form join their date in scratch.
bool ReadLineFields(std::string_view line, LineFields& fields, std::string& scratch);
// The name part of a path: after its last "\" or ":".
std::string_view NameOfPath(std::string_view path);

class FileMatcher {
public:
    // Throws Failure for a query that cannot be used: an empty text with
    // nothing else to look for, or a regular expression that does not
    // compile (its message and position).
    explicit FileMatcher(const FindQuery& query);
    ~FileMatcher();
    FileMatcher(const FileMatcher&) = delete;
    FileMatcher& operator=(const FileMatcher&) = delete;

    const FindQuery& Query() const { return m_query; }

    // The whole rule on one line.
    bool Matches(std::string_view line);
    bool Matches(const LineFields& fields);

    // What an index of FoldAll names can decide. A line whose folded name
    // does not hold RequiredFolded() never matches (empty: no such text).
    // When NameDecidedByFolded(), the text part of the rule is decided by
    // the folded name alone: MatchesFolded gives its exact answer.
    const std::string& RequiredFolded() const { return m_required; }
    bool NameDecidedByFolded() const;
    bool MatchesFolded(std::string_view foldedName);
    // The extension bound on a folded name (only with accents and case
    // ignored, where the folded name decides it); true without one.
    bool ExtensionMatchesFolded(std::string_view foldedName) const;
    bool HasSizeOrDateBound() const;

private:
    bool SubjectMatches(std::string_view subject);  // subject already folded as the options ask
    bool ExtensionMatches(std::string_view name);
    const unsigned char* Table() const;

    FindQuery m_query;
    std::string m_needle;    // text or mask, folded as the options ask
    std::string m_required;  // FoldAll text every match holds
    std::vector<std::string> m_extensions;  // folded as the options ask
    std::string m_subject;   // scratch
    std::string m_scratch;    // fields of a line the catalogue's reader split
    std::string m_extension;  // scratch
    struct Regex;
    std::unique_ptr<Regex> m_regex;
};

// The mask rule alone: "*" any run, "?" one byte, the rest literal.
bool MaskMatches(std::string_view mask, std::string_view text);

}  // namespace mavora::finder
