#pragma once
// The one CLI::App of mavora-cli: a subcommand for each command of
// Commands(), its options declared by the command's Add function. A wrong
// command line is reported in this program's words (UsageError): a missing
// value "--name needs a value", an unknown option "unknown option --pack",
// arguments missing or too many "<command> needs a catalogue folder and a
// running number; N is required".
#include <CLI/CLI.hpp>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/CliCommand.h"

namespace mavora::cli {

class CommandLine {
public:
    CommandLine();

    // The command named name; nullptr when there is none.
    static const CliCommand* Find(std::string_view name);

    // Parses args, the words after the program's name, the first of them a
    // command's name (Find), and returns that command's work bound to what
    // was given. A request for help (-h, --help) writes the command's help to
    // out and returns an empty function. UsageError for a wrong command line.
    CliRun Parse(const std::vector<std::string>& args, std::ostream& out);

private:
    CLI::App m_root;
    std::vector<CliRun> m_runs;  // in the order of Commands()
};

// The first argument of nearly every command: DIR, the catalogue's folder.
CLI::Option* AddCatalogueDir(CLI::App& command, std::string& dir);
// N, a disc's running number, as text for ParseDiscNumber.
CLI::Option* AddDiscNumber(CLI::App& command, std::string& number);

// The Add of a command whose one argument is DIR: run on the folder given.
CliRun AddFolderCommand(CLI::App& command, int (*run)(const std::string& dir, std::ostream& out));

}  // namespace mavora::cli
