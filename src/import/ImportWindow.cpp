#include "import/ImportWindow.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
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

QString Utf8(const std::string& text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

bool Has(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// The core words its refusals in English, for mavora-cli; the window says
// what kind of problem it is in Slovak and keeps the core's words as the
// detail (they quote the value or element at fault).
QString SlovakProblem(const std::string& problem) {
    struct Kind {
        const char* part;
        const char* slovak;
    };
    // The first match wins: the more particular parts come first.
    static const Kind kKinds[] = {
        {"encrypted", "katalóg je zašifrovaný heslom programu CdCat; najprv ho v CdCat dešifrujte"},
        {"cannot be opened", "súbor sa nedá otvoriť"},
        {"the file is empty", "súbor je prázdny"},
        {"not a catalogue of a known format", "súbor nie je katalógom žiadneho známeho formátu"},
        {"cannot be imported yet", "tento formát sa zatiaľ nedá importovať"},
        {"magic number", "súbor nie je katalógom programu Cathy"},
        {"not a Cathy", "súbor nie je katalógom programu Cathy"},
        {"version", "táto verzia katalógu Cathy nie je známa"},
        {"not a CdCat", "súbor nie je katalógom programu CdCat"},
        {"not a Virtual Volumes View", "súbor nie je exportom programu Virtual Volumes View"},
        {"not a WhereIsIt", "súbor nie je správou programu WhereIsIt"},
        {"ends inside", "súbor je neúplný"},
        {"cut short", "súbor je poškodený alebo neúplný"},
        {"damaged", "súbor je poškodený"},
        {"cannot be read", "súbor sa nedá prečítať"},
        {"dates are written", "dátumy v súbore sa nedajú jednoznačne prečítať"},
        {"date", "dátum sa nedá prečítať"},
        {"time", "čas sa nedá prečítať"},
        {"size", "veľkosť sa nedá prečítať"},
        {"loop", "priečinky v súbore tvoria slučku"},
        {"folder id", "položka patrí do priečinka, ktorý súbor nemá"},
        {"without", "položke chýba povinný údaj"},
        {"unknown type", "položka neznámeho typu"},
    };
    for (const Kind& kind : kKinds)
        if (Has(problem, kind.part)) return QString::fromUtf8(kind.slovak);
    return QString::fromUtf8("súbor sa nedá prečítať ako katalóg");
}

// "line 12" and "byte 4" as the Slovak text says them.
QString SlovakPlace(const std::string& place) {
    QString text = Utf8(place);
    if (text.startsWith(QStringLiteral("line "))) return QString::fromUtf8("riadok ") + text.mid(5);
    if (text.startsWith(QStringLiteral("byte "))) return QString::fromUtf8("bajt ") + text.mid(5);
    return text;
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
    for (const auto& [english, slovak] : kKinds)
        if (kind.rfind(english, 0) == 0) return QString::fromUtf8(slovak);
    return Utf8(kind);
}

// The volume's reason for being skipped, from ImportBookInto's words.
enum class SkipReason { AlreadyThere, FlagsCancelled, Other };

SkipReason ReasonOf(const std::string& skipped) {
    if (Has(skipped, "already in the catalogue")) return SkipReason::AlreadyThere;
    if (Has(skipped, "movie flags")) return SkipReason::FlagsCancelled;
    return SkipReason::Other;
}

// The progress the core is given: the window's, and the number of the volume
// in hand (ImportBookInto steps once per volume, after asking its questions).
class CountingProgress : public Progress {
public:
    explicit CountingProgress(Progress* inner) : m_inner(inner) {}
    bool BeginProgress(int maximum, bool showSearched, bool showFound) override {
        return m_inner == nullptr || m_inner->BeginProgress(maximum, showSearched, showFound);
    }
    bool ShowVariationProgress(int count, int rate, int current, bool show) override {
        return m_inner != nullptr && m_inner->ShowVariationProgress(count, rate, current, show);
    }
    void StepProgress(int searchedDelta, int foundDelta) override {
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

    bool ConfirmStore() override { return true; }

    std::optional<std::string> ConfirmMovieFlags() override {
        const size_t index = m_progress.Current();
        if (!m_decided) {
            m_decided = true;
            m_eachAsked = static_cast<bool>(m_ask);
            const int64_t movies = MoviesFrom(index);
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
        const QString name = index < m_book.volumes.size() ? Utf8(m_book.volumes[index].name) : QString();
        return m_ask(name);
    }

private:
    int64_t MoviesFrom(size_t index) const {
        int64_t movies = 0;
        import::PrepareStats scratch;
        for (size_t i = index; i < m_book.volumes.size(); ++i)
            if (RecognizeMovieDiscMemo(import::PrepareDisc(m_book.volumes[i], 0, 0, m_today, scratch).memo)) ++movies;
        return movies;
    }

    QWidget* m_owner;
    const ImportBook& m_book;
    const CountingProgress& m_progress;
    const AskMovieFlags& m_ask;
    dbase::DbfDate m_today;
    bool m_decided = false;
    bool m_eachAsked = false;
};

// The format a file's extension names, as the dialog's filters list them.
std::optional<import::Format> FormatNamedBy(const QString& file) {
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
    QString text = QString::fromUtf8("Súbor sa nedá importovať:\n%1\n\n").arg(QFile::decodeName(refusal.File().c_str()));
    if (!refusal.Place().empty()) text += QString::fromUtf8("Miesto: %1\n").arg(SlovakPlace(refusal.Place()));
    text += QString::fromUtf8("Problém: %1.\n").arg(SlovakProblem(refusal.Problem()));
    // The command line's hint has no place in a window.
    QString detail = Utf8(refusal.Problem());
    detail.remove(QStringLiteral(" (give --format)"));
    text += QString::fromUtf8("Podrobnosti: %1\n\n").arg(detail);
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
        const qsizetype left = qsizetype(book.volumes.size()) - qsizetype(result.volumes.size());
        lines << QString::fromUtf8("Nespracovaných diskov: %1 (pridá ich ďalší import toho istého súboru).").arg(left);
    }
    int64_t alreadyThere = 0, flagsCancelled = 0;
    for (const import::VolumeOutcome& volume : result.volumes) {
        if (volume.skipped.empty()) continue;
        const SkipReason reason = ReasonOf(volume.skipped);
        if (reason == SkipReason::AlreadyThere) ++alreadyThere;
        if (reason == SkipReason::FlagsCancelled) ++flagsCancelled;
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

void ImportFileIntoCatalogue(QWidget* owner, ResultSet& query, const SchemaFlags& flags, Progress* progress,
                             const QString& file, const AskMovieFlags& askMovieFlags, const dbase::DbfDate& today) {
    import::ImportBook book;
    const std::string path = QFile::encodeName(file).toStdString();
    try {
        try {
            book = import::ReadImportFile(path, import::ReadOptions{});
        } catch (const ImportRefusal& unknown) {
            // The content named no format; a file named as one of them is
            // read as that format, whose reader says what is wrong with it.
            const std::optional<import::Format> named = FormatNamedBy(file);
            if (!named || !Has(unknown.Problem(), "not a catalogue of a known format")) throw;
            import::ReadOptions options;
            options.format = *named;
            book = import::ReadImportFile(path, options);
        }
    } catch (const ImportRefusal& refusal) {
        Prompts::Current().Message(owner, QString::fromUtf8("Chyba"), RefusalText(refusal), Prompts::Icon::Critical);
        return;
    }
    CountingProgress counting(progress);
    ImportChoices choices(owner, book, counting, askMovieFlags, today);
    const ImportResult result = import::ImportBookInto(query, flags, book, today, choices, false, &counting);
    Prompts::Current().Message(owner, QStringLiteral("Import"), ClosingText(file, book, result),
                               result.stopped ? Prompts::Icon::Warning : Prompts::Icon::Information);
}

}  // namespace mavora
