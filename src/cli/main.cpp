// mavora-cli: the catalogue's core operations from a terminal.
//
//   mavora-cli COMMAND ARGUMENTS...
//   mavora-cli --help | --version
//
// The manual page is made from --help by help2man, and the bash completion
// reads it too: both list what the command table holds. Each command parses
// its arguments as a subcommand of the one CLI::App of CommandLine.
//
// Exit codes: 0 done; 1 the operation failed (one line on stderr naming the
// file and the problem); 2 the command line is wrong (usage on stderr).
// Output is UTF-8; the catalogue's CP1250 text is converted on the way out.
#include <algorithm>
#include <filesystem>
#include <iostream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/CatalogueCheck.h"
#include "cli/CliCommand.h"
#include "cli/CommandLine.h"
#include "shared/Cp1250.h"
#include "shared/Failure.h"
#include "shared/ProgramInfo.h"

namespace {

using mavora::cli::CliCommand;
using mavora::cli::Commands;

void PrintUsage(std::ostream& err, const CliCommand* only) {
    for (const CliCommand& command : Commands()) {
        if (only != nullptr && only != &command) continue;
        err << "usage: mavora-cli " << command.name << (*command.arguments != '\0' ? " " : "") << command.arguments
            << '\n';
    }
}

// In the layout help2man reads: a heading ends in a colon, an item is its
// name, two blanks or more, then its text.
void PrintHelp(std::ostream& out) {
    out << "Usage: mavora-cli COMMAND ARGUMENTS...\n"
           "  or:  mavora-cli --help | --version\n"
           "The catalogue of Mavora from a terminal. DIR is the folder that holds the\n"
           "catalogue, main.dbf with its memo main.dbt. Output is UTF-8.\n"
           "mavora-cli COMMAND --help describes the command and its options.\n"
           "\n"
           "Commands:\n";
    for (const CliCommand& command : Commands()) {
        std::string name = command.name;
        name.resize(std::max<std::size_t>(name.size() + 2, 10), ' ');
        out << "  " << name << (*command.arguments != '\0' ? command.arguments : "(no arguments)") << '\n';
    }
    out << "\n"
           "Options:\n"
           "  --help     display this help and exit\n"
           "  --version  output version information and exit\n"
           "\n"
           "Exit status: 0 done; 1 the operation failed, with one line on stderr naming\n"
           "the file and the problem; 2 the command line is wrong, with the usage on stderr;\n"
           "3 scan stored a walk that could not list every folder; 4 diff found\n"
           "differences; 5 find ran and found nothing.\n";
}

// The failure's text on one line.
std::string OneLine(std::string_view text) {
    std::string line(text);
    for (char& c : line)
        if (c == '\n' || c == '\r') c = ' ';
    return line;
}

}  // namespace

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    if (argc < 2) {
        PrintUsage(std::cerr, nullptr);
        return 2;
    }
    const std::string name = argv[1];
    if (argc == 2 && name == "--help") {
        PrintHelp(std::cout);
        return 0;
    }
    if (argc == 2 && name == "--version") {
        std::cout << "mavora-cli " << mavora::FileVersionText(mavora::ProgramFile()) << '\n';
        return 0;
    }
    const CliCommand* command = mavora::cli::CommandLine::Find(name);
    if (command == nullptr) {
        std::cerr << "mavora-cli: unknown command \"" << name << "\"\n";
        PrintUsage(std::cerr, nullptr);
        return 2;
    }
    const std::vector<std::string> args(argv + 2, argv + argc);
    try {
        mavora::cli::CommandLine commandLine;
        const mavora::cli::CliRun run = commandLine.Parse(std::vector<std::string>(argv + 1, argv + argc), std::cout);
        if (!run) return 0;  // the command's help
        // A command that reads the catalogue says first what check would say
        // of the table's shape, so that a result read from a damaged table is
        // not taken for the whole truth. list says it with its own findings.
        static const std::set<std::string_view> kReaders = {"files", "search", "find", "lent", "movies", "export", "stats", "sql", "diff", "dupes"};
        if (kReaders.count(name)) {
            // The catalogue folder: the first argument that is a folder (options may come first).
            std::error_code ec;
            for (const std::string& arg : args) {
                if (!std::filesystem::is_directory(arg, ec)) continue;
                for (const std::string& problem : mavora::CatalogueShapeProblems(arg))
                    std::cerr << "mavora-cli: " << mavora::Cp1250ToUtf8(problem) << '\n';
                break;
            }
        }
        int code = run(std::cout);
        std::cout.flush();
        return code;
    } catch (const mavora::cli::UsageError& e) {
        std::cerr << "mavora-cli: " << e.what() << '\n';
        PrintUsage(std::cerr, command);
        return 2;
    } catch (const mavora::Failure& e) {
        std::cout.flush();
        std::cerr << "mavora-cli: " << OneLine(e.what()) << '\n';
        return 1;
    } catch (const std::exception& e) {
        std::cout.flush();
        std::cerr << "mavora-cli: " << OneLine(e.what()) << '\n';
        return 1;
    }
}
