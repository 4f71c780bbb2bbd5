/*
 * Turns the search subcommand's options into a SearchRequest set up as the search dialog's
 * controls would be, runs the search engine over the catalogue of DIR, and prints the engine's
 * report converted from Windows-1250 to UTF-8. ParseArgs first checks that exactly one criterion
 * was given and that its modifiers belong to that criterion's tab. RunSearch then opens the
 * catalogue query and hands it to the engine together with a TerminalProgress. An engine error
 * number ends the run as a Failure that carries the error table's text.
 */
#include <algorithm>
#include <chrono>
#include <iostream>
#include <optional>
#include <tuple>

#include "catalogue/Catalogue.h"
#include "cli/CliCommand.h"
#include "cli/CommandLine.h"
#include "cli/DiscArgs.h"
#include "search/SearchRequest.h"
#include "shared/Cp1250.h"
#include "shared/ErrorTable.h"
#include "shared/Failure.h"
#include "shared/Progress.h"

namespace mavora::cli {
namespace {

// In C++20 output streams refuse char8_t text, so u8 literals are passed on as the same bytes read
// as char.
const char* Utf8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

// The terminal has no window to keep alive and no Stop! button: the walk
// runs to its end. With --progress the counters go to stderr a few times a
// second and once at the end.
class TerminalProgress : public Progress {
public:
    explicit TerminalProgress(bool show) : m_show(show) {}

    // Only the maximum is kept; both flags are ignored, and returning true lets the walk go on.
    bool BeginProgress(int maximum, bool, bool) override {
        m_maximum = maximum;
        return true;
    }
    // When show is false, nothing is stored and the call returns false.
    bool ShowVariationProgress(int count, int, int current, bool show) override {
        if (!show) return false;
        m_variations = count;
        m_current = current;
        return true;
    }
    // The totals are summed on every step, even without --progress, because EndProgress prints
    // them. m_lastShown starts at the clock's epoch, so the first step prints. After that there is
    // at most one line per 250 ms: for steps 100 ms and 300 ms after a print, only the second one
    // prints.
    void StepProgress(int searchedDelta, int foundDelta) override {
        m_searched += searchedDelta;
        m_found += foundDelta;
        if (!m_show) return;
        const auto now = std::chrono::steady_clock::now();
        if (now - m_lastShown < std::chrono::milliseconds(250)) return;
        m_lastShown = now;
        Show();
    }
    bool StopRequested() const override { return false; }
    bool EndProgress() override {
        // One last line with the final totals, since the throttle may have hidden the last steps.
        if (m_show) Show();
        return true;
    }

private:
    void Show() const {
        std::cerr << Utf8(u8"Prehľadané médiá: ") << m_searched << '/' << m_maximum << Utf8(u8", Nájdených: ")
                  << m_found;
        if (m_variations > 0)
            std::cerr << Utf8(u8", Počet variácií: ") << m_variations << Utf8(u8", Aktuálna: ") << m_current;
        std::cerr << '\n';
    }

