// The built program started as a process from another working directory:
// the backups and the settings belong to the program's folder, and the
// unattended run shows the notice, opens the catalogue and takes a picture.
#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>

#include <unistd.h>

#include <sys/stat.h>

#include "CatalogueFixture.h"
#include "dbase/DbfTable.h"
#include "shared/IniFile.h"

namespace mavora::test {
namespace {

namespace fs = std::filesystem;

struct Outcome {
    int exitCode = -1;
    std::string errors;
};

// Starts executable on Qt's offscreen platform, unattended, with environment
// set over the test's own, and waits for it to take its picture and end.
// Under root, which may write any folder, it runs as user nobody so that a
// folder without write permission is one for the program too.
Outcome RunUnattended(const fs::path& executable, const fs::path& shot,
                      const std::vector<std::pair<QString, QString>>& environment)
{
    QProcess process;
    QProcessEnvironment all = QProcessEnvironment::systemEnvironment();
    all.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    all.insert(QStringLiteral("MAVORA_AUTOPILOT"), QStringLiteral("1"));
    all.insert(QStringLiteral("MAVORA_SCREENSHOT"), QString::fromStdString(shot.string()));
    for (const auto& [name, value] : environment) all.insert(name, value);
    process.setProcessEnvironment(all);
    process.setWorkingDirectory(QString::fromStdString(shot.parent_path().string()));
    if (::geteuid() == 0) {
        process.start(QStringLiteral("setpriv"), {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                                  QStringLiteral("--clear-groups"), QStringLiteral("--"),
                                                  QString::fromStdString(executable.string())});
    } else {
        process.start(QString::fromStdString(executable.string()), {});
    }
    Outcome outcome;
    if (!process.waitForFinished(300000)) {
        outcome.errors = process.errorString().toStdString();
        return outcome;
    }
    outcome.errors = QString::fromUtf8(process.readAllStandardError()).toStdString();
    outcome.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return outcome;
}

// An installed program: its folder (as /usr/bin) may not be written and holds
// no catalogue. The first start makes an empty catalogue in the user's data
// folder and opens it; everything the program writes goes there too.
TEST(ProgramStartTest, FromAFolderItCannotWriteTheProgramMakesAndOpensAnEmptyCatalogueInTheUsersDataFolder)
{
    ProgramFolderFixture scratch;  // only a folder here; the program itself decides where it works
    const fs::path bin = scratch.Folder() / "bin";
    const fs::path user = scratch.Folder() / "user";
    fs::create_directories(bin);
    fs::create_directories(user);
    fs::copy_file(fs::path(MAVORA_BIN_DIR) / "mavora", bin / "mavora");
    fs::permissions(scratch.Folder(), fs::perms::all & ~fs::perms::group_write & ~fs::perms::others_write);
    fs::permissions(user, fs::perms::all);
    fs::permissions(bin, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                             fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    const fs::path data = user / "share";  // not there yet: the program makes it

    const Outcome outcome = RunUnattended(bin / "mavora", user / "shot.png",
                                          {{QStringLiteral("XDG_DATA_HOME"), QString::fromStdString(data.string())},
                                           {QStringLiteral("HOME"), QString::fromStdString((user / "home").string())}});
    fs::permissions(bin, fs::perms::owner_all);

    EXPECT_EQ(outcome.exitCode, 0) << outcome.errors;
    EXPECT_EQ(outcome.errors.find("Chyba"), std::string::npos) << outcome.errors;
    const fs::path folder = data / "mavora";
    auto table = dbase::DbfTable::Open(folder / "main.dbf", dbase::OpenMode::ReadOnly);
    EXPECT_EQ(table->RecordCount(), 0u);
    EXPECT_TRUE(fs::exists(folder / "main.dbt"));
    EXPECT_TRUE(fs::exists(folder / "mavora.ini"));  // the window's size, written on closing
    EXPECT_TRUE(fs::exists(folder / "BACKUP_main.dbf"));
    struct stat info {};
    ASSERT_EQ(::stat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_TRUE(QImage(QString::fromStdString((user / "shot.png").string())).width() > 0);
    std::vector<std::string> inBin;
    for (const auto& entry : fs::directory_iterator(bin)) inBin.push_back(entry.path().filename().string());
    EXPECT_EQ(inBin, std::vector<std::string>{"mavora"});
}

// A portable program folder with its catalogue stays the program's folder
// even when a user's data folder is named: the catalogue there is opened
// untouched and no data folder is made.
TEST(ProgramStartTest, AWritableProgramFolderWithACatalogueIsUsedAsItIs)
{
    ProgramFolderFixture program;
    program.CreateCatalogue();
    program.AddDiscs({{"Hudba", "", {"\\a.mp3,A---,1.1.2001,5"}, true, {2004, 1, 1}, {}, 0}});
    fs::copy_file(fs::path(MAVORA_BIN_DIR) / "mavora", program.Folder() / "mavora");
    const std::string dbf = program.ReadFile("main.dbf");
    const std::string dbt = program.ReadFile("main.dbt");
    ProgramFolderFixture other;
    const fs::path data = other.Folder() / "share";

    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("MAVORA_AUTOPILOT"), QStringLiteral("1"));
    environment.insert(QStringLiteral("MAVORA_SCREENSHOT"), QString::fromStdString((other.Folder() / "shot.png").string()));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), QString::fromStdString(data.string()));
    process.setProcessEnvironment(environment);
    process.start(QString::fromStdString((program.Folder() / "mavora").string()), {});
    ASSERT_TRUE(process.waitForFinished(300000)) << process.errorString().toStdString();
    const std::string errors = QString::fromUtf8(process.readAllStandardError()).toStdString();
    EXPECT_EQ(process.exitCode(), 0) << errors;
    EXPECT_EQ(errors.find("Chyba"), std::string::npos) << errors;

