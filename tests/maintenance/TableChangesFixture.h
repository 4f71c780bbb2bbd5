#pragma once
// Catalogues for the table-changing tests: a table of any schema level with a
// few discs, and a snapshot of a table's content that does not depend on
// where its memos lie.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "../catalogue/CatalogueFixture.h"
#include "catalogue/Catalogue.h"
#include "dbase/DbfIo.h"
#include "dbase/DbfTable.h"
#include "shared/Failure.h"

namespace mavora::testing {

// The catalogue columns of a schema level: 6 base columns, then 7, 9, 10, 11.
inline std::vector<dbase::FieldDef> ColumnsOfLevel(int level) {
    static const size_t kCount[] = {6, 7, 9, 10, 11};
    std::vector<dbase::FieldDef> columns = CatalogueColumns();
    columns.resize(kCount[level]);
    return columns;
}

// A catalogue of that level in dir with one disc per note, numbered 1..n.
inline void MakeLevelCatalogue(const std::filesystem::path& dir, int level, const std::vector<std::string>& notes) {
    dbase::DbfTable::Create(dir / kCatalogueTable, ColumnsOfLevel(level));
    ResultSet query;
    OpenCatalogue(query, dir);
    int n = 0;
    for (const std::string& note : notes) {
        ++n;
        AddDisc(query, {"DISC_" + std::to_string(n), note, {"\\d" + std::to_string(n) + ".txt,A---,1.1.2001," +
                                                              std::to_string(n)}});
    }
}

// Every record as its bytes with memo pointers blanked, followed by the memo
// texts; and the columns.
struct Snapshot {
    std::vector<dbase::FieldDef> fields;
    std::vector<std::string> records;
    friend bool operator==(const Snapshot&, const Snapshot&) = default;
};

inline Snapshot TakeSnapshot(const std::filesystem::path& dbf) {
    auto table = dbase::DbfTable::Open(dbf, dbase::OpenMode::Shared);
    Snapshot s;
    s.fields = table->Fields();
    for (const dbase::DbfRecord& r : table->ReadRange(0, table->RecordCount())) {
        std::string bytes = r.Bytes();
        int offset = 1;
        for (size_t f = 0; f < s.fields.size(); ++f) {
            if (s.fields[f].type == dbase::FieldType::Memo) {
                bytes += "|" + table->ReadMemo(r.GetMemoBlock(int(f)));
                bytes.replace(size_t(offset), 10, 10, '#');
            }
            offset += s.fields[f].length;
        }
        s.records.push_back(bytes);
    }
    return s;
}

// A column of every live record, in stored order, as the result set reads it.
inline std::vector<std::string> LiveColumn(const std::filesystem::path& dir, const char* column) {
    ResultSet query;
    OpenCatalogue(query, dir);
    std::vector<std::string> values;
    for (query.First(); !query.Eof(); query.Next()) values.push_back(query.GetText(column));
    return values;
}

inline std::vector<std::string> Entries(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

using Strings = std::vector<std::string>;

// The kill and failure tests run an operation once per disk-changing step,
// each with its fsyncs: on a memory file system (where the system has one)
// they take a fraction of the time, and every step is still counted.
class ScratchInMemory {
public:
    ScratchInMemory() {
        if (const char* old = std::getenv("TMPDIR")) m_old = old;
        if (std::filesystem::is_directory("/dev/shm")) ::setenv("TMPDIR", "/dev/shm", 1);
    }
    ~ScratchInMemory() {
        if (m_old.empty())
            ::unsetenv("TMPDIR");
        else
            ::setenv("TMPDIR", m_old.c_str(), 1);
    }
    ScratchInMemory(const ScratchInMemory&) = delete;
    ScratchInMemory& operator=(const ScratchInMemory&) = delete;

private:
    std::string m_old;
};

// How an operation run with a fault at one disk-changing step ended.
enum class StepOutcome { Finished, Stopped, FailedOtherwise };

// Runs operation with the engine's disk-changing steps counted from 0: at
// step number step the process is killed (kill) or the step fails with
// "injected failure at <step>" (otherwise). A kill happens in a forked child,
// so the test goes on with the files it left. Finished: the operation ran to
// its end before that step. Stopped: the kill came, or the injected failure
// reached the caller. FailedOtherwise: anything else went wrong.
inline StepOutcome RunWithFaultAtStep(int step, bool kill, const std::function<void()>& operation) {
    constexpr int kKilled = 42;
    if (kill) {
        const pid_t child = ::fork();
        if (child == 0) {
            int count = 0;
            dbase::io::SetFaultHook([&](std::string_view) {
                if (count++ == step) ::_exit(kKilled);
            });
            try {
                operation();
            } catch (...) {
                ::_exit(1);
            }
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        if (!WIFEXITED(status)) return StepOutcome::FailedOtherwise;
        const int code = WEXITSTATUS(status);
        return code == 0 ? StepOutcome::Finished : code == kKilled ? StepOutcome::Stopped : StepOutcome::FailedOtherwise;
    }
    int count = 0;
    dbase::io::SetFaultHook([&](std::string_view what) {
        if (count++ == step) throw Failure("injected failure at " + std::string(what));
    });
    StepOutcome outcome = StepOutcome::Finished;
    try {
        operation();
    } catch (const Failure& f) {
        outcome = std::string(f.what()).rfind("injected failure at ", 0) == 0 ? StepOutcome::Stopped
                                                                              : StepOutcome::FailedOtherwise;
    }
    dbase::io::SetFaultHook(nullptr);
    return outcome;
}

// A fresh copy of the catalogue pair of from in to.
inline void CopyCatalogue(const std::filesystem::path& from, const std::filesystem::path& to) {
    for (const char* name : {"main.dbf", "main.dbt"}) std::filesystem::copy_file(from / name, to / name);
}

}  // namespace mavora::testing