    bool m_show;
    int m_maximum = 0, m_searched = 0, m_found = 0, m_variations = 0, m_current = 0;
    std::chrono::steady_clock::time_point m_lastShown{};
};

// The command line as the search dialog would have been filled.
struct SearchArgs {
    std::string dir;
    SearchRequest request;
    bool progress = false;
};

// The command line as given (UTF-8).
struct SearchOptions {
    std::string dir;
    std::optional<std::string> name, note, inserted, count, file, ext, text;
    bool music = false, caseSensitive = false, whole = false, noMp3 = false, noWma = false, noMp4 = false;
    bool variations = false, fulltext = false, progress = false;
};

// The request's fields are filled first. The checks for a missing criterion and for modifiers on
// the wrong tab run only after every field is set.
SearchArgs ParseArgs(const SearchOptions& given) {
    SearchArgs parsed;
    SearchRequest& r = parsed.request;
    std::optional<std::string> criterion;
    const bool caseOption = given.caseSensitive, wholeOption = given.whole;
    const bool extOption = given.ext.has_value();
    const bool musicOption = given.noMp3 || given.noWma || given.noMp4 || extOption || given.text;
    // The first criterion is remembered and a second one throws, naming both: --name a --file b
    // gives "got --name and --file".
    auto setCriterion = [&](const std::string& option) {
        if (criterion) throw UsageError("search takes one of --name, --note, --music, --inserted, --count, --file; got " +
                                        *criterion + " and " + option);
        criterion = option;
    };
    if (given.name) setCriterion("--name");
    if (given.note) setCriterion("--note");
    // --name and --note share the first tab. RadioButton1 picks name and RadioButton2 picks note,
    // and the text goes into the chosen one's edit.
    if (given.name || given.note) {
        r.TabbedNotebook1 = 0;
        r.RadioButton1 = given.name.has_value();
        r.RadioButton2 = !r.RadioButton1;
        (r.RadioButton1 ? r.LabeledEdit1 : r.LabeledEdit2) = Utf8ToCp1250(given.name ? *given.name : *given.note);
    }
    if (given.music) {
        setCriterion("--music");
        r.TabbedNotebook1 = 1;
    }
    // One table drives the three criteria of the third tab. A given criterion clears all three
    // radio buttons, then sets its own button and fills its edit. A second given criterion throws
    // in setCriterion before it changes anything.
    for (const auto& [option, value, radio, edit] :
         {std::tuple{"--inserted", &given.inserted, &r.RadioButton3, &r.Edit2},
          std::tuple{"--count", &given.count, &r.RadioButton4, &r.Edit3},
          std::tuple{"--file", &given.file, &r.RadioButton5, &r.Edit4}}) {
        if (!*value) continue;
        setCriterion(option);
        r.TabbedNotebook1 = 2;
        r.RadioButton3 = r.RadioButton4 = r.RadioButton5 = false;
        *radio = true;
        *edit = Utf8ToCp1250(**value);
    }
    // The OR keeps what the request already holds, so these options can only turn the boxes on.
    r.CheckBox1 = r.CheckBox1 || caseOption;
    r.CheckBox2 = r.CheckBox2 || wholeOption;
    if (given.noMp3) r.CheckBox3 = false;
    if (given.noWma) r.CheckBox4 = false;
    if (given.noMp4) r.CheckBox8 = false;
    if (given.ext) r.Edit5 = Utf8ToCp1250(*given.ext);
    if (given.text) {
        r.CheckBox5 = true;
        r.Edit1 = Utf8ToCp1250(*given.text);
    }
    if (given.variations) r.CheckBox6 = true;
    if (given.fulltext) r.CheckBox7 = true;
    parsed.progress = given.progress;
    if (!criterion) throw UsageError("search needs one of --name, --note, --music, --inserted, --count, --file");
    // Modifiers of one tab are refused with a criterion of another tab, for example --file x
    // --case.
    if ((caseOption || wholeOption) && r.TabbedNotebook1 != 0) throw UsageError("--case and --whole go with --name or --note");
    if (musicOption && r.TabbedNotebook1 != 1)
        throw UsageError("--no-mp3, --no-wma, --no-mp4, --ext and --text go with --music");
    // This is assigned both ways, so on the music tab without --ext it is off, whatever the
    // request held before.
    if (r.TabbedNotebook1 == 1) r.CheckBox9 = extOption;  // the fourth extension only when given
    parsed.dir = RequireGiven(given.dir, "DIR");
    return parsed;
}

// Searches the catalogue of DIR as the search dialog and its engine do and
// prints the report, line by line in UTF-8, as the results window shows it.
// A failed run prints the error's text on stderr, no report, and exits 1.
int RunSearch(const SearchOptions& given, std::ostream& out) {
    const SearchArgs parsed = ParseArgs(given);

    ResultSet query;
    query.SetDatabaseDir(parsed.dir);
    query.SetSql(kCatalogueSql);
    query.Open();

    TerminalProgress progress(parsed.progress);
    SearchReport report;
    // The name is qualified so that it calls the search engine and not this function of the same
    // name.
    const SearchOutcome outcome = mavora::RunSearch(query, parsed.request, progress, LocalReportTime, report);
    // The message joins the number, the error table's wording (empty when the table has none) and
    // the engine's detail in parentheses. It is thrown before any of the report is printed.
    if (outcome.errorNumber != 0) {
        std::string text = Utf8(u8"Chyba č. ") + std::to_string(outcome.errorNumber) + ": " +
                           ErrorText(static_cast<uint32_t>(outcome.errorNumber)).value_or("");
        if (!outcome.failure.empty()) text += " (" + outcome.failure + ")";
        throw Failure(text);
    }
    const std::string& text = report.Text();
    std::string utf8;
    // Chunks are 1 MiB, each stretched so that it ends just after a newline. If a line runs past
    // byte 1048576, end moves on to one past that line's '\n'. Only the last chunk may end without
    // one.
    for (size_t start = 0; start < text.size();) {
        // In pieces, so a large report is not held twice.
        size_t end = std::min(text.size(), start + (1 << 20));
        while (end < text.size() && text[end - 1] != '\n') ++end;
        utf8 = Cp1250ToUtf8(std::string_view(text).substr(start, end - start));
        out << utf8;
        start = end;
    }
    return 0;
}

}  // namespace

// The options live in a shared SearchOptions that the returned runner captures, so the fields
// bound by CLI11 are still alive when the runner reads them.
CliRun AddSearch(CLI::App& command) {
    command.description("Searches the catalogue as the search dialog does and prints the report of the results "
                        "window. Give one of --name, --note, --music, --inserted, --count, --file.");
    auto given = std::make_shared<SearchOptions>();
    AddCatalogueDir(command, given->dir);
    command.add_option("--name", given->name, "discs whose name holds TEXT");
    command.add_option("--note", given->note, "discs whose note holds TEXT");
    command.add_flag("--case", given->caseSensitive, "with --name or --note: letter case matters");
    command.add_flag("--whole", given->whole, "with --name or --note: the whole name or note is TEXT");
    command.add_flag("--music", given->music, "music files (MP3, WMA, MP4)");
    command.add_flag("--no-mp3", given->noMp3, "with --music: not MP3");
    command.add_flag("--no-wma", given->noWma, "with --music: not WMA");
    command.add_flag("--no-mp4", given->noMp4, "with --music: not MP4");
    command.add_option("--ext", given->ext, "with --music: also files with the extension EXT (.WAV)")
        ->type_name("EXT");
    command.add_option("--text", given->text, "with --music: only files whose name holds TEXT");
    command.add_option("--inserted", given->inserted, "discs inserted on that day")->type_name("D.M.YYYY");
    command.add_option("--count", given->count, "discs holding that many files");
    command.add_option("--file", given->file, "files whose name holds TEXT");
    command.add_flag("--variations", given->variations, "also the text with its letters' diacritics varied");
    command.add_flag("--fulltext", given->fulltext, "the full-text search");
    command.add_flag("--progress", given->progress, "show the counters on stderr while searching");
    return [given](std::ostream& out) { return RunSearch(*given, out); };
}

}  // namespace mavora::cli
