#include "cli/CommandLine.h"

#include <algorithm>

namespace mavora::cli {
namespace {

// A command's help as CLI11 lays it out, with the command's own usage line
// (the one that `mavora-cli --help` and a wrong command line show) in place
// of CLI11's "[OPTIONS]" summary.
class CommandHelp : public CLI::Formatter {
public:
    std::string make_usage(const CLI::App* app, std::string) const override {
        const CliCommand* command = CommandLine::Find(app->get_name());
        if (command == nullptr) return CLI::Formatter::make_usage(app, "mavora-cli");
        std::string usage = "Usage: mavora-cli " + std::string(command->name);
        if (*command->arguments != '\0') usage += std::string(" ") + command->arguments;
        return usage + "\n";
    }
};

std::vector<const CLI::Option*> Positionals(const CLI::App& command) {
    return command.get_options([](const CLI::Option* option) { return option->get_positional(); });
}

// "scan needs a catalogue folder and a path to scan", from the descriptions
// of the command's arguments.
std::string WhatItNeeds(const CLI::App& command) {
    const std::vector<const CLI::Option*> positionals = Positionals(command);
    if (positionals.empty()) return command.get_name() + " takes no arguments";
    std::string text = command.get_name() + " needs ";
    for (size_t i = 0; i < positionals.size(); ++i) {
        if (i > 0) text += i + 1 == positionals.size() ? " and " : ", ";
        text += positionals[i]->get_description();
    }
    return text;
}

// An argument CLI11 took for an option: "-x", "--frob", not "-" or "-5".
bool LooksLikeOption(const std::string& arg) {
    return arg.size() > 1 && arg[0] == '-' && !(arg[1] >= '0' && arg[1] <= '9');
}

// CLI11's report of a wrong command line in this program's words.
std::string UsageText(const CLI::ParseError& error, const CLI::App& root, const CLI::App& command) {
    std::vector<std::string> extra = command.remaining();
    for (const std::string& arg : root.remaining()) extra.push_back(arg);
    // An unknown option is the likeliest cause of whatever else went wrong.
    for (const std::string& arg : extra)
        if (LooksLikeOption(arg)) return "unknown option " + arg;
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) != nullptr) {
        // "--name: 1 required TEXT missing"
        const std::string text = error.what();
        const size_t colon = text.find(": ");
        if (colon != std::string::npos && text.size() >= 7 && text.compare(text.size() - 7, 7, "missing") == 0)
            return text.substr(0, colon) + " needs a value";
        return text;
    }
    if (dynamic_cast<const CLI::RequiredError*>(&error) != nullptr) {
        for (const CLI::Option* positional : Positionals(command))
            if (positional->get_required() && positional->count() == 0)
                return WhatItNeeds(command) + "; " + positional->get_name() + " is required";
        return error.what();  // "--date is required"
    }
    if (dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr && !extra.empty())
        return WhatItNeeds(command) + "; \"" + extra.front() + "\" is one argument too many";
    return error.what();
}

}  // namespace

CommandLine::CommandLine() : m_root("The catalogue of Mavora from a terminal.", "mavora-cli") {
    m_root.formatter(std::make_shared<CommandHelp>());
    m_root.set_help_flag("-h,--help", "display this help and exit");
    // Exactly one command: a second command's name after the first is an
    // argument of the first, not a command of its own.
    m_root.require_subcommand(1, 1);
    // An option given twice counts as given last, as it did before CLI11.
    m_root.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    for (const CliCommand& command : Commands()) m_runs.push_back(command.add(*m_root.add_subcommand(command.name)));
}

const CliCommand* CommandLine::Find(std::string_view name) {
    for (const CliCommand& command : Commands())
        if (name == command.name) return &command;
    return nullptr;
}

CliRun CommandLine::Parse(const std::vector<std::string>& args, std::ostream& out) {
    const CliCommand* found = args.empty() ? nullptr : Find(args.front());
    if (found == nullptr) throw UsageError("no such command");
    CLI::App& command = *m_root.get_subcommand(found->name);
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    try {
        m_root.parse(reversed);
    } catch (const CLI::CallForHelp&) {
        out << command.help("mavora-cli");
        return {};
    } catch (const CLI::ParseError& error) {
        throw UsageError(UsageText(error, m_root, command));
    }
    // CLI11 ends a command's arguments at a bare "++" (the root refuses what
    // follows it) and drops a last one unseen: that one is one argument too
    // many here, unless an option took it as its value.
    if (args.size() > 1 && args.back() == "++") {
        bool taken = false;
        for (const CLI::Option* option : command.get_options()) {
            const CLI::results_t& values = option->results();
            taken = taken || (option->nonpositional() && !values.empty() && values.back() == "++");
        }
        if (!taken) throw UsageError(WhatItNeeds(command) + "; \"++\" is one argument too many");
    }
    return m_runs[size_t(found - Commands().data())];
}

CLI::Option* AddCatalogueDir(CLI::App& command, std::string& dir) {
    return command.add_option("DIR", dir, "a catalogue folder")->required();
}

CLI::Option* AddDiscNumber(CLI::App& command, std::string& number) {
    return command.add_option("N", number, "a running number (PORADIE)")->required();
}

CliRun AddFolderCommand(CLI::App& command, int (*run)(const std::string& dir, std::ostream& out)) {
    auto dir = std::make_shared<std::string>();
    AddCatalogueDir(command, *dir);
    return [dir, run](std::ostream& out) { return run(*dir, out); };
}

}  // namespace mavora::cli
