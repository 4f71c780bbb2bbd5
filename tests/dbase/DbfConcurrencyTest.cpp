// Two processes on one table: shared and exclusive opens, and appends from
// both at the same moment.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <signal.h>
#include <sys/stat.h>

#include <functional>
#include <set>

#include "DbfFixtures.h"
#include "dbase/DbfFormat.h"
#include "dbase/DbfIo.h"

using namespace mavora;
using namespace mavora::dbase;
using namespace mavora::testing;

namespace {

// Runs body in a child process; the child tells the parent it is ready
// through a pipe and then waits until the parent closes its end.
class HoldingChild {
public:
    explicit HoldingChild(const std::function<void()>& body) {
        int ready[2], release[2];
        if (::pipe(ready) != 0 || ::pipe(release) != 0) throw std::runtime_error("pipe");
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(ready[0]);
            ::close(release[1]);
            int code = 0;
            try {
                body();
            } catch (...) {
                code = 2;
            }
            char c = 'r';
            if (::write(ready[1], &c, 1) != 1) code = 3;
            while (::read(release[0], &c, 1) > 0) {
            }
            ::_exit(code);
        }
        ::close(ready[1]);
        ::close(release[0]);
        m_release = release[1];
        char c;
        if (::read(ready[0], &c, 1) != 1) throw std::runtime_error("child died");
        ::close(ready[0]);
    }
    // Lets the child end; returns its exit code.
    int Finish() {
        ::close(m_release);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t m_pid = -1;
    int m_release = -1;
};

TEST(DbfConcurrency, ExclusiveOpenFailsWhileAnotherProcessHasTheTable) {
    TempDir dir;
    MakeCatalogue(dir, 2);
    {
        std::unique_ptr<DbfTable> held;
        HoldingChild child([&] { held = DbfTable::Open(dir / "main.dbf", OpenMode::Shared); });
        EXPECT_FAILURE(DbfTable::Open(dir / "main.dbf", OpenMode::Exclusive),
                       "main.dbf in DIR: the table is open in another program, so it cannot be opened exclusively");
        auto shared = DbfTable::Open(dir / "main.dbf", OpenMode::Shared);  // sharing is fine
        EXPECT_EQ(shared->RecordCount(), 2u);
        EXPECT_EQ(child.Finish(), 0);
    }
    {
        std::unique_ptr<DbfTable> held;
        HoldingChild child([&] { held = DbfTable::Open(dir / "main.dbf", OpenMode::Exclusive); });
        EXPECT_FAILURE(DbfTable::Open(dir / "main.dbf", OpenMode::Shared),
                       "main.dbf in DIR: the table is opened exclusively by another program");
        EXPECT_EQ(child.Finish(), 0);
    }
    auto exclusive = DbfTable::Open(dir / "main.dbf", OpenMode::Exclusive);
    EXPECT_TRUE(exclusive->IsExclusive());
}

TEST(DbfConcurrency, TwoProcessesAppendingAtOnceNeverOverwriteEachOther) {
    TempDir dir;
    MakeCatalogue(dir, 1);
    constexpr int kPerProcess = 60;
    pid_t children[2];
    for (int p = 0; p < 2; ++p) {
        children[p] = ::fork();
        if (children[p] == 0) {
            int code = 0;
            try {
                // Each process has its own open table, as two programs would.
                auto table = DbfTable::Open(dir / "main.dbf", OpenMode::Shared);
                for (int i = 0; i < kPerProcess; ++i) {
                    Disc d = SampleDisc(1 + i % 7);
                    d.number = (p + 1) * 1000 + i;
                    d.files = "process " + std::to_string(p) + " disc " + std::to_string(i) + "\r\n" + d.files;
                    AppendDisc(*table, d);
                }
            } catch (...) {
                code = 1;
            }
            ::_exit(code);
        }
    }
    for (pid_t child : children) {
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    auto table = DbfTable::Open(dir / "main.dbf", OpenMode::Shared);
    ASSERT_EQ(table->RecordCount(), 1u + 2 * kPerProcess);
    std::set<int> numbers;
    std::set<uint32_t> blocks;
    int next[2] = {0, 0};
    for (uint32_t r = 1; r < table->RecordCount(); ++r) {
        const Disc d = ReadDisc(*table, r);
        const int p = d.number / 1000 - 1;
        const int i = d.number % 1000;
        ASSERT_TRUE(p == 0 || p == 1) << d.number;
        EXPECT_EQ(i, next[p]++) << "each process's records keep their order";
        EXPECT_EQ(d.files, "process " + std::to_string(p) + " disc " + std::to_string(i) + "\r\n" +
                               SampleDisc(1 + i % 7).files);
        EXPECT_TRUE(numbers.insert(d.number).second);
        EXPECT_TRUE(blocks.insert(table->Read(r).GetMemoBlock(4)).second);
    }
    EXPECT_EQ(next[0], kPerProcess);
    EXPECT_EQ(next[1], kPerProcess);
}

// A program stopped (or hung) in the middle of a write keeps the write lock.
// A writer waits for it a limited time, then says who is in the way; once
// the other program is gone, writing works again.
TEST(DbfConcurrency, AWriterWaitsForAStoppedProgramOnlySoLong) {
    TempDir dir;
    MakeCatalogue(dir, 1);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto table = DbfTable::Open(dir / "main.dbf", OpenMode::Shared);
        io::FileHandle dbf = io::OpenFile(table->DbfPath(), true);
        if (!io::TryLock(dbf.Get(), table->DbfPath(), format::kWriteLockByte, true)) ::_exit(1);
        ::raise(SIGSTOP);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, WUNTRACED), child);
    ASSERT_TRUE(WIFSTOPPED(status));

