#pragma once
// "&Import..." of the main window: the file dialog, the import of the chosen
// file into Query1 under the progress window, and its closing message. The
// reading and storing are the core's (ImportModel.h, ImportStore.h); this
// only asks and shows, in Slovak.
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <string>

#include "catalogue/Catalogue.h"
#include "catalogue/ResultSet.h"
#include "import/ImportModel.h"
#include "import/ImportStore.h"
#include "shared/Progress.h"

class QWidget;

namespace mavora {

// The filters of the file dialog: every supported file first, then one per
// format, then every file (the format is found out from the content).
QStringList ImportFileFilters();

// The open dialog with ImportFileFilters: the chosen file, or empty when
// cancelled. It starts in the folder of the file chosen before.
QString RunImportFileDialog(QWidget* owner);

// The movie-flags dialog for one imported volume recognised as a movie
// (its name in UTF-8): the flag string (CP1250), or nullopt when cancelled,
// which leaves that volume out as a scan whose flags are cancelled.
using AskMovieFlags = std::function<std::optional<std::string>(const QString& volumeName)>;

// The box for a file the core refused: the file, the place and the problem
// in Slovak, and that the catalogue is unchanged.
QString RefusalText(const import::ImportRefusal& refusal);

// The closing message of an import of file: the counts, a stop, and the
// notes of the summary.
QString ClosingText(const QString& file, const import::ImportBook& book, const import::ImportResult& result);

// The question for a file whose dates read both as day first and as month
// first (ImportBook::guessedDates): the text, with one of its dates read both
// ways, and the two answers ("3. apríla 2021", "4. marca 2021").
struct DateOrderQuestion {
    QString text;
    QString dayFirst;
    QString monthFirst;
};
DateOrderQuestion AskAboutDates(const import::ImportBook::AmbiguousDate& date);

// Asks the question: the order chosen, or nullopt when cancelled (nothing is
// imported then).
using AskDateOrder = std::function<std::optional<import::DateOrder>(const DateOrderQuestion& question)>;

// The question as a box with the two dates and "Zrušiť".
std::optional<import::DateOrder> RunDateOrderDialog(QWidget* owner, const DateOrderQuestion& question);

// Reads file, then imports it into query (progress may be null). A refused
// file is shown in an error box and nothing is written. When more than one
// volume is recognised as a movie, one question decides whether each gets
// the movie-flags dialog or all are stored without genres; a single one gets
// the dialog as after a scan. A failure while storing propagates (the volumes
// stored before it stay). When every date of the file reads both as day first
// and as month first, askDateOrder decides (unset: the reader's usual order of
// the form is kept, as mavora-cli keeps it without --dates).
void ImportFileIntoCatalogue(QWidget* owner, ResultSet& query, const SchemaFlags& flags, Progress* progress,
                             const QString& file, const AskMovieFlags& askMovieFlags,
                             const dbase::DbfDate& today, const AskDateOrder& askDateOrder = {});

}  // namespace mavora
