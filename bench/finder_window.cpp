// The file finder's window while it searches: how long the event loop is
// kept from a keystroke and from a timer, measured against the same probes
// on an idle window in the same run.
//
//   QT_QPA_PLATFORM=offscreen bench_finder_window [DISCS LINES]   (default 5000 2000)
//
// The catalogue is a copy of the generated one of its own (the index is
// written beside it). Its index is removed first, so the first search
// builds it; then keys are typed into the search field at random moments
// 120 to 400 ms apart (the field's pause is 150 ms, so most keys land while
// a search walks and rows come in), cycling through texts common and rare.
//
// 1. keystroke: from posting the key press to the field having painted its
//    new text (median, 99th percentile and worst);
// 2. timer lateness: a 4 ms timer's delay past its due time, all the run.
// The reference is the same typing into the same window with no catalogue
// open (each search ends at once). The goal: a keystroke shown within 16 ms.
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "CatalogueGenerator.h"
#include "bench_timing.h"
#include "catalogue/Catalogue.h"
#include "catalogue/ResultSet.h"
#include "commands/MainWindowHost.h"
#include "commands/MainWindowParts.h"
#include "finder/FinderWindow.h"

using namespace mavora;
using namespace mavora::bench;

namespace {

class BenchHost : public MainWindowHost {
public:
    QWidget* Window() override { return &window; }
    ResultSet& Query1() override { return query; }
    SchemaFlags& Schema() override { return schema; }
    MainWindowParts& Parts() override { return parts; }
    void FormActivate() override {}
    void SetupGrid() override {}
    void FormResize() override {}
    void Databza1Click() override {}
    void Prvok1Click() override {}
    void DBGrid1ColEnter() override {}
    void ShowFileListRow(int) override {}

    QWidget window;
    ResultSet query;
    SchemaFlags schema;
    MainWindowParts parts;
};

std::filesystem::path OwnCopy(CatalogueSize size) { return OwnCatalogueCopy(size, "mavora-bench-finderwin-"); }

struct Figures {
    std::vector<double> keys;      // ms
    std::vector<double> lateness;  // ms
    int searches = 0;
    int maxRows = 0;  // the most rows the table held at once
};

double Percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5))];
}

// Types for seconds into the finder's field and measures both probes.
Figures Run(finder::FinderWindow& window, double seconds, uint32_t seed) {
    Figures figures;
    auto* field = window.findChild<QLineEdit*>(QStringLiteral("Text"));
    field->clear();  // the cycle of keys below starts from an empty field
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> gap(120, 400);
    // Texts typed and taken back: common ones (thousands of rows, counted to
    // the end) and rare ones.
    const std::vector<QString> texts = {QStringLiteral("mp3"), QStringLiteral("zilina"), QStringLiteral("a"),
                                        QStringLiteral("projekt 4"), QStringLiteral("vianoce"), QStringLiteral("e")};
    std::vector<std::pair<int, QChar>> keys;  // Qt key, text
    for (const QString& text : texts) {
        for (QChar c : text) keys.push_back({c == QLatin1Char(' ') ? int(Qt::Key_Space) : int(Qt::Key_A), c});
        for (int i = 0; i < text.size(); ++i) keys.push_back({int(Qt::Key_Backspace), QChar()});
    }
    size_t next = 0;
    QElapsedTimer clock;
    clock.start();
    qint64 posted = -1;
    // A key is shown when the field has painted after it.
    struct PaintWatch : QObject {
        qint64* posted;
        QElapsedTimer* clock;
        std::vector<double>* keys;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Paint && *posted >= 0) {
                keys->push_back(double(clock->nsecsElapsed() - *posted) / 1e6);
                *posted = -1;
            }
            return false;
        }
    } watch;
    watch.posted = &posted;
    watch.clock = &clock;
    watch.keys = &figures.keys;
    field->installEventFilter(&watch);

    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(4);
    qint64 due = clock.nsecsElapsed() + 4'000'000;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        figures.lateness.push_back(std::max<double>(0, double(now - due) / 1e6));
        due = now + 4'000'000;
        figures.maxRows = std::max(figures.maxRows, window.Model().rowCount());
    });
    probe.start();

    QTimer typist;
    typist.setSingleShot(true);
    QObject::connect(&typist, &QTimer::timeout, [&] {
        const auto [key, text] = keys[next++ % keys.size()];
        posted = clock.nsecsElapsed();
        QCoreApplication::postEvent(field, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier,
                                                         text.isNull() ? QString() : QString(text)));
        QCoreApplication::postEvent(field, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier,
                                                         text.isNull() ? QString() : QString(text)));
        typist.start(gap(rng));
    });
    typist.start(gap(rng));
    const int before = window.Generation();
    QEventLoop loop;
    QTimer::singleShot(int(seconds * 1000), &loop, &QEventLoop::quit);
    loop.exec();
    typist.stop();
    probe.stop();
    field->removeEventFilter(&watch);
    figures.searches = window.Generation() - before;
    return figures;
}

