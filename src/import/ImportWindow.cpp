/*
 * Qt side of importing another program's catalogue into the open table. ImportFileIntoCatalogue
 * reads the chosen file, retrying with the format its extension names when the content names none.
 * When dates read both ways, it asks for the day-month order and rereads if the answer differs
 * from the guess, then hands the book to ImportBookInto with a CountingProgress and an
 * ImportChoices. The choices read the progress's count to know which volume a movie-flag question
 * is about. Refusals become a Slovak error message with the catalogue unchanged, and every import
 * ends with a Slovak summary.
 */
#include "import/ImportWindow.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <utility>
#include <vector>

#include "intake/DiscIntake.h"
#include "lending/MovieFlags.h"
#include "shared/Prompts.h"

namespace mavora {
namespace {

using import::ImportBook;
using import::ImportRefusal;
using import::ImportResult;

// The length is passed explicitly, so bytes after an embedded zero are kept.
QString Utf8(const std::string& text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

// The kind of problem of a refused file, in Slovak; the reader's own Slovak
// words follow as the detail (they quote the value or element at fault).
QString SlovakProblem(import::Problem code) {
    using import::Problem;
    // Each listed problem has its own sentence; the return after the switch covers any value
    // outside them.
    switch (code) {
        case Problem::CannotOpen: return QString::fromUtf8("súbor sa nedá otvoriť");
        case Problem::CannotRead: return QString::fromUtf8("súbor sa nedá prečítať");
        case Problem::Empty: return QString::fromUtf8("súbor je prázdny");
        case Problem::UnknownFormat: return QString::fromUtf8("súbor nie je katalógom žiadneho známeho formátu");
        case Problem::NotSupported: return QString::fromUtf8("tento formát sa zatiaľ nedá importovať");
        case Problem::Encrypted:
            return QString::fromUtf8("katalóg je zašifrovaný heslom programu CdCat; najprv ho v CdCat dešifrujte");
        case Problem::NotCdCat: return QString::fromUtf8("súbor nie je katalógom programu CdCat");
        case Problem::NotVvv: return QString::fromUtf8("súbor nie je exportom programu Virtual Volumes View");
        case Problem::NotCathy: return QString::fromUtf8("súbor nie je katalógom programu Cathy");
        case Problem::NotWhereIsIt: return QString::fromUtf8("súbor nie je správou programu WhereIsIt");
        case Problem::UnknownVersion: return QString::fromUtf8("táto verzia katalógu Cathy nie je známa");
        case Problem::CutShort: return QString::fromUtf8("súbor je neúplný");
        case Problem::Damaged: return QString::fromUtf8("súbor je poškodený alebo neúplný");
        case Problem::MixedDates: return QString::fromUtf8("dátumy v súbore sa nedajú jednoznačne prečítať");
        case Problem::DatesNotAsGiven:
            return QString::fromUtf8("dátumy v súbore nie sú zapísané v zvolenom poradí dňa a mesiaca");
        case Problem::BadDate: return QString::fromUtf8("dátum sa nedá prečítať");
        case Problem::BadTime: return QString::fromUtf8("čas sa nedá prečítať");
        case Problem::BadSize: return QString::fromUtf8("veľkosť sa nedá prečítať");
        case Problem::FieldCount: return QString::fromUtf8("riadok má iný počet polí ako ostatné");
        case Problem::Structure: return QString::fromUtf8("súbor je poškodený");
        case Problem::MissingValue: return QString::fromUtf8("položke chýba povinný údaj");
        case Problem::UnknownItemType: return QString::fromUtf8("položka neznámeho typu");
        case Problem::FolderMissing: return QString::fromUtf8("položka patrí do priečinka, ktorý súbor nemá");
        case Problem::FolderLoop: return QString::fromUtf8("priečinky v súbore tvoria slučku");
    }
    return QString::fromUtf8("súbor sa nedá prečítať ako katalóg");
}

// The kinds of left-out content as the readers count them.
QString SlovakLeftOut(const std::string& kind) {
    static const std::pair<const char*, const char*> kKinds[] = {
        {"archive listings", "obsahy archívov"},
        {"mp3 tags", "značky MP3"},
        {"exif records", "údaje EXIF"},
        {"thumbnails", "náhľady"},
        {"stored file contents", "uložené obsahy súborov"},
        {"file details", "podrobnosti o súboroch"},
        {"catalogue links", "odkazy na iné katalógy"},
        {"file descriptions", "popisy súborov"},
        {"DEMO items", "položky DEMO (zapísala ich neregistrovaná kópia)"},
    };
    // Matched as a prefix (rfind at position 0), so a kind word followed by more text still finds
    // its Slovak name. A kind with no entry is shown as it is.
    for (const auto& [english, slovak] : kKinds)
        if (kind.rfind(english, 0) == 0) return QString::fromUtf8(slovak);
    return Utf8(kind);
}

// The progress the core is given: the window's, and the number of the volume
// in hand (ImportBookInto steps once per volume, after asking its questions).
class CountingProgress : public Progress {
public:
    explicit CountingProgress(Progress* inner) : m_inner(inner) {}
    bool BeginProgress(int maximum, bool showSearched, bool showFound) override {
        // With no window progress, beginning and ending report success and no stop is ever
        // requested, so the import runs to its last volume.
        return m_inner == nullptr || m_inner->BeginProgress(maximum, showSearched, showFound);
    }
    bool ShowVariationProgress(int count, int rate, int current, bool show) override {
        return m_inner != nullptr && m_inner->ShowVariationProgress(count, rate, current, show);
    }
    void StepProgress(int searchedDelta, int foundDelta) override {
        // Only searched steps are counted. ImportBookInto steps searched by 1 per volume after
        // that volume's questions, so while volume k is being asked about, Current() is k.
        m_current += size_t(searchedDelta);
        if (m_inner) m_inner->StepProgress(searchedDelta, foundDelta);
    }
    bool StopRequested() const override { return m_inner != nullptr && m_inner->StopRequested(); }
    bool EndProgress() override { return m_inner == nullptr || m_inner->EndProgress(); }
    size_t Current() const { return m_current; }

private:
    Progress* m_inner;
    size_t m_current = 0;
};

// The movie flags of the imported volumes. Asked first for one of them, it
// counts the movie volumes from there on: a single one gets the dialog as
// after a scan; for several, one question decides between a dialog for each
// and storing all without genres, so that a file of a hundred films does not
// mean a hundred dialogs.
class ImportChoices : public IntakeChoices {
public:
    ImportChoices(QWidget* owner, const ImportBook& book, const CountingProgress& progress,
                  const AskMovieFlags& ask, const dbase::DbfDate& today)
        : m_owner(owner), m_book(book), m_progress(progress), m_ask(ask), m_today(today) {}

    // Every volume is stored without a per-disc question; only the movie flags are asked.
    bool ConfirmStore() override { return true; }

    std::optional<std::string> ConfirmMovieFlags() override {
        const size_t index = m_progress.Current();
        // The decision is made once, at the first movie question, and holds for the rest of the
        // import.
        if (!m_decided) {
            m_decided = true;
            // With an empty ask function no dialog can be shown, so every movie volume is stored
            // without genre flags.
            m_eachAsked = static_cast<bool>(m_ask);
            const int64_t movies = MoviesFrom(index);
            // Example: in a file of 100 volumes where 40 movies are counted from the volume in
            // hand onward, one question replaces 40 dialogs. With a single movie, its dialog is
            // shown directly.
            if (m_eachAsked && movies > 1) {
                const QString text =
                    QString::fromUtf8("Importovaný súbor obsahuje disky rozpoznané ako filmové (%1).\n"
                                      "Nastaviť príznaky filmov pre každý z nich?\n\n"
                                      "Nie: disky sa uložia bez príznakov žánru.")
                        .arg(movies);
                m_eachAsked = Prompts::Current().Question(m_owner, QStringLiteral("Import"), text,
                                                          Prompts::Icon::Question) == Prompts::Answer::Yes;
            }
        }
        if (!m_eachAsked) return std::string(kNoGenreFlagString);
        // An index past the book's end gives the dialog an empty name instead of reading out of
        // range.
        const QString name = index < m_book.volumes.size() ? Utf8(m_book.volumes[index].name) : QString();
        return m_ask(name);
    }

private:
    // Each remaining volume is prepared again only to get its file list. Zero widths and throwaway
    // stats leave the report's counts untouched.
    int64_t MoviesFrom(size_t index) const {
        int64_t movies = 0;
        import::PrepareStats scratch;
        for (size_t i = index; i < m_book.volumes.size(); ++i)
            if (RecognizeMovieDiscMemo(import::PrepareDisc(m_book.volumes[i], 0, 0, m_today, scratch).memo)) ++movies;
        return movies;
    }

    QWidget* m_owner;
    // These are references, so the book, progress and ask function must outlive this object. In
    // ImportFileIntoCatalogue they are all locals or arguments of that same call.
    const ImportBook& m_book;
    const CountingProgress& m_progress;
    const AskMovieFlags& m_ask;
    dbase::DbfDate m_today;
    bool m_decided = false;
    bool m_eachAsked = false;
};

// The format a file's extension names, as the dialog's filters list them.
std::optional<import::Format> FormatNamedBy(const QString& file) {
    // The comparison ignores case. csv and txt are not mapped, so those files get no second
    // reading under a named format.
    const QString suffix = QFileInfo(file).suffix().toLower();
    if (suffix == QStringLiteral("hcf")) return import::Format::CdCat;
    if (suffix == QStringLiteral("caf")) return import::Format::Cathy;
    if (suffix == QStringLiteral("xml")) return import::Format::WhereIsIt;
    return std::nullopt;
}

}  // namespace

QStringList ImportFileFilters() {
    return {QString::fromUtf8("Všetky podporované (*.hcf *.csv *.txt *.caf *.xml)"),
            QStringLiteral("CdCat (*.hcf)"),
            QStringLiteral("Virtual Volumes View (*.csv *.txt)"),
            QStringLiteral("Cathy (*.caf)"),
            QStringLiteral("WhereIsIt (*.xml)"),
            QString::fromUtf8("Všetky súbory (*)")};
}

QString RunImportFileDialog(QWidget* owner) {
    // The catalogues of other programs lie in the user's own folders, not in
    // the program's: the dialog starts at home and then where it was left.
    static QString lastFolder = QDir::homePath();
    const QStringList filters = ImportFileFilters();
    const QString file = QFileDialog::getOpenFileName(owner, QString::fromUtf8("Importovať katalóg iného programu"),
                                                      lastFolder, filters.join(QStringLiteral(";;")));
    if (!file.isEmpty()) lastFolder = QFileInfo(file).absolutePath();
    return file;
}

QString RefusalText(const ImportRefusal& refusal) {
    // decodeName reverses the encodeName that built the path given to the readers, so non-ASCII
    // file names show as the user sees them.
    QString text = QString::fromUtf8("Súbor sa nedá importovať:\n%1\n\n").arg(QFile::decodeName(refusal.File().c_str()));
    // The place line appears only when the reader gave a position.
    if (!refusal.Where().Empty())
        text += QString::fromUtf8("Miesto: %1\n").arg(Utf8(refusal.Where().Worded(Language::Slovak)));
    text += QString::fromUtf8("Problém: %1.\n").arg(SlovakProblem(refusal.Code()));
    text += QString::fromUtf8("Podrobnosti: %1\n\n").arg(Utf8(refusal.Detail(Language::Slovak)));
    text += QString::fromUtf8("Katalóg sa nezmenil.");
    return text;
}

QString ClosingText(const QString& file, const ImportBook& book, const ImportResult& result) {
    QStringList lines;
    if (result.stopped) {
        lines << QString::fromUtf8("Import bol zastavený; pridané disky zostávajú.");
    } else {
        lines << QString::fromUtf8("Import je hotový.");
    }
    lines << QString::fromUtf8("Súbor: %1 (%2)").arg(file, Utf8(book.format));
    lines << QString::fromUtf8("Pridaných diskov: %1, preskočených: %2.").arg(result.added).arg(result.skipped);
    if (result.stopped) {
        // Volumes never reached: a book of 120 volumes stopped after 45 outcomes gives 75 left.
        const qsizetype left = qsizetype(book.volumes.size()) - qsizetype(result.volumes.size());
        lines << QString::fromUtf8("Nespracovaných diskov: %1 (pridá ich ďalší import toho istého súboru).").arg(left);
    }
    int64_t alreadyThere = 0, flagsCancelled = 0;
    // Splits the skipped volumes by their two reasons, read from the per-volume outcomes.
    for (const import::VolumeOutcome& volume : result.volumes) {
        if (volume.reason == import::SkipReason::AlreadyThere) ++alreadyThere;
        if (volume.reason == import::SkipReason::FlagsNotGiven) ++flagsCancelled;
    }
    if (alreadyThere > 0) lines << QString::fromUtf8("Už boli v katalógu: %1.").arg(alreadyThere);
    if (flagsCancelled > 0) lines << QString::fromUtf8("Príznaky filmu neboli potvrdené: %1.").arg(flagsCancelled);
    if (result.stats.replacedCharacters > 0)
        lines << QString::fromUtf8("Znaky, ktoré Windows-1250 nemá, uložené ako „?“: %1.")
                     .arg(result.stats.replacedCharacters);
    if (result.stats.withoutExtension > 0)
        lines << QString::fromUtf8("Súbory bez prípony vynechané ako pri skenovaní: %1.")
                     .arg(result.stats.withoutExtension);
    if (!book.leftOut.empty()) {
        QStringList kinds;
        // Each kind in Slovak followed by its count, joined with commas.
        for (const auto& [kind, count] : book.leftOut) kinds << QStringLiteral("%1 %2").arg(SlovakLeftOut(kind)).arg(count);
        lines << QString::fromUtf8("Vynechané, nie sú riadkami zoznamu súborov: %1.").arg(kinds.join(QStringLiteral(", ")));
    }
    if (book.approximateSizes)
        lines << QString::fromUtf8("Veľkosti sú približné: %1 ich ukladá zaokrúhlené na dve desatinné miesta KiB, MiB, GiB "
                                   "alebo TiB.")
                     .arg(Utf8(book.format));
    if (result.lendingDropped)
        lines << QString::fromUtf8("Katalóg nemá stĺpce požičiavania; komu boli disky požičané, sa neuložilo.");
    return lines.join(QLatin1Char('\n'));
}

namespace {

QString SlovakDay(const import::ImportDate& date) {
    static const char* const kMonths[] = {"januára", "februára", "marca",     "apríla",   "mája",     "júna",
                                          "júla",    "augusta",  "septembra", "októbra", "novembra", "decembra"};
    // A month outside 1..12 prints "?" instead of indexing past the table.
    const char* month = date.month >= 1 && date.month <= 12 ? kMonths[date.month - 1] : "?";
    return QString::fromUtf8("%1. %2 %3").arg(date.day).arg(QString::fromUtf8(month)).arg(date.year);
}

}  // namespace

DateOrderQuestion AskAboutDates(const ImportBook::AmbiguousDate& date) {
    DateOrderQuestion question;
    question.dayFirst = SlovakDay(date.dayFirst);
    question.monthFirst = SlovakDay(date.monthFirst);
    // The same sample text is shown with both readings, and the answer applies to every date in
    // the file.
    question.text = QString::fromUtf8("Dátumy v súbore sa dajú prečítať dvojako. Napríklad %1:\n"
                                      "je to %2, alebo %3?\n\n"
                                      "Podľa odpovede sa prečítajú všetky dátumy súboru.")
                        .arg(Utf8(date.text), question.dayFirst, question.monthFirst);
    return question;
}

std::optional<import::DateOrder> RunDateOrderDialog(QWidget* owner, const DateOrderQuestion& question) {
    QMessageBox box(QMessageBox::Question, QStringLiteral("Import"), question.text, QMessageBox::NoButton, owner);
    QPushButton* dayFirst = box.addButton(question.dayFirst, QMessageBox::AcceptRole);
    QPushButton* monthFirst = box.addButton(question.monthFirst, QMessageBox::AcceptRole);
    QPushButton* cancel = box.addButton(QString::fromUtf8("Zrušiť"), QMessageBox::RejectRole);
    // Day first is the default. Escape maps to cancel, and anything but the two date buttons
    // returns no order.
    box.setDefaultButton(dayFirst);
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() == dayFirst) return import::DateOrder::DayFirst;
    if (box.clickedButton() == monthFirst) return import::DateOrder::MonthFirst;
    return std::nullopt;
}

void ImportFileIntoCatalogue(QWidget* owner, ResultSet& query, const SchemaFlags& flags, Progress* progress,
                             const QString& file, const AskMovieFlags& askMovieFlags, const dbase::DbfDate& today,
                             const AskDateOrder& askDateOrder) {
    import::ImportBook book;
    const std::string path = QFile::encodeName(file).toStdString();
    import::ReadOptions options;
    try {
        try {
            // The first read uses default options, so the content decides the format.
            book = import::ReadImportFile(path, options);
        } catch (const ImportRefusal& unknown) {
            // The content named no format; a file named as one of them is
            // read as that format, whose reader says what is wrong with it.
            const std::optional<import::Format> named = FormatNamedBy(file);
            // Rethrows everything except an unknown-format refusal for a file whose extension
            // names a format. A refusal from the second read reaches the outer handler.
            if (!named || unknown.Code() != import::Problem::UnknownFormat) throw;
            options.format = *named;
            book = import::ReadImportFile(path, options);
        }
        // Dates that read both ways: the user says which, as --dates does.
        if (!book.guessedDates.text.empty() && askDateOrder) {
            const std::optional<import::DateOrder> order = askDateOrder(AskAboutDates(book.guessedDates));
            // Cancelling the date question ends the import silently, before anything is written.
            if (!order) return;
            const bool dayFirst = *order == import::DateOrder::DayFirst;
            // A reread is needed only when the answer differs from the order the reader already
            // used.
            if (dayFirst != book.guessedDates.readDayFirst) {
                options.dates = *order;
                book = import::ReadImportFile(path, options);
            }
        }
    } catch (const ImportRefusal& refusal) {
        Prompts::Current().Message(owner, QString::fromUtf8("Chyba"), RefusalText(refusal), Prompts::Icon::Critical);
        return;
    }
    // choices keeps references to counting and book, which both live until this function returns.
    CountingProgress counting(progress);
    ImportChoices choices(owner, book, counting, askMovieFlags, today);
    // Not a dry run, so records are written to the table.
    const ImportResult result = import::ImportBookInto(query, flags, book, today, choices, false, &counting);
    // A stopped import is shown as a warning, since part of the file was not handled.
    Prompts::Current().Message(owner, QStringLiteral("Import"), ClosingText(file, book, result),
                               result.stopped ? Prompts::Icon::Warning : Prompts::Icon::Information);
}

}  // namespace mavora
