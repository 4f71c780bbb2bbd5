// The windows of a search, measured against references in the same run.
//
//   QT_QPA_PLATFORM=offscreen bench_search_windows [LINES]   (default 1,000,000)
//
// 1. The progress window's cost per step: a walk of 20 million steps through
//    ProgressWindow against the same walk through a Progress that only adds
//    to counters: the nanoseconds a step costs more. A record of the
//    generated catalogue takes about 100 microseconds to read and search.
// 2. How soon Stop! is taken: a walk whose records take 0.2 ms each; a click
//    on Stop! is posted at a random moment and the time until StopRequested
//    reads true is measured, 20 times (worst and median).
// 3. The results window with a report of LINES lines: showing it (set the
//    report, show, first paint) and 1,000 jumps through it with a repaint
//    each, against building the report's lines; and, as the alternative the
//    view replaces, a plain-text document of a tenth of the lines.
// 4. Saving the report as RTF against writing the report's bytes to a file.
#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QWindow>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "catalogue/ResultSet.h"
#include "search/ReportView.h"
#include "search/RtfWriter.h"
#include "search/SearchRequest.h"
#include "search/prog_f.h"
#include "search/vysledkyhladania_f.h"
#include "shared/Cp1250.h"
#include "bench_timing.h"

using namespace mavora;
using namespace mavora::bench;

namespace {

class CountingProgress : public Progress {
public:
    bool BeginProgress(int, bool, bool) override { return true; }
    bool ShowVariationProgress(int, int, int, bool) override { return true; }
    void StepProgress(int s, int f) override {
        searched += s;
        found += f;
    }
    bool StopRequested() const override { return false; }
    bool EndProgress() override { return true; }
    long long searched = 0, found = 0;
};

// The walk of a search without the catalogue: a step per record and one per
// found item now and then; StopRequested after each record. Called through
// the interface, as the engine calls it.
[[gnu::noinline]] double Walk(Progress& progress, long steps) {
    const auto start = Clock::now();
    progress.BeginProgress(int(steps / 2), true, true);
    for (long i = 0; i < steps; ++i) {
        progress.StepProgress(1, 0);
        if ((i & 7) == 0) progress.StepProgress(0, 1);
        if (progress.StopRequested()) break;
    }
    return Seconds(start);
}

class PaintCounter : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
    int paints = 0;
};