void Report(const char* what, const Figures& f) {
    std::printf("%-34s keys %4zu: median %6.2f ms, p99 %6.2f ms, worst %6.2f ms; timer late p99 %6.2f ms, worst "
                "%6.2f ms; searches %d, rows shown at most %d\n",
                what, f.keys.size(), Percentile(f.keys, 0.5), Percentile(f.keys, 0.99),
                f.keys.empty() ? 0 : *std::max_element(f.keys.begin(), f.keys.end()), Percentile(f.lateness, 0.99),
                f.lateness.empty() ? 0 : *std::max_element(f.lateness.begin(), f.lateness.end()), f.searches, f.maxRows);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const CatalogueSize size{argc > 2 ? std::atoi(argv[1]) : 5000, argc > 2 ? std::atoi(argv[2]) : 2000};
    const std::filesystem::path dir = OwnCopy(size);
    std::filesystem::remove(dir / "main.idx");

    BenchHost host;
    host.window.resize(400, 300);
    host.window.show();
    finder::FinderWindow window(host, &host.window);
    window.Open();
    QApplication::processEvents();

    // The reference: no catalogue open, every search ends at once.
    const Figures idle = Run(window, 8, 1);

    host.query.SetDatabaseDir(dir);
    host.query.SetSql("select * from main.dbf");
    host.query.Open();
    std::printf("catalogue: %d discs x %d lines (%s)\n", size.discs, size.linesPerDisc, dir.c_str());

    // The first search builds the index; typing goes on meanwhile.
    const auto built = Clock::now();
    Figures building;
    while (!std::filesystem::exists(dir / "main.idx") || window.Busy()) {
        Figures part = Run(window, 5, uint32_t(building.keys.size() + 7));
        building.keys.insert(building.keys.end(), part.keys.begin(), part.keys.end());
        building.lateness.insert(building.lateness.end(), part.lateness.begin(), part.lateness.end());
        building.searches += part.searches;
        building.maxRows = std::max(building.maxRows, part.maxRows);
        if (Seconds(built) > 600) break;
        if (std::filesystem::exists(dir / "main.idx")) break;
    }
    const double buildSeconds = Seconds(built);
    const Figures searching = Run(window, 30, 2);

    Report("idle window (reference)", idle);
    std::printf("index built while typing in %.1f s\n", buildSeconds);
    Report("while the index is built", building);
    Report("while searches run (index)", searching);
    const double shown = Percentile(searching.keys, 0.99);
    std::printf("keystroke shown, p99 while searching: %.2f ms (goal 16 ms; %.2fx the idle p99 %.2f ms)\n", shown,
                Percentile(idle.keys, 0.99) > 0 ? shown / Percentile(idle.keys, 0.99) : 0.0,
                Percentile(idle.keys, 0.99));
    std::printf("status at the end: %s\n", window.StatusText().toUtf8().constData());
    return 0;
}
