// Replacing a whole file: the new content in place, or on any failure the old
// file untouched and nothing left beside it; links replaced at their
// destination; a clear step and error number for each way of failing.
#include "shared/AtomicFile.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <optional>
#include <set>

#include "../support/AsNobody.h"
#include "../support/TempDir.h"

using namespace mavora;
using namespace mavora::testing;
namespace fs = std::filesystem;

namespace {

// Every name below dir, links not followed, with what each is.
std::set<std::string> Listing(const fs::path& dir) {
    // Does not follow links, so a loop or a link leading out of dir adds only its own name, tagged
    // " (link)". Paths are relative, so two listings of one folder compare equal.
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        const bool link = entry.is_symlink();
        names.insert(entry.path().lexically_relative(dir).string() + (link ? " (link)" : ""));
    }
    return names;
}

// Permission bits of whatever the path resolves to (stat follows links), or 0 when stat fails, as
// it does for a dangling link or a loop.
mode_t ModeOf(const fs::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// One scenario: its setup, the file that must receive the bytes, and the step and errno expected
// if the replacement fails.
struct Case {
    const char* name;
    // Makes what the case needs in its folder; gives the path to write.
    std::function<fs::path(const fs::path& dir)> make;
    // The file that gets the new bytes, or keeps its old ones on failure.
    const char* destination;
    std::optional<AtomicStep> failure;  // none: the replacement succeeds
    // The errno expected together with failure; it is not used when failure is empty.
    int err = 0;
    rlim_t sizeLimit = RLIM_INFINITY;  // a file size limit runs out of room as a full disc does
};

const std::string kOld = "stary obsah\r\n";

// The mode is set after writing so the umask cannot change it; the path is returned so a case's
// make can hand it straight back.
fs::path Put(const fs::path& path, mode_t mode = 0640) {
    WriteBytes(path, kOld);
    ::chmod(path.c_str(), mode);
    return path;
}

// Snapshots the destination's content and mode and the folder listing, then runs the replacement
// under the case's size limit. The outcome string must match, and the folder must list the same
// names. The destination must hold the old bytes on failure, or the new bytes with its old mode
// (0666 minus the umask when new). Returns one line per mismatch, empty when the case passes.
std::string RunCase(const Case& c, const fs::path& dir, const std::string& bytes) {
    const std::string name = c.name;
    const fs::path written = c.make(dir);
    const fs::path destination = dir / c.destination;
    std::error_code ec;
    // symlink_status makes a dangling link or a loop count as existing, where plain exists would
    // follow it.
    const bool existed = fs::exists(fs::symlink_status(destination));
    // The error_code overload keeps a link loop from throwing; only a regular destination gets a
    // content snapshot.
    const bool regular = fs::is_regular_file(destination, ec);
    const std::string before = regular ? ReadBytes(destination) : std::string();
    const mode_t modeBefore = ModeOf(destination);
    const std::set<std::string> listed = Listing(dir);

    std::string outcome = "replaced";
    // Only the soft limit is changed, and only around the call, so the listing and later cases run
    // unlimited.
    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    rlimit limited = saved;
    limited.rlim_cur = c.sizeLimit;
    ::setrlimit(RLIMIT_FSIZE, &limited);
    std::string report;
    try {
        ReplaceAtomically(written, bytes);
    } catch (const AtomicFileFailure& failure) {
        // Encodes step and errno together, e.g. Writing with EFBIG, so a single comparison checks
        // both.
        outcome = "step " + std::to_string(int(failure.Step())) + " errno " + std::to_string(failure.Errno());
        // The failure must name either the path passed in or the resolved destination. dir is made
        // canonical so that a folder reached through links still compares equal.
        if (failure.Target() != written && failure.Target() != fs::canonical(dir) / c.destination)
            report += name + ": the failure names " + failure.Target().string() + "\n";
    }
    ::setrlimit(RLIMIT_FSIZE, &saved);

    const std::string expected = c.failure ? "step " + std::to_string(int(*c.failure)) + " errno " + std::to_string(c.err)
                                           : "replaced";
    if (outcome != expected) report += name + ": " + outcome + " instead of " + expected + "\n";
    std::set<std::string> after = Listing(dir);
    // A successful write to a new destination adds exactly that name; dropping it lets the rest
    // match the earlier listing.
    if (!c.failure && !existed) after.erase(c.destination);
    if (after != listed) report += name + ": the folder holds other files than before\n";
    if (c.failure) {
        // Only a regular destination had its bytes saved; a folder, pipe or loop has nothing to
        // compare.
        if (regular && ReadBytes(destination) != before)
            report += name + ": the old file changed\n";
    } else {
        if (ReadBytes(destination) != bytes) report += name + ": the destination lacks the new content\n";
        // A new file must get 0666 masked by the 022 umask set below, i.e. 0644; an existing one
        // keeps its mode, such as 0604.
        const mode_t wanted = existed ? modeBefore : 0666 & ~mode_t(022);
        if (ModeOf(destination) != wanted) report += name + ": mode " + std::to_string(ModeOf(destination)) + "\n";
    }
    return report;
}

TEST(AtomicFile, ReplacesWholeOrLeavesTheOldFileAndNothingBeside) {
    // In the link cases make returns the link while destination names the file at its end, so the
    // checks look at the target. The last case's 4096-byte limit is exceeded by the 100000 bytes
    // written.
    const Case cases[] = {
        {"new file", [](const fs::path& d) { return d / "novy.ini"; }, "novy.ini", {}},
        {"existing file keeps its mode", [](const fs::path& d) { return Put(d / "pozic.ini", 0604); }, "pozic.ini", {}},
        {"link to a file",
         [](const fs::path& d) {
             Put(d / "skutocny.ini");
             fs::create_symlink("skutocny.ini", d / "odkaz.ini");
             return d / "odkaz.ini";
         },
         "skutocny.ini", {}},
        {"chain of links into another folder",
         [](const fs::path& d) {
             fs::create_directory(d / "inde");
             Put(d / "inde" / "ciel.ini");
             // odkaz.ini points to inde/medzi.ini, whose own target resolves relative to inde, so
             // the chain ends at inde/ciel.ini.
             fs::create_symlink("inde/medzi.ini", d / "odkaz.ini");
             fs::create_symlink("ciel.ini", d / "inde" / "medzi.ini");
             return d / "odkaz.ini";
         },
         "inde/ciel.ini", {}},
        {"link to a file not there yet",
         [](const fs::path& d) {
             fs::create_directory(d / "inde");
             // An absolute link to a missing file; the replacement must create the file at the
             // link's end.
             fs::create_symlink(d / "inde" / "buduci.ini", d / "odkaz.ini");
             return d / "odkaz.ini";
         },
         "inde/buduci.ini", {}},
        {"loop of links",
         [](const fs::path& d) {
             fs::create_symlink("b.ini", d / "a.ini");
             fs::create_symlink("a.ini", d / "b.ini");
             return d / "a.ini";
         },
         "a.ini", AtomicStep::Writing, ELOOP},
        {"folder",
         [](const fs::path& d) {
             fs::create_directory(d / "priecinok.ini");
             return d / "priecinok.ini";
         },
         "priecinok.ini", AtomicStep::Folder, EISDIR},
        {"named pipe",
         [](const fs::path& d) {
             ::mkfifo((d / "rura.ini").c_str(), 0600);
             return d / "rura.ini";
         },
         "rura.ini", AtomicStep::NotRegular, EINVAL},
        {"folder not there", [](const fs::path& d) { return d / "chyba" / "x.ini"; }, "chyba", AtomicStep::CreatingBeside,
         ENOENT},
        {"read-only file", [](const fs::path& d) { return Put(d / "citat.ini", 0444); }, "citat.ini",
         AtomicStep::NotWritable, EACCES},
        {"read-only folder",
         [](const fs::path& d) {
             fs::create_directory(d / "zamknute");
             Put(d / "zamknute" / "pozic.ini", 0644);
             ::chmod((d / "zamknute").c_str(), 0555);
             // The file itself is writable, but the folder is 0555, so nothing can be created
             // beside the file.
             return d / "zamknute" / "pozic.ini";
         },
         "zamknute/pozic.ini", AtomicStep::CreatingBeside, EACCES},
        {"full disc", [](const fs::path& d) { return Put(d / "plny.ini"); }, "plny.ini", AtomicStep::Writing, EFBIG,
         4096},
    };

    TempDir top;
    // Permissions bind only a non-root user, so the cases run as nobody in a folder handed to it;
    // an empty result means the switch failed, and the test is skipped.
    ASSERT_TRUE(HandToNobody(top.Path()));
    const std::optional<std::string> report = RunAsNobody([&] {
        // With SIGXFSZ ignored, going past the size limit makes the write fail with EFBIG instead
        // of ending the process.
        std::signal(SIGXFSZ, SIG_IGN);
        ::umask(022);
        // 100000 bytes, far past the 4096-byte limit of the full-disc case.
        const std::string bytes(100000, 'x');
        std::string out;
        int n = 0;
        for (const Case& c : cases) {
            // Each case gets its own numbered folder, so no listing sees another case's files.
            const fs::path dir = top / std::to_string(++n);
            fs::create_directory(dir);
            out += RunCase(c, dir, bytes);
        }
        // Folders made read-only are given back, so that the test's folder
        // can be removed by whoever runs it.
        for (const auto& entry : fs::recursive_directory_iterator(top.Path()))
            if (!entry.is_symlink() && entry.is_directory()) ::chmod(entry.path().c_str(), 0755);
        return out;
    });
    if (!report) GTEST_SKIP() << "cannot switch to user nobody";
    EXPECT_EQ(*report, "");
}

}  // namespace
