// mavora-cli's command line for every command: each command's help against
// the usage line that `mavora-cli --help` lists for it, and the wrong command
// lines, refused with exit 2 and that usage line on stderr. The commands are
// read from --help, so a new command is covered as soon as it is listed.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>

#include "../catalogue/CatalogueFixture.h"
#include "CliRun.h"

using namespace mavora;
using namespace mavora::testing;

namespace {

struct Listed {
    std::string name;
    std::string usage;  // what follows the name in its usage line
};

// The "Commands:" items of --help: "  name  usage", "(no arguments)" for none.
std::vector<Listed> ListedCommands(const TempDir& scratch) {
    const RunResult help = RunCli({"--help"}, scratch);
    std::vector<Listed> listed;
    std::istringstream lines(help.out);
    bool inCommands = false;
    for (std::string line; std::getline(lines, line);) {
        if (line == "Commands:") {
            inCommands = true;
            continue;
        }
        if (line.empty()) inCommands = false;
        if (!inCommands) continue;
        const size_t name = line.find_first_not_of(' ');
        const size_t gap = line.find("  ", name);
        Listed command{line.substr(name, gap - name), line.substr(line.find_first_not_of(' ', gap))};
        if (command.usage == "(no arguments)") command.usage.clear();
        listed.push_back(command);
    }
    return listed;
}

// Every --option named in text but --help.
std::set<std::string> OptionsIn(const std::string& text) {
    std::set<std::string> options;
    static const std::regex kOption("--[a-z0-9][a-z0-9-]*");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), kOption); it != std::sregex_iterator(); ++it)
        if (it->str() != "--help") options.insert(it->str());
    return options;
}

// The options of a usage line that take a value ("--name NAME",
// "--format auto|cdcat"), and those that take none ("[--files]").
void SplitOptions(const std::string& usage, std::set<std::string>& withValue, std::set<std::string>& flags) {
    static const std::regex kWithValue("(--[a-z0-9-]+) [^\\s\\[\\]()|-]");
    for (auto it = std::sregex_iterator(usage.begin(), usage.end(), kWithValue); it != std::sregex_iterator(); ++it)
        withValue.insert((*it)[1].str());
    for (const std::string& option : OptionsIn(usage))
        if (!withValue.count(option)) flags.insert(option);
}

class CommandLineTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_commands = ListedCommands(m_scratch);
        ASSERT_GT(m_commands.size(), 15u);
    }
    std::string Dir() const { return m_dir.Path().string(); }
    RunResult Run(const std::vector<std::string>& args) { return RunCli(args, m_scratch); }
    static std::string UsageLine(const Listed& command) {
        return "usage: mavora-cli " + command.name + (command.usage.empty() ? "" : " " + command.usage) + "\n";
    }

    TempDir m_dir;
    TempDir m_scratch;
    std::vector<Listed> m_commands;
};

// COMMAND --help shows the usage line of --help and describes exactly the
// options that line names: the two cannot drift apart unnoticed.
TEST_F(CommandLineTest, EveryCommandsHelpDescribesTheOptionsOfItsUsageLine) {
    for (const Listed& command : m_commands) {
        for (const char* help : {"--help", "-h"}) {
            const RunResult r = Run({command.name, help});
            EXPECT_EQ(r.code, 0) << command.name << " " << help;
            EXPECT_EQ(r.err, "") << command.name;
            const std::string usage = "Usage: mavora-cli " + command.name +
                                      (command.usage.empty() ? "" : " " + command.usage) + "\n";
            const size_t at = r.out.find(usage);
            ASSERT_NE(at, std::string::npos) << command.name << ":\n" << r.out;
            std::string described = r.out;
            described.erase(at, usage.size());
            EXPECT_EQ(OptionsIn(described), OptionsIn(command.usage)) << command.name << ":\n" << r.out;
        }
    }
}

// An option the command does not know, given alone or after its arguments.
TEST_F(CommandLineTest, AnUnknownOptionExitsTwoWithTheCommandsUsage) {
    MakeCatalogue(m_dir.Path(), {{"A", "", {}}});
    const std::string before = ReadFileBytes(m_dir.Path() / "main.dbf");
    for (const Listed& command : m_commands) {
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{command.name, "--frobnicate"}, {command.name, Dir(), "1", "--frobnicate", "x"},
              {command.name, "-q", Dir()}}) {
            const RunResult r = Run(args);
            const std::string option = args[args.size() == 2 ? 1 : args[1] == "-q" ? 1 : 3];
            EXPECT_EQ(r.code, 2) << command.name << " " << option;
            EXPECT_EQ(r.out, "") << command.name;
            EXPECT_EQ(r.err, "mavora-cli: unknown option " + option + "\n" + UsageLine(command)) << command.name;
        }
    }
    EXPECT_EQ(ReadFileBytes(m_dir.Path() / "main.dbf"), before);
}

