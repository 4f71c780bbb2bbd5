#include <algorithm>
#include <chrono>
#include <iostream>
#include <optional>

#include "catalogue/Catalogue.h"
#include "cli/CliCommand.h"
#include "cli/DiscArgs.h"
#include "search/SearchRequest.h"
#include "shared/Cp1250.h"
#include "shared/ErrorTable.h"
#include "shared/Failure.h"
#include "shared/Progress.h"

namespace mavora::cli {
namespace {

const char* Utf8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

// The terminal has no window to keep alive and no Stop! button: the walk
// runs to its end. With --progress the counters go to stderr a few times a
// second and once at the end.
class TerminalProgress : public Progress {
public:
    explicit TerminalProgress(bool show) : m_show(show) {}

    bool BeginProgress(int maximum, bool, bool) override {
        m_maximum = maximum;
        return true;
    }
    bool ShowVariationProgress(int count, int, int current, bool show) override {
        if (!show) return false;
        m_variations = count;
        m_current = current;
        return true;
    }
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

SearchArgs ParseArgs(const CliArgs& args) {
    SearchArgs parsed;
    SearchRequest& r = parsed.request;
    std::vector<std::string> positional;
    std::optional<std::string> criterion;
    bool caseOption = false, wholeOption = false, musicOption = false, extOption = false;
    auto setCriterion = [&](const std::string& option) {
        if (criterion) throw UsageError("search takes one of --name, --note, --music, --inserted, --count, --file; got " +
                                        *criterion + " and " + option);
        criterion = option;
    };
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= args.size()) throw UsageError(a + " needs a value");
            return Utf8ToCp1250(args[++i]);
        };
        if (a == "--name" || a == "--note") {
            setCriterion(a);
            r.TabbedNotebook1 = 0;
            r.RadioButton1 = a == "--name";
            r.RadioButton2 = !r.RadioButton1;
            (r.RadioButton1 ? r.LabeledEdit1 : r.LabeledEdit2) = value();
        } else if (a == "--music") {
            setCriterion(a);
            r.TabbedNotebook1 = 1;
        } else if (a == "--inserted" || a == "--count" || a == "--file") {
            setCriterion(a);
            r.TabbedNotebook1 = 2;
            r.RadioButton3 = a == "--inserted";
            r.RadioButton4 = a == "--count";
            r.RadioButton5 = a == "--file";
            (a == "--inserted" ? r.Edit2 : a == "--count" ? r.Edit3 : r.Edit4) = value();
        } else if (a == "--case") {
            caseOption = r.CheckBox1 = true;
        } else if (a == "--whole") {
            wholeOption = r.CheckBox2 = true;
        } else if (a == "--no-mp3" || a == "--no-wma" || a == "--no-mp4") {
            musicOption = true;
            (a == "--no-mp3" ? r.CheckBox3 : a == "--no-wma" ? r.CheckBox4 : r.CheckBox8) = false;
        } else if (a == "--ext") {
            musicOption = true;
            r.Edit5 = value();
            extOption = true;
        } else if (a == "--text") {
            musicOption = true;
            r.CheckBox5 = true;
            r.Edit1 = value();
        } else if (a == "--variations") {
            r.CheckBox6 = true;
        } else if (a == "--fulltext") {
            r.CheckBox7 = true;
        } else if (a == "--progress") {
            parsed.progress = true;
        } else if (a.rfind("--", 0) == 0) {
            throw UsageError("unknown option " + a);
        } else {
            positional.push_back(a);
        }
    }
    if (positional.size() != 1) throw UsageError("search needs one catalogue folder");
    if (!criterion) throw UsageError("search needs one of --name, --note, --music, --inserted, --count, --file");
    if ((caseOption || wholeOption) && r.TabbedNotebook1 != 0) throw UsageError("--case and --whole go with --name or --note");
    if (musicOption && r.TabbedNotebook1 != 1)
        throw UsageError("--no-mp3, --no-wma, --no-mp4, --ext and --text go with --music");
    if (r.TabbedNotebook1 == 1) r.CheckBox9 = extOption;  // the fourth extension only when given
    parsed.dir = RequireGiven(positional[0], "DIR");
    return parsed;
}

}  // namespace

// Searches the catalogue of DIR as the search dialog and its engine do and
// prints the report, line by line in UTF-8, as the results window shows it.
// A failed run prints the error's text on stderr, no report, and exits 1.
int RunSearch(const CliArgs& args, std::ostream& out) {
    const SearchArgs parsed = ParseArgs(args);

    ResultSet query;
    query.SetDatabaseDir(parsed.dir);
    query.SetSql(kCatalogueSql);
    query.Open();

    TerminalProgress progress(parsed.progress);
    SearchReport report;
    const SearchOutcome outcome = mavora::RunSearch(query, parsed.request, progress, LocalReportStamp, report);
    if (outcome.errorNumber != 0) {
        std::string text = Utf8(u8"Chyba č. ") + std::to_string(outcome.errorNumber) + ": " +
                           ErrorText(static_cast<uint32_t>(outcome.errorNumber)).value_or("");
        if (!outcome.failure.empty()) text += " (" + outcome.failure + ")";
        throw Failure(text);
    }
    const std::string& text = report.Text();
    std::string utf8;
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

}  // namespace mavora::cli