    const int limit = io::LockWaitLimit();
    EXPECT_EQ(limit, 10000);
    io::SetLockWaitLimit(300);
    auto table = DbfTable::Open(dir / "main.dbf", OpenMode::Shared);
    EXPECT_FAILURE(AppendDisc(*table, SampleDisc(2)),
                   "main.dbf in DIR: another program holds the catalogue and has not let it go for 1 second; close "
                   "that program and try again");
    io::SetLockWaitLimit(limit);
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    AppendDisc(*table, SampleDisc(2));
    EXPECT_EQ(ReadAllDiscs(*table), (std::vector<Disc>{SampleDisc(1), SampleDisc(2)}));
}

// Runs body in a child switched to user nobody (root reads and writes
// everything, so permissions show only for another user). Returns the
// child's exit code, or 100 when it could not switch.
int AsNobody(const std::function<int()>& body) {
    const pid_t child = ::fork();
    if (child == 0) {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(100);
        int code = 0;
        try {
            code = body();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "as nobody: %s\n", e.what());
            code = 1;
        }
        ::_exit(code);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// What a user may only read opens for reading: a writable main.dbf with a
// read-only main.dbt lists, and so does a table beside which a pack died
// before its commit point (leftovers such a user cannot remove).
TEST(DbfConcurrency, FilesThatMayOnlyBeReadStillList) {
    const struct {
        const char* what;
        mode_t dbfMode, dbtMode;
        bool leftovers;
        const char* writeFailure;
    } cases[] = {
        {"main.dbt read-only", 0666, 0644, false,
         "main.dbf in DIR: the memo file main.dbt may only be read, so the table is open for reading only"},
        {"both read-only, a dead pack's files beside them", 0644, 0644, true,
         "main.dbf in DIR: the table is open for reading only"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        MakeCatalogue(dir, 3);
        if (c.leftovers) {
            std::filesystem::copy_file(dir / "main.dbf", dir / "main.dbf.new");
            std::filesystem::copy_file(dir / "main.dbt", dir / "main.dbt.new");
            WriteBytes(dir / "main.dbf.switch.tmp", "mavora table switch\n");
        }
        ::chmod(dir.Path().c_str(), 0755);
        ::chmod((dir / "main.dbf").c_str(), c.dbfMode);
        ::chmod((dir / "main.dbt").c_str(), c.dbtMode);
        const std::string dbf = ReadBytes(dir / "main.dbf");
        const int code = AsNobody([&] {
            auto table = DbfTable::Open(dir / "main.dbf", OpenMode::Shared);
            if (ReadAllDiscs(*table) != std::vector<Disc>{SampleDisc(1), SampleDisc(2), SampleDisc(3)}) return 2;
            if (RunSelect(dir.Path(), "select * from main").rows.size() != 3) return 3;
            try {
                AppendDisc(*table, SampleDisc(4));
                return 4;
            } catch (const Failure& failure) {
                return WithDir(failure.what()) == c.writeFailure ? 0 : 5;
            }
        });
        if (code == 100) GTEST_SKIP() << "cannot switch to user nobody";
        EXPECT_EQ(code, 0);
        EXPECT_EQ(ReadBytes(dir / "main.dbf"), dbf);
        EXPECT_EQ(std::filesystem::exists(dir / "main.dbf.new"), c.leftovers) << "a reader removes nothing";
    }
}

}  // namespace