    EXPECT_EQ(program.ReadFile("main.dbf"), dbf);
    EXPECT_EQ(program.ReadFile("main.dbt"), dbt);
    EXPECT_TRUE(fs::exists(program.Folder() / "mavora.ini"));
    EXPECT_FALSE(fs::exists(data));
}

TEST(ProgramStartTest, BackupsAndSettingsLieInTheProgramFolderWhateverTheWorkingDirectory)
{
    ProgramFolderFixture program;
    program.CreateCatalogue();
    program.AddDiscs({{"Hudba", "", {"\\a.mp3,A---,1.1.2001,5"}, true, {2004, 1, 1}, {}, 0}});
    const std::filesystem::path executable = program.Folder() / "mavora";
    std::filesystem::copy_file(std::filesystem::path(MAVORA_BIN_DIR) / "mavora", executable);
    const std::filesystem::path work = program.Folder() / "work";
    std::filesystem::create_directory(work);
    program.WriteFile("BACKUP_main.dbf", "an older copy");

    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("MAVORA_AUTOPILOT"), QStringLiteral("1"));
    environment.insert(QStringLiteral("MAVORA_SCREENSHOT"), QString::fromStdString((work / "shot.png").string()));
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(QString::fromStdString(work.string()));
    process.start(QString::fromStdString(executable.string()), {});
    ASSERT_TRUE(process.waitForFinished(300000)) << process.errorString().toStdString();
    const QString errors = QString::fromUtf8(process.readAllStandardError());
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0) << errors.toStdString();

    EXPECT_EQ(program.ReadFile("BACKUP_main.dbf"), program.ReadFile("main.dbf"));
    EXPECT_EQ(program.ReadFile("BACKUP_main.dbt"), program.ReadFile("main.dbt"));
    EXPECT_FALSE(std::filesystem::exists(work / "BACKUP_main.dbf"));
    EXPECT_TRUE(errors.contains(QStringLiteral("[POZOR!] Toto je pracovná a nie úplná verzia programu Mavora (")))
        << errors.toStdString();
    EXPECT_FALSE(errors.contains(QStringLiteral("Chyba"))) << errors.toStdString();

    const QImage shot(QString::fromStdString((work / "shot.png").string()));
    EXPECT_EQ(shot.size(), QSize(800, 559));
    EXPECT_EQ(ProgramSettings().ReadInteger("Main", "Width", 0), 800);
    EXPECT_FALSE(std::filesystem::exists(work / "mavora.ini"));
}

}  // namespace
}  // namespace mavora::test