// What the usage line shows taking a value needs one, and what it shows
// without a value takes none.
TEST_F(CommandLineTest, OptionsTakeAValueExactlyWhereTheUsageLineShowsOne) {
    int checked = 0;
    for (const Listed& command : m_commands) {
        std::set<std::string> withValue, flags;
        SplitOptions(command.usage, withValue, flags);
        for (const std::string& option : withValue) {
            const RunResult r = Run({command.name, option});
            EXPECT_EQ(r.code, 2) << command.name << " " << option;
            EXPECT_EQ(r.err, "mavora-cli: " + option + " needs a value\n" + UsageLine(command)) << command.name;
            ++checked;
        }
        for (const std::string& flag : flags) {
            const RunResult r = Run({command.name, flag});
            EXPECT_EQ(r.code, 2) << command.name << " " << flag;
            EXPECT_EQ(r.err.find("needs a value"), std::string::npos) << command.name << ": " << r.err;
            EXPECT_NE(r.err.find(" is required\n"), std::string::npos) << command.name << ": " << r.err;
            ++checked;
        }
    }
    EXPECT_GT(checked, 30);
}

// Arguments missing or too many are named; so is one that is the name of
// another command, or the "++" that CLI11 would otherwise drop unseen.
TEST_F(CommandLineTest, MissingAndSurplusArgumentsAreNamed) {
    MakeCatalogue(m_dir.Path(), {{"A", "", {}}});
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"return", Dir()}, "return needs a catalogue folder and a running number (PORADIE); N is required"},
        {{"scan", Dir(), "--name", "A"}, "scan needs a catalogue folder and a path to scan; PATH is required"},
        {{"list"}, "list needs a catalogue folder; DIR is required"},
        {{"list", Dir(), "b"}, "list needs a catalogue folder; \"b\" is one argument too many"},
        {{"list", Dir(), "list"}, "list needs a catalogue folder; \"list\" is one argument too many"},
        {{"sql", Dir(), "select 1", "where"}, "\"where\" is one argument too many"},
        {{"list", Dir(), "++"}, "list needs a catalogue folder; \"++\" is one argument too many"},
        {{"where", "x"}, "where takes no arguments; \"x\" is one argument too many"},
    };
    for (const auto& [args, says] : cases) {
        const RunResult r = Run(args);
        EXPECT_EQ(r.code, 2) << says;
        EXPECT_EQ(r.out, "") << says;
        EXPECT_EQ(r.err.rfind("mavora-cli: ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(says + "\n"), std::string::npos) << r.err;
    }
}

// A value is taken as given even when it looks like an option.
TEST_F(CommandLineTest, ValuesThatLookLikeOptionsAreValues) {
    MakeCatalogue(m_dir.Path(), {{"A", "", {}}});
    RunResult r = Run({"edit", Dir(), "1", "--note", "--name", "--name", "-x ++"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "edited disc 1: NAZOV_CD=\"-x ++\" POZNAMKA=\"--name\"\n");
    r = Run({"edit", Dir(), "1", "--name", "++"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "edited disc 1: NAZOV_CD=\"++\"\n");
}

// One check of the movie flag string for every command that takes one: the
// same refusal, naming the first wrong position, and nothing stored.
TEST_F(CommandLineTest, TheFlagStringIsRefusedAlikeByScanEditAndImport) {
    MakeCatalogue(m_dir.Path(), {{"TRETI", "film", {}}});
    const std::string before = ReadFileBytes(m_dir.Path() / "main.dbf") + ReadFileBytes(m_dir.Path() / "main.dbt");
    const TempDir tree;
    WriteFileBytes(tree.Path() / "film.avi", "x");
    const std::string importFile = (tree.Path() / "film.avi").string();
    const std::vector<std::pair<std::string, std::string>> flags = {
        {"MXZZZZZZZZZZZZZZ", "--flags: positions 3-4 hold \"ZZ\"; Horor is HA (set) or HN (clear)"},
        {"MXHA", "--flags takes a movie flag string of 16 characters (MXHNPPAAKDNTIDrs with none set), not 4"},
        {"XXHNPPAAKDNTIDrs", "--flags: positions 1-2 hold \"XX\"; the string starts with MX"},
        {"MXHNPPAAKDNTIDrz", "--flags: position 16 holds \"z\"; Sci-Fi is S (set) or s (clear)"},
    };
    for (const auto& [given, says] : flags) {
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"scan", Dir(), tree.Path().string(), "--name", "A", "--flags", given},
              {"edit", Dir(), "1", "--flags", given},
              {"import", Dir(), importFile, "--flags", given}}) {
            const RunResult r = Run(args);
            EXPECT_EQ(r.code, 2) << args[0] << " " << given;
            EXPECT_EQ(r.out, "") << args[0];
            EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1), "mavora-cli: " + says + "\n") << args[0];
        }
    }
    EXPECT_EQ(ReadFileBytes(m_dir.Path() / "main.dbf") + ReadFileBytes(m_dir.Path() / "main.dbt"), before);
}

}  // namespace
