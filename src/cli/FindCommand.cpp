#include <iostream>

#include "cli/CsvWriter.h"
#include "cli/LendingCli.h"
#include "finder/FileFinder.h"
#include "shared/Cp1250.h"
#include "shared/Failure.h"

namespace mavora::cli {
namespace {

constexpr int kNothingFound = 5;

int64_t ParseCount(const std::string& option, const std::string& text) {
    int64_t value = 0;
    if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos)
        throw UsageError(option + " takes a whole number of bytes or rows, not \"" + text + "\"");
    for (char c : text) value = value * 10 + (c - '0');
    return value;
}

int32_t DayNumber(const std::string& text) {
    const dbase::DbfDate day = ParseDayMonthYear(text);
    return day.year * 10000 + day.month * 100 + day.day;
}

}  // namespace

// Lists every file and folder of the catalogue in DIR whose name (or path)
// holds TEXT, as UTF-8 CSV: number,disc,path,size,date, in catalogue order.
// Letter case and accents are ignored unless asked for. The finder's index
// main.idx beside the catalogue is used when current and built when missing
// or stale (where the folder may be written); without it the file lists are
// read directly, with the same answer. Exit 0 with rows, 5 with none.
int RunFind(const CliArgs& args, std::ostream& out) {
    CLI::App app("Finds files and folders in the file lists of the catalogue.", "mavora-cli find");
    std::string dir, text, limit, minSize, maxSize, after, before;
    std::vector<std::string> extensions;
    bool mask = false, regex = false, noIndex = false, count = false;
    finder::FindQuery query;
    app.add_option("DIR", dir, "the catalogue's folder")->required();
    app.add_option("TEXT", text, "looked for in each name (a part of it, ignoring case and accents)");
    app.add_flag("--mask", mask, "TEXT is a mask: * any run of characters, ? one character, covering the whole name");
    app.add_flag("--regex", regex, "TEXT is a Perl-compatible regular expression, found anywhere in the name");
    app.add_flag("--accents", query.accents, "accented letters differ from plain ones (c is not č)");
    app.add_flag("--case", query.letterCase, "upper and lower case differ");
    app.add_flag("--whole", query.whole, "TEXT (or the expression) covers the whole name");
    app.add_flag("--in-path", query.inPath, "look in the whole path, not only the name (reads the file lists)");
    app.add_option("--ext", extensions, "only names with this extension (several: repeat, or mp3,flac)");
    app.add_option("--min-size", minSize, "only sizes of at least N bytes");
    app.add_option("--max-size", maxSize, "only sizes of at most N bytes");
    app.add_option("--after", after, "only dates on or after D.M.YYYY");
    app.add_option("--before", before, "only dates on or before D.M.YYYY");
    app.add_option("--limit", limit, "at most N rows");
    app.add_flag("--count", count, "say on stderr how many lines were found in all (with --limit too)");
    app.add_flag("--no-index", noIndex, "read the file lists directly; neither use nor build main.idx");
    if (!ParseCommandLine(app, args, out)) return 0;
    RequireGiven(dir, "DIR");
    if (mask && regex) throw UsageError("--mask and --regex exclude each other");
    query.mode = mask ? finder::MatchMode::Mask : regex ? finder::MatchMode::Regex : finder::MatchMode::Text;
    query.text = Utf8ToCp1250(text);
    for (const std::string& list : extensions) {
        size_t start = 0;
        while (start <= list.size()) {
            const size_t comma = std::min(list.find(',', start), list.size());
            if (comma > start) query.extensions.push_back(Utf8ToCp1250(list.substr(start, comma - start)));
            start = comma + 1;
        }
    }
    if (!minSize.empty()) query.minSize = ParseCount("--min-size", minSize);
    if (!maxSize.empty()) query.maxSize = ParseCount("--max-size", maxSize);
    if (!after.empty()) query.fromDate = DayNumber(after);
    if (!before.empty()) query.toDate = DayNumber(before);

    finder::FindOptions options;
    if (!limit.empty()) {
        options.limit = uint64_t(ParseCount("--limit", limit));
        options.countAll = count;
    }
    options.index = noIndex ? finder::IndexUse::None : finder::IndexUse::Build;
    options.batchRows = 1024;

    finder::FileMatcher usable(query);  // a wrong expression fails before any output

    // The header comes with the first rows, so that a failure before them
    // (no catalogue there) prints nothing on stdout.
    CsvWriter csv(out);
    bool headerWritten = false;
    const auto header = [&] {
        if (!headerWritten) csv.WriteRow({"number", "disc", "path", "size", "date"});
        headerWritten = true;
    };
    const finder::FindOutcome outcome =
        finder::FindFiles(dir, query, options, [&](std::vector<finder::FoundFile>& rows) {
            header();
            for (const finder::FoundFile& row : rows)
                csv.WriteRow({row.number, Cp1250ToUtf8(row.discName), Cp1250ToUtf8(row.path), row.size, row.date});
        });
    header();
    out.flush();
    if (count) std::cerr << outcome.found << " found\n";
    return outcome.shown > 0 ? 0 : kNothingFound;
}

}  // namespace mavora::cli
