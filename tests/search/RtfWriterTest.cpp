// The saved report read back by unrtf: the same lines, the Slovak letters
// intact, whatever the line holds; and a save that fails leaves the old file.
#include "search/RtfWriter.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <algorithm>

#include "../support/AsNobody.h"
#include "../support/TempDir.h"
#include "UnrtfReader.h"
#include "search/SearchRequest.h"
#include "shared/Cp1250.h"
#include "shared/Failure.h"

using namespace mavora;
using namespace mavora::testing;

namespace {

// The report holds CP1250 lines, as the search writes them, so the UTF-8 test text is converted
// line by line.
SearchReport MakeReport(const std::vector<std::string>& utf8Lines) {
    SearchReport report;
    for (const std::string& line : utf8Lines) report.Add(Utf8ToCp1250(line));
    return report;
}

// Expected lines pass through FoldBlanks before they are compared with what unrtf reads back. The
// control-byte test shows that "  \DISK\tab\there" is read back as "\DISK\tab here".
std::vector<std::string> Folded(const std::vector<std::string>& lines) {
    std::vector<std::string> folded;
    for (const std::string& line : lines) folded.push_back(FoldBlanks(line));
    return folded;
}

// Mixes upper-case and lower-case Slovak letters with braces and backslashes, all of which RTF has
// to escape.
const std::vector<std::string> kSlovakReport = {
    "Mavora",
    "------------------------------------------",
    "",
    "Vyhľadávanie začaté: 5.3.2004, 9:05:07.",
    "Hľadá sa výraz: ŽELEZNICA.",
    "Nájdené záznamy: ",
    "",
    "Poradie: 12, Názov: MOJE_MP3, Obsahuje MPx/WMA: True, Počet súborov: 240, Poznámka: leto",
    "  \\Hudba\\Žltá_ruža\\Ďaleko_ťa_vidím.mp3",
    "  \\Dáta\\{zátvorky}\\back\\slash\\ÄÔÚŇĽŔ äôúňľŕ",
    "",
    "---",
    "Počet nájdených záznamov: 2",
    "Koniec vyhľadávania: 5.3.2004, 9:05:09.",
};

TEST(RtfWriterTest, UnrtfReadsTheReportBackWithTheSlovakLetters) {
    TempDir dir;
    const SearchReport report = MakeReport(kSlovakReport);
    // A .txt name gets rich text all the same.
    for (const char* name : {"vysledky.rtf", "vysledky.txt"}) {
        const auto path = dir / name;
        SaveReportRtf(path, report, ReportRtfFont("DejaVu Sans"));
        const std::string bytes = ReadBytes(path);
        // rfind with position 0 checks a prefix: the document must begin with the RTF header
        // declaring code page 1250.
        EXPECT_EQ(bytes.rfind("{\\rtf1\\ansi\\ansicpg1250", 0), 0u) << name;
        // In RTF, fcharset238 is the Central European character set that matches CP1250.
        EXPECT_NE(bytes.find("\\fcharset238 DejaVu Sans;"), std::string::npos);
        // RTF font sizes are given in half-points, so fs16 is 8 points, and b sets bold.
        EXPECT_NE(bytes.find("\\fs16\\b "), std::string::npos);
        EXPECT_NE(bytes.find("\\'8elt\\'e1"), std::string::npos) << "the CP1250 bytes of Ž and á, escaped";
        EXPECT_TRUE(std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
            << "every byte above 127 is escaped";

        EXPECT_EQ(UnrtfHtmlLines(path), Folded(kSlovakReport)) << name;
        // The plain-text output is compared only on lines made entirely of ASCII; the Slovak
        // letters are checked through the HTML lines above.
        const std::vector<std::string> text = UnrtfTextLines(path);
        ASSERT_EQ(text.size(), kSlovakReport.size());
        for (size_t i = 0; i < text.size(); ++i) {
            const bool ascii = std::all_of(kSlovakReport[i].begin(), kSlovakReport[i].end(),
                                           [](char c) { return static_cast<unsigned char>(c) < 0x80; });
            if (ascii) {
                EXPECT_EQ(text[i], FoldBlanks(kSlovakReport[i])) << i;
            }
        }
    }
}

TEST(RtfWriterTest, ControlBytesInALineNeitherEndItsParagraphNorTheDocument) {
    TempDir dir;
    SearchReport report;
    report.Add("  \\DISK\\tab\there");
    // An explicit length of 17 keeps the bytes after the CR, LF and NUL; without it the NUL line
    // would stop at the NUL.
    report.Add(std::string("  \\DISK\\cr\rlf\nend", 17));
    // The literal is split so that "after" is not read as part of the \x1a escape, since a and f
    // are hex digits.
    report.Add(std::string("  \\DISK\\eof\x1a" "after", 17));
    report.Add(std::string("  \\DISK\\nul\0after", 17));
    report.Add("}}} \\par {\\b0 not a command");
    report.Add("last");
    const auto path = dir / "riadiace.rtf";
    SaveReportRtf(path, report, ReportRtfFont("DejaVu Sans"));
    const std::vector<std::string> lines = UnrtfHtmlLines(path);
    // One paragraph per report line shows that none of the control bytes ended a paragraph or the
    // document early.
    ASSERT_EQ(lines.size(), report.LineCount());
    EXPECT_EQ(lines[0], "\\DISK\\tab here");
    // Braces, \par and \b0 inside a line must come back as literal text, not as RTF commands.
    EXPECT_EQ(lines[4], "}}} \\par {\\b0 not a command");
    EXPECT_EQ(lines[5], "last");
}

TEST(RtfWriterTest, EmptyReportIsAnEmptyDocument) {
    TempDir dir;
    const auto path = dir / "prazdny.rtf";
    SaveReportRtf(path, SearchReport(), ReportRtfFont(""));
    EXPECT_TRUE(UnrtfHtmlLines(path).empty());
    // With an empty font name, the font table still holds an entry: MS Sans Serif.
    EXPECT_NE(ReadBytes(path).find("MS Sans Serif;"), std::string::npos) << "a font table entry all the same";
}

TEST(RtfWriterTest, AFailedSaveLeavesTheFileThatWasThere) {
    TempDir dir;
    const SearchReport report = MakeReport(kSlovakReport);
    const auto old = dir / "stary.rtf";
    WriteBytes(old, "old report");
    ::chmod(old.c_str(), 0640);

    // Replaced whole, keeping its permissions; no temporary file stays.
    SaveReportRtf(old, report, ReportRtfFont("DejaVu Sans"));
    EXPECT_EQ(UnrtfHtmlLines(old), Folded(kSlovakReport));
    struct stat st{};
    ASSERT_EQ(::stat(old.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // The folder holds exactly one entry after the save, the report itself, so no temporary file
    // was left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);

    // Through a symbolic link the target gets the report and the link stays.
    const auto link = dir / "odkaz.rtf";
    std::filesystem::create_symlink(old, link);
    // The old content is restored through the target, so the save through the link is seen to
    // overwrite it.
    WriteBytes(old, "old report");
    SaveReportRtf(link, report, ReportRtfFont("DejaVu Sans"));
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(UnrtfHtmlLines(old), Folded(kSlovakReport));

    WriteBytes(old, "old report");
    // A folder with the report's name, and a path inside a folder that does not exist, must both
    // fail with Failure.
    std::filesystem::create_directory(dir / "priecinok.rtf");
    for (const auto& bad : {dir / "priecinok.rtf", dir / "chyba" / "x.rtf"}) {
        EXPECT_THROW(SaveReportRtf(bad, report, ReportRtfFont("DejaVu Sans")), Failure) << bad;
    }
    EXPECT_EQ(ReadBytes(old), "old report");
}

// What a failed save left behind in folder: "" when only the old report is
// there, unchanged, and the save failed; otherwise what went wrong.
std::string CheckFailedSave(const std::filesystem::path& target, const SearchReport& report,
                            const std::string& oldBytes) {
    try {
        SaveReportRtf(target, report, ReportRtfFont("DejaVu Sans"));
        // For this check a successful save is itself the problem being reported.
        return "the save succeeded";
    } catch (const Failure&) {
    }
    std::string problems;
    // A new target may not exist after the failure; an old target has to keep its bytes.
    if (std::filesystem::exists(target) && ReadBytes(target) != oldBytes) problems += "the old report changed; ";
    // The parent folder should hold only the old report, or nothing at all when there was none
    // before.
    const size_t expected = oldBytes.empty() ? 0 : 1;
    const auto files = size_t(std::distance(std::filesystem::directory_iterator(target.parent_path()), {}));
    if (files != expected) problems += "a temporary file stayed; ";
    return problems;
}

// A full disc, a read-only report and a read-only folder: each save fails
// (error 20 in the window), and the report that was there stays whole.
TEST(RtfWriterTest, AFullDiscOrAFileTheUserMayNotWriteKeepsTheOldReport) {
    // Two megabytes of report, twice what the small volume holds.
    std::vector<std::string> lines;
    for (int i = 0; i < 20000; ++i) lines.push_back("  \\Hudba\\Žltá_ruža\\" + std::to_string(i) + std::string(80, 'x'));
    const SearchReport big = MakeReport(lines);
    const SearchReport small = MakeReport(kSlovakReport);

    {
        SCOPED_TRACE("full disc");
        TempDir mountPoint;
        // In a child with a mount namespace of its own, so the volume is seen
        // by it alone and goes away with it.
        const std::optional<std::string> result = [&]() -> std::optional<std::string> {
            const pid_t child = ::fork();
            if (child == 0) {
                // The root mount is made private so the tmpfs mount does not reach the parent. Any
                // refusal, typically for lack of root, exits with 100.
                if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                    ::mount("tmpfs", mountPoint.Path().c_str(), "tmpfs", 0, "size=1m") != 0)
                    ::_exit(100);
                const auto target = mountPoint.Path() / "vysledky.rtf";
                WriteBytes(target, "old report");
                ::_exit(CheckFailedSave(target, big, "old report").empty() ? 0 : 1);
            }
            int status = 0;
            ::waitpid(child, &status, 0);
            // Exit code 100 means the volume could not be made, and the case is skipped with a
            // message instead of failing.
            if (WIFEXITED(status) && WEXITSTATUS(status) == 100) return std::nullopt;
            return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? "" : "the old report was lost or a file stayed";
        }();
        if (result) {
            EXPECT_EQ(*result, "");
        } else {
            std::fprintf(stderr, "full disc not tried: cannot mount a 1 MB tmpfs here (needs root)\n");
        }
    }
    {
        SCOPED_TRACE("read-only report");
        TempDir dir;
        ASSERT_TRUE(HandToNobody(dir.Path()));
        const auto target = dir / "vysledky.rtf";
        WriteBytes(target, "old report");
        ::chmod(target.c_str(), 0444);
        // Run as root, the file is also handed to nobody, so the user running the save owns a file
        // it may not write.
        if (::geteuid() == 0) {
            ASSERT_EQ(::chown(target.c_str(), kNobody, kNobody), 0);
        }
        // When RunAsNobody gives no result, the case is not checked.
        const auto result = RunAsNobody([&] { return CheckFailedSave(target, small, "old report"); });
        if (result) {
            EXPECT_EQ(*result, "");
        }
    }
    {
        SCOPED_TRACE("read-only folder");
        TempDir dir;
        ASSERT_TRUE(HandToNobody(dir.Path()));
        ::chmod(dir.Path().c_str(), 0555);
        // A new name with old bytes of "" means the folder must stay empty.
        const auto result = RunAsNobody([&] { return CheckFailedSave(dir / "novy.rtf", small, ""); });
        ::chmod(dir.Path().c_str(), 0755);
        if (result) {
            EXPECT_EQ(*result, "");
        }
    }
}

}  // namespace
