#pragma once
// Text that the commands store in the catalogue's fields (a disc's name and
// note, the other text of the movie flags, a lending note) and the movie
// flag string, as given on the command line.
//
// Such a text is one line of Windows-1250: a control character (TAB, a line
// break, ESC, DEL, U+0080..U+009F) is refused, exit 2, as it would break the
// one-line output, the export's data lines and the file list's form. What is
// stored other than given is said on stderr: characters that Windows-1250
// lacks and bytes that are not UTF-8 (each stored as "?"), and a text cut to
// its column's width.
#include <cstddef>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "catalogue/ResultSet.h"

namespace mavora::cli {

struct FieldText {
    std::string option;   // the option that gave it, "--name"
    std::string text;     // CP1250, as it goes to the record
    size_t lacking = 0;   // characters Windows-1250 lacks, now "?"
    size_t notUtf8 = 0;   // bytes that are not UTF-8, now "?"
};

// UTF-8 of option to CP1250. UsageError naming the option, the control
// character and its position when it holds one.
FieldText ParseFieldText(std::string option, std::string_view utf8);

// Says on err how field went into column: its replaced characters, and a
// cut when stored (the record's text after the post) is only the start of
// intended (the text handed to the record: field.text, masked or completed
// as the command stores it). Quiet when it was stored as given.
void SayHowStored(const FieldText& field, std::string_view intended, std::string_view stored,
                  const ResultSet& query, std::string_view column, std::ostream& err);

// --flags (CP1250) and --other as scan and edit take them: the flag string
// by the one check of the movie flags, and --other only with Iné set in it,
// since the text names that genre. UsageError naming the position.
void CheckFlagArgs(const std::optional<std::string>& flags, bool hasOther);

// The width of a character column of the open table; 0 when it has none.
int ColumnWidth(const ResultSet& query, std::string_view column);

}  // namespace mavora::cli
