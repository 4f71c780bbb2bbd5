#include <ctime>
#include <optional>

#include "cli/LendingCli.h"
#include "lending/QuietProgress.h"
#include "search/MovieSearch.h"
#include "shared/Cp1250.h"

namespace mavora::cli {
namespace {

struct GenreName {
    const char* name;
    Genre genre;
};

constexpr GenreName kGenreNames[] = {
    {"horor", Genre::Horror},   {"sex", Genre::Sex}, {"akcia", Genre::Action},         {"komedia", Genre::Comedy},
    {"koncert", Genre::Concert}, {"ine", Genre::Other}, {"rozpravka", Genre::FairyTale}, {"scifi", Genre::SciFi},
};

// list is UTF-8; the names are compared, and a wrong one shown, after the
// conversion to Windows-1250 that its letter case is folded in.
MovieGenres ParseGenres(const std::string& listUtf8) {
    const std::string list = Utf8ToCp1250(listUtf8);
    MovieGenres genres;
    size_t start = 0;
    while (start <= list.size()) {
        size_t comma = list.find(',', start);
        if (comma == std::string::npos) comma = list.size();
        std::string name = Cp1250LowerText(list.substr(start, comma - start));
        name.erase(0, name.find_first_not_of(' '));
        name.erase(name.find_last_not_of(' ') + 1);
        bool known = false;
        for (const GenreName& g : kGenreNames) {
            if (name == g.name) {
                genres[g.genre] = true;
                known = true;
            }
        }
        if (!known)
            throw UsageError("--genres takes a comma-separated list of horor, sex, akcia, komedia, koncert, ine, "
                             "rozpravka, scifi; \"" + Cp1250ToUtf8(name) + "\" is none of them");
        start = comma + 1;
    }
    return genres;
}

struct MoviesArgs {
    std::string dir, genreList;
    std::optional<std::string> file;
};

// The movie search of the catalogue in DIR for the chosen genres: the same
// list the main window saves, written to FILE (Windows-1250, CR LF) or, in
// UTF-8 with the same line ends, to standard output.
int RunMovies(const MoviesArgs& args, std::ostream& out) {
    const std::string& dir = args.dir;
    const std::string file = args.file.value_or("");
    RequireGiven(dir, "DIR");
    if (args.file) RequireGiven(file, "--out");
    const MovieGenres wanted = ParseGenres(args.genreList);

    ResultSet query;
    OpenWholeCatalogue(query, dir);
    const SchemaFlags flags = DetectSchemaLevel(query);
    if (!flags.HasMovieFlags)
        throw Failure(query.Table()->DbfPath().filename().string() +
                      ": the table has no movie flags (MOV_FLAG); run the service upgrades up to "
                      "\"UPDATE DB: Flags_movies_\" (level 3) first");
    std::vector<std::string> lines{MovieCsvBanner(LocalToday()), MovieCsvHeader()};
    QuietProgress progress;
    CollectMovieRows(query, flags, wanted, progress, lines);
    if (!file.empty())
        WriteMovieCsv(file, lines);
    else
        out << Cp1250ToUtf8(MovieCsvText(lines));
    return 0;
}

}  // namespace

CliRun AddMovies(CLI::App& command) {
    command.description("Lists the movie discs of chosen genres as CSV.");
    auto args = std::make_shared<MoviesArgs>();
    AddCatalogueDir(command, args->dir);
    command.add_option("--genres", args->genreList, "horor,sex,akcia,komedia,koncert,ine,rozpravka,scifi")->required();
    command.add_option("--out", args->file, "the CSV file to write");
    return [args](std::ostream& out) { return RunMovies(*args, out); };
}

}  // namespace mavora::cli
