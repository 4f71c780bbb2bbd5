#include <iostream>

#include "cli/CommandLine.h"
#include "cli/LendingCli.h"
#include "finder/FileFinder.h"
#include "shared/Cp1250.h"
#include "shared/Csv.h"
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

struct FindArgs {
    std::string dir, text, limit, minSize, maxSize, after, before;
    std::vector<std::string> extensions;
    bool mask = false, regex = false, noIndex = false, count = false;
    finder::FindQuery query;
};

// Lists every file and folder of the catalogue in DIR whose name (or path)
// holds TEXT, as UTF-8 CSV: number,disc,path,size,date, in catalogue order.
// Letter case and accents are ignored unless asked for. The finder's index
// main.idx beside the catalogue is used when current and built when missing
// or stale (where the folder may be written); without it the file lists are
// read directly, with the same answer. Exit 0 with rows, 5 with none.
int RunFind(const FindArgs& args, std::ostream& out) {
    finder::FindQuery query = args.query;
    RequireGiven(args.dir, "DIR");
    if (args.mask && args.regex) throw UsageError("--mask and --regex exclude each other");
    query.mode = args.mask ? finder::MatchMode::Mask : args.regex ? finder::MatchMode::Regex : finder::MatchMode::Text;
    query.text = Utf8ToCp1250(args.text);
    for (const std::string& list : args.extensions) {
        size_t start = 0;
        while (start <= list.size()) {
            const size_t comma = std::min(list.find(',', start), list.size());
            if (comma > start) query.extensions.push_back(Utf8ToCp1250(list.substr(start, comma - start)));
            start = comma + 1;
        }
    }
    if (!args.minSize.empty()) query.minSize = ParseCount("--min-size", args.minSize);
    if (!args.maxSize.empty()) query.maxSize = ParseCount("--max-size", args.maxSize);
    if (!args.after.empty()) query.fromDate = DayNumber(args.after);
    if (!args.before.empty()) query.toDate = DayNumber(args.before);

    finder::FindOptions options;
    if (!args.limit.empty()) {
        options.limit = uint64_t(ParseCount("--limit", args.limit));
        options.countAll = args.count;
    }
    options.index = args.noIndex ? finder::IndexUse::None : finder::IndexUse::Build;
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
        finder::FindFiles(args.dir, query, options, [&](std::vector<finder::FoundFile>& rows) {
            header();
            for (const finder::FoundFile& row : rows)
                csv.WriteRow({row.number, Cp1250ToUtf8(row.discName), Cp1250ToUtf8(row.path), row.size, row.date});
        });
    header();
    out.flush();
    if (args.count) std::cerr << outcome.found << " found\n";
    return outcome.shown > 0 ? 0 : kNothingFound;
}

}  // namespace

CliRun AddFind(CLI::App& command) {
    command.description("Finds files and folders in the file lists of the catalogue.");
    auto args = std::make_shared<FindArgs>();
    AddCatalogueDir(command, args->dir);
    command.add_option("TEXT", args->text, "looked for in each name (a part of it, ignoring case and accents)");
    command.add_flag("--mask", args->mask, "TEXT is a mask: * any run of characters, ? one character, covering the whole name");
    command.add_flag("--regex", args->regex, "TEXT is a Perl-compatible regular expression, found anywhere in the name");
    command.add_flag("--accents", args->query.accents, "accented letters differ from plain ones (c is not č)");
    command.add_flag("--case", args->query.letterCase, "upper and lower case differ");
    command.add_flag("--whole", args->query.whole, "TEXT (or the expression) covers the whole name");
    command.add_flag("--in-path", args->query.inPath, "look in the whole path, not only the name (reads the file lists)");
    command.add_option("--ext", args->extensions, "only names with this extension (several: repeat, or mp3,flac)")
        ->type_name("EXT");
    command.add_option("--min-size", args->minSize, "only sizes of at least N bytes")->type_name("N");
    command.add_option("--max-size", args->maxSize, "only sizes of at most N bytes")->type_name("N");
    command.add_option("--after", args->after, "only dates on or after this day")->type_name("D.M.YYYY");
    command.add_option("--before", args->before, "only dates on or before this day")->type_name("D.M.YYYY");
    command.add_option("--limit", args->limit, "at most N rows")->type_name("N");
    command.add_flag("--count", args->count, "say on stderr how many lines were found in all (with --limit too)");
    command.add_flag("--no-index", args->noIndex, "read the file lists directly; neither use nor build main.idx");
    return [args](std::ostream& out) { return RunFind(*args, out); };
}

}  // namespace mavora::cli
