#include "cli/CliCommand.h"

namespace mavora::cli {

const std::vector<CliCommand>& Commands() {
    static const std::vector<CliCommand> kCommands = {
        {"create", "DIR", RunCreate},
        {"list", "DIR [--files]", RunList},
        {"files", "DIR N", RunFiles},
        {"scan", "DIR PATH --name NAME [--note NOTE] [--flags FLAGS [--other TEXT]]", RunScan},
        {"edit", "DIR N [--name TEXT] [--note TEXT] [--flags FLAGSTRING [--other TEXT]]", RunEdit},
        {"delete", "DIR N [--reindex]", RunDelete},
        {"reindex", "DIR", RunReindex},
        {"pack", "DIR", RunPack},
        {"upgrade", "DIR LEVEL", RunUpgrade},
        {"search",
         "DIR (--name TEXT | --note TEXT [--case] [--whole] | --music [--no-mp3] [--no-wma] [--no-mp4] [--ext EXT] "
         "[--text TEXT] | --inserted D.M.YYYY | --count TEXT | --file TEXT) [--variations] [--fulltext] [--progress]",
         RunSearch},
        {"lend", "DIR N --date D.M.YYYY [--note TEXT]", RunLend},
        {"return", "DIR N", RunReturn},
        {"lent", "DIR", RunLent},
        {"movies", "DIR --genres LIST [--out FILE]", RunMovies},
        {"check", "DIR", RunCheck},
        {"repair", "DIR", RunRepair},
        {"sql", "DIR COMMAND [--timeout SECONDS]", RunSql},
        {"export", "DIR FILE", RunExport},
        {"stats", "DIR [--type TEXT]... [--out FILE]", RunStats},
        {"import", "DIR FILE [--format auto|cdcat|vvv|cathy|wii] [--encoding utf-8|cp1250] [--dates dmy|mdy] [--dry-run] [--flags FLAGS [--other TEXT]]", RunImport},
        {"diff", "DIR N PATH", RunDiff},
        {"update", "DIR N PATH", RunUpdate},
        {"dupes", "DIR [--min-size BYTES] [--name-only] [--out FILE]", RunDupes},
        {"where", "", RunWhere},
    };
    return kCommands;
}

}  // namespace mavora::cli
