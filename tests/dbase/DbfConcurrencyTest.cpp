// Two processes on one table: shared and exclusive opens, appends from both
// at the same moment, and changes of one record from both.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <signal.h>
#include <sys/stat.h>

#include <cstdio>
#include <functional>
#include <set>

#include "DbfFixtures.h"
#include "dbase/DbfFormat.h"
#include "dbase/DbfIo.h"
#include "dbase/SqlQuery.h"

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
            if (RunSqlCommand(dir.Path(), "select * from main").rows.size() != 3) return 3;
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

// A change read, made and then written while another program changed the
// same record: Update keeps the other program's columns and refuses when
// both changed the same one. The other program is a second open of the
// table, writing between this change's read and its write.
TEST(DbfConcurrency, AnUpdateKeepsAnotherWritersColumnsAndRefusesTheSameColumn) {
    enum Column { kName = 1, kNote = 5, kPozic = 7, kDPozic = 8, kFiles = 4 };
    const auto setName = [](DbfRecord& r) { r.SetText(kName, "RENAMED"); };
    const auto lend = [](DbfRecord& r) {
        r.SetText(kPozic, "Jano");
        r.SetDate(kDPozic, {2026, 3, 1});
    };
    const auto setNote = [](DbfRecord& r) { r.SetText(kNote, "OTHER NOTE"); };
    const auto setFiles = [](DbfRecord& r) { r.SetMemo(kFiles, "\\new,A---,1.1.2001,1\r\n"); };
    const auto del = [](DbfRecord& r) { r.SetDeleted(true); };
    const struct {
        const char* what;
        std::function<void(DbfRecord&)> mine, other;
        const char* refusal;  // empty: both changes kept
    } cases[] = {
        {"name here, note there", setName, setNote, ""},
        {"lending here, name there", lend, setName, ""},
        {"file list here, name there", setFiles, setName, ""},
        {"name here, file list there", setName, setFiles, ""},
        {"name in both", setName, [](DbfRecord& r) { r.SetText(kName, "ELSEWHERE"); },
         "main.dbf in DIR: record 2: another program changed column NAZOV_CD since this change read the record; "
         "this change was not written"},
        {"the same name in both", setName, setName,
         "main.dbf in DIR: record 2: another program changed column NAZOV_CD since this change read the record; "
         "this change was not written"},
        {"lending in both", lend, lend,
         "main.dbf in DIR: record 2: another program changed column POZIC since this change read the record; "
         "this change was not written"},
        {"file list in both", setFiles, setFiles,
         "main.dbf in DIR: record 2: another program changed column SUBORY since this change read the record; "
         "this change was not written"},
        {"name here, deleted there", setName, del,
         "main.dbf in DIR: record 2: another program deleted the record since this change read it; this change was "
         "not written"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        MakeCatalogue(dir, 3);
        auto mine = DbfTable::Open(dir / "main.dbf", OpenMode::Shared);
        auto other = DbfTable::Open(dir / "main.dbf", OpenMode::Shared);
        const DbfRecord read = mine->Read(1);
        DbfRecord changed = read;
        c.mine(changed);

        DbfRecord theirs = other->Read(1);
        c.other(theirs);
        other->Write(1, theirs);
        const std::string afterOther = ReadBytes(dir / "main.dbf");

        const DbfRecord expected = other->Read(1);  // what the other wrote, with its memo's block
        if (*c.refusal != '\0') {
            EXPECT_FAILURE(mine->Update(1, read, changed), c.refusal);
            EXPECT_EQ(ReadBytes(dir / "main.dbf"), afterOther) << "nothing written";
            continue;
        }
        mine->Update(1, read, changed);
        const DbfRecord now = other->Read(1);
        EXPECT_EQ(now.Bytes(), changed.Bytes()) << "changed holds the record as written";
        for (int field = 0; field < int(mine->Fields().size()); ++field) {
            const bool mineChanged = field == kFiles ? std::string(c.what).starts_with("file list here")
                                                     : changed.GetText(field) != read.GetText(field);
            if (mineChanged) continue;
            EXPECT_EQ(now.GetText(field), expected.GetText(field)) << "column " << field << " as the other wrote it";
        }
        Disc disc = ReadDisc(*other, 1);
        EXPECT_EQ(disc.deleted, false);
        if (std::string(c.what).starts_with("name here")) {
            EXPECT_EQ(disc.name, "RENAMED");
        }
        if (std::string(c.what).starts_with("lending here")) {
            EXPECT_EQ(now.GetText(kPozic), "Jano");
        }
        if (std::string(c.what).find("file list") != std::string::npos) {
            EXPECT_EQ(disc.files, "\\new,A---,1.1.2001,1\r\n");
        }
        EXPECT_EQ(ReadDisc(*other, 0), SampleDisc(1)) << "the neighbours are untouched";
        EXPECT_EQ(ReadDisc(*other, 2), SampleDisc(3));
    }
}

// Two processes changing different columns of one record as fast as they
// can, each reading the record, changing its own column and writing: every
// change of both is in the file at the end.
TEST(DbfConcurrency, TwoProcessesChangingOneRecordLoseNoChange) {
    TempDir dir;
    MakeCatalogue(dir, 2);
    constexpr int kRounds = 150;
    const int columns[2] = {1, 5};  // NAZOV_CD, POZNAMKA
    pid_t children[2];
    for (int p = 0; p < 2; ++p) {
        children[p] = ::fork();
        if (children[p] == 0) {
            int code = 0;
            try {
                auto table = DbfTable::Open(dir / "main.dbf", OpenMode::Shared);
                for (int i = 1; i <= kRounds; ++i) {
                    const DbfRecord read = table->Read(1);
                    DbfRecord changed = read;
                    // A counter: the next value depends on the one read.
                    const std::string was = read.GetText(columns[p]);
                    const int n = was.starts_with("n=") ? std::stoi(was.substr(2)) : 0;
                    changed.SetText(columns[p], "n=" + std::to_string(n + 1));
                    table->Update(1, read, changed);
                }
            } catch (const std::exception& e) {
                std::fprintf(stderr, "child %d: %s\n", p, e.what());
                code = 1;
            }
            ::_exit(code);
        }
    }
    for (pid_t child : children) {
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    auto table = DbfTable::Open(dir / "main.dbf", OpenMode::Shared);
    const DbfRecord r = table->Read(1);
    EXPECT_EQ(r.GetText(1), "n=" + std::to_string(kRounds));
    EXPECT_EQ(r.GetText(5), "n=" + std::to_string(kRounds));
    EXPECT_EQ(table->ReadMemo(r.GetMemoBlock(4)), SampleDisc(2).files);
}

}  // namespace