void Spin(std::chrono::microseconds time) {
    const auto until = Clock::now() + time;
    while (Clock::now() < until) {
    }
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const long lines = argc > 1 ? std::stol(argv[1]) : 1000000;
    ResultSet query;  // closed: the walk has no record to return to
    QWidget mainWindow;
    mainWindow.setGeometry(20, 20, 800, 559);

    // 1. Cost per step.
    {
        const long steps = 20000000;
        double best = 1e9, reference = 1e9;
        for (int round = 0; round < 3; ++round) {
            CountingProgress counting;
            reference = std::min(reference, Walk(counting, steps));
            ProgressWindow window(query, &mainWindow);
            const auto start = Clock::now();
            Walk(window, steps);
            best = std::min(best, Seconds(start));
            // EndProgress's 500 ms pause is not part of the walk.
            window.EndProgress();
        }
        std::printf("progress: %ld steps (+1/8 found): counters only %.3f s, progress window %.3f s, ratio %.2f "
                    "(%.1f ns per step more)\n",
                    steps, reference, best, best / reference, (best - reference) * 1e9 / (steps * 9.0 / 8));
    }

    // 2. Stop! latency.
    {
        std::mt19937 random(7);
        std::vector<double> latencies;
        for (int round = 0; round < 20; ++round) {
            ProgressWindow window(query, &mainWindow);
            window.BeginProgress(1000000, true, true);
            QPushButton* stop = window.Window()->Button1;
            const int clickAfter = 50 + int(random() % 400);
            Clock::time_point clicked{};
            for (int record = 0; record < 1000000; ++record) {
                Spin(std::chrono::microseconds(200));
                if (record == clickAfter) {
                    const QPointF at(5, 5);
                    QApplication::postEvent(stop, new QMouseEvent(QEvent::MouseButtonPress, at, stop->mapToGlobal(at),
                                                                  Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
                    QApplication::postEvent(stop,
                                            new QMouseEvent(QEvent::MouseButtonRelease, at, stop->mapToGlobal(at),
                                                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
                    clicked = Clock::now();
                }
                window.StepProgress(1, 0);
                if (window.StopRequested()) break;
            }
            latencies.push_back(Seconds(clicked) * 1000);
            window.EndProgress();
        }
        std::sort(latencies.begin(), latencies.end());
        std::printf("stop: click to StopRequested over 20 walks of 0.2 ms records: median %.1f ms, worst %.1f ms\n",
                    latencies[latencies.size() / 2], latencies.back());
    }

    // 3. The results window.
    {
        auto start = Clock::now();
        TVysledkyHladaniaF results(&mainWindow);
        SearchReport& report = results.Report();
        for (long i = 0; i < lines; ++i)
            report.Add(Utf8ToCp1250("  \\Hudba\\Slovenské_piesne\\Album_" + std::to_string(i / 20) + "\\Skladba_č_" +
                                    std::to_string(i) + "_Žilina.mp3"));
        const double build = Seconds(start);

        results.show();
        while (!results.windowHandle() || !results.windowHandle()->isExposed()) QApplication::processEvents();
        start = Clock::now();
        results.ReportChanged();
        results.RichEdit1->viewport()->repaint();
        const double show = Seconds(start);
        PaintCounter counter;
        results.RichEdit1->viewport()->installEventFilter(&counter);

        QScrollBar* bar = results.RichEdit1->verticalScrollBar();
        std::mt19937 random(3);
        double worst = 0;
        start = Clock::now();
        for (int jump = 0; jump < 1000; ++jump) {
            const auto one = Clock::now();
            bar->setValue(int(random() % unsigned(bar->maximum() + 1)));
            results.RichEdit1->viewport()->repaint();
            worst = std::max(worst, Seconds(one));
        }
        const double jumps = Seconds(start);
        if (counter.paints < 1000) std::printf("results: only %d of 1000 jumps painted\n", counter.paints);
        std::printf("results: %ld lines, %.1f MB: building the lines %.3f s; showing them %.3f s (ratio %.3f); "
                    "1000 jumps with repaint %.3f s (%.2f ms each, worst %.2f ms)\n",
                    lines, report.Text().size() / 1e6, build, show, show / build, jumps, jumps, worst * 1000);

        const long tenth = lines / 10;
        QString text;
        for (long i = 0; i < tenth; ++i) text += QString::fromStdString(Cp1250ToUtf8(report.Line(size_t(i)))) + '\n';
        QPlainTextEdit edit;
        edit.resize(544, 375);
        edit.show();
        start = Clock::now();
        edit.setPlainText(text);
        edit.viewport()->repaint();
        const double document = Seconds(start);
        std::printf("results: a plain-text document of %ld lines takes %.3f s (%.0f times the view of %ld lines)\n",
                    tenth, document, document / show, lines);

        // 4. RTF against the bytes.
        const auto folder = std::filesystem::temp_directory_path();
        const auto rtf = folder / "bench_search_windows.rtf";
        const auto raw = folder / "bench_search_windows.txt";
        double bestRtf = 1e9, bestRaw = 1e9;
        for (int round = 0; round < 3; ++round) {
            start = Clock::now();
            {
                const int fd = ::open(raw.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
                const std::string& bytes = report.Text();
                for (size_t done = 0; done < bytes.size();) {
                    const ssize_t n = ::write(fd, bytes.data() + done, std::min<size_t>(bytes.size() - done, 1 << 20));
                    if (n <= 0) break;
                    done += size_t(n);
                }
                ::fsync(fd);
                ::close(fd);
            }
            bestRaw = std::min(bestRaw, Seconds(start));
            start = Clock::now();
            SaveReportRtf(rtf, report, ReportRtfFont("DejaVu Sans"));
            bestRtf = std::min(bestRtf, Seconds(start));
        }
        std::printf("rtf: %.1f MB of RTF in %.3f s, the report's bytes alone in %.3f s (ratio %.2f; both synced "
                    "to disc)\n",
                    std::filesystem::file_size(rtf) / 1e6, bestRtf, bestRaw, bestRtf / bestRaw);
        std::filesystem::remove(rtf);
        std::filesystem::remove(raw);
    }
    return 0;
}
