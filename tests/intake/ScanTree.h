/*
 * Builds throwaway folder trees for the scanner tests and runs one scan over them while keeping
 * every report. Each ScanTree makes a temporary folder holding "root" and a mountinfo file that
 * lists root as a mount point, and tests point the scanner at that file, so line paths start right
 * below root. Scan sets up a Scanner with the worker threads, root path and mount info, calls
 * BeginScan on a RecordingCollector, runs Execute, and then copies into one ScanRun the
 * collector's reports, counts, lines and statistics and the scanner's error state. Paths cuts each
 * line down to its path field.
 */
#pragma once
// Folder trees made in the test, and a scan of them that keeps every report.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../support/TempDir.h"
#include "intake/DiscIntake.h"
#include "intake/Scanner.h"

namespace mavora::testing {

// A tree whose root the scanner takes for a volume mounted there, so that
// line paths start right below it ("\A.TXT").
class ScanTree {
public:
    // The second mountinfo line names Root() as a tmpfs mount, and that is what makes the scanner
    // take Root() as a volume root. The string is built from Root(), so each tree's file names its
    // own temporary folder.
    ScanTree() {
        std::filesystem::create_directory(m_dir.Path() / "root");
        WriteBytes(m_dir.Path() / "mountinfo",
                   "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n30 22 0:50 / " + Root().string() +
                       " rw - tmpfs tmpfs rw\n");
    }
    std::filesystem::path Root() const { return m_dir.Path() / "root"; }
    std::string MountInfo() const { return (m_dir.Path() / "mountinfo").string(); }

    // Paths are relative to Root(). Folder also creates any missing parent folders.
    void Folder(const std::string& relative) const { std::filesystem::create_directories(Root() / relative); }
    void File(const std::string& relative, const std::string& bytes = "x") const {
        WriteBytes(Root() / relative, bytes);
    }

private:
    TempDir m_dir;
};

// Holds one walk's outcome after Execute returns. Here complete is Execute's result, reports keeps
// each OnFileFound in call order, and statisticsEvents counts the OnStatistics calls, which the
// tests expect to be one per walk, including a walk that fails.
struct ScanRun {
    bool complete = false;
    std::vector<std::string> lines;
    std::vector<TFileInformations> reports;
    TStatistics statistics;
    int statisticsEvents = 0;
    std::string error;
    bool rootUnreadable = false;
    int64_t replacedNames = 0;
};

class RecordingCollector : public ScanCollector {
public:
    ScanRun run;
    // The report is recorded first and then passed to the base class, so Lines() and Statistics()
    // are still built as usual.
    void OnFileFound(const TFileInformations& info) override {
        run.reports.push_back(info);
        ScanCollector::OnFileFound(info);
    }
    void OnStatistics(const TStatistics& statistics) override {
        ++run.statisticsEvents;
        ScanCollector::OnStatistics(statistics);
    }
};

// workerThreads: as Scanner::SetWorkerThreads.
inline ScanRun Scan(const std::string& rootPath, const std::string& mountInfo, int workerThreads = -1) {
    Scanner scanner;
    scanner.SetWorkerThreads(workerThreads);
    scanner.SetRootPath(rootPath);
    scanner.SetMountInfoPath(mountInfo);
    RecordingCollector collector;
    collector.BeginScan();
    ScanRun run;
    // The collector's fields are read only after Execute has finished. Reports are moved out of
    // collector.run, so the collector's own copy is left empty.
    run.complete = scanner.Execute(collector);
    run.reports = std::move(collector.run.reports);
    run.statisticsEvents = collector.run.statisticsEvents;
    run.lines = collector.Lines();
    run.statistics = collector.Statistics();
    run.error = scanner.LastError();
    run.rootUnreadable = scanner.RootUnreadable();
    run.replacedNames = scanner.ReplacedNames();
    return run;
}

// The path field of each line.
inline std::vector<std::string> Paths(const std::vector<std::string>& lines) {
    std::vector<std::string> paths;
    for (const auto& l : lines) paths.push_back(l.substr(0, l.find(',')));
    return paths;
}

}  // namespace mavora::testing
