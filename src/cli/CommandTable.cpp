/*
 * Holds the single table of mavora-cli's commands, each row pairing a command's name with its
 * usage text and the Add function that declares its arguments. CommandLine builds one subcommand
 * per row in this order, keeps each row's work at the same index, and turns a name found here back
 * into its work by the row's position in this vector.
 */
#include "cli/CliCommand.h"

namespace mavora::cli {

const std::vector<CliCommand>& Commands() {
    // A function-local static, built once on first call and kept until the program ends, so the
    // pointers Find returns and the index Parse derives from them stay valid; an empty usage, as
    // for where, makes the help line just the name.
    static const std::vector<CliCommand> kCommands = {
        {"create", "DIR", AddCreate},
        {"list", "DIR [--files]", AddList},
        {"files", "DIR N", AddFiles},
        {"scan", "DIR PATH --name NAME [--note NOTE] [--flags FLAGS [--other TEXT]]", AddScan},
        {"edit", "DIR N [--name TEXT] [--note TEXT] [--flags FLAGSTRING [--other TEXT]]", AddEdit},
        {"delete", "DIR N [--reindex]", AddDelete},
        {"reindex", "DIR", AddReindex},
        {"pack", "DIR", AddPack},
        {"upgrade", "DIR LEVEL", AddUpgrade},
        {"search",
         "DIR (--name TEXT | --note TEXT [--case] [--whole] | --music [--no-mp3] [--no-wma] [--no-mp4] [--ext EXT] "
         "[--text TEXT] | --inserted D.M.YYYY | --count TEXT | --file TEXT) [--variations] [--fulltext] [--progress]",
         AddSearch},
        {"lend", "DIR N --date D.M.YYYY [--note TEXT]", AddLend},
        {"return", "DIR N", AddReturn},
        {"lent", "DIR", AddLent},
        {"movies", "DIR --genres LIST [--out FILE]", AddMovies},
        {"check", "DIR", AddCheck},
        {"repair", "DIR", AddRepair},
        {"sql", "DIR COMMAND [--timeout SECONDS]", AddSql},
        {"export", "DIR FILE", AddExport},
        {"stats", "DIR [--type TEXT]... [--out FILE]", AddStats},
        {"import", "DIR FILE [--format auto|cdcat|vvv|cathy|wii] [--encoding utf-8|cp1250] [--dates dmy|mdy] [--dry-run] [--flags FLAGS [--other TEXT]]", AddImport},
        {"find",
         "DIR TEXT [--mask | --regex] [--accents] [--case] [--whole] [--in-path] [--ext EXT] [--min-size N] "
         "[--max-size N] [--after D.M.YYYY] [--before D.M.YYYY] [--limit N] [--count] [--no-index]",
         AddFind},
        {"diff", "DIR N PATH", AddDiff},
        {"update", "DIR N PATH", AddUpdate},
        {"dupes", "DIR [--min-size BYTES] [--name-only] [--out FILE]", AddDupes},
        {"where", "", AddWhere},
    };
    return kCommands;
}

}  // namespace mavora::cli
