// The built program started as a process from another working directory:
// the backups and the settings belong to the program's folder, and the
// unattended run shows the notice, opens the catalogue and takes a picture.
#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>

#include "CatalogueFixture.h"
#include "shared/IniFile.h"

namespace mavora::test {
namespace {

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
