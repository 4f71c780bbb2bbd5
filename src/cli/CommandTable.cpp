#include "cli/CliCommand.h"

namespace mavora::cli {

const std::vector<CliCommand>& Commands() {
    static const std::vector<CliCommand> kCommands = {
        {"create", "DIR", RunCreate},
        {"list", "DIR", RunList},
        {"files", "DIR N", RunFiles},
        {"scan", "DIR PATH --name NAME [--note NOTE] [--flags FLAGS [--other TEXT]]", RunScan},
        {"sql", "DIR COMMAND", RunSql},
    };
    return kCommands;
}

}  // namespace mavora::cli
