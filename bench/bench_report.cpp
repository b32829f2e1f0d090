// The report engine on 100,000 rows, one text line per row (about 2,000 A4
// pages): laid out and written to PDF, against the floor of drawing the same
// strings at the same positions straight onto a QPdfWriter; and the time the
// preview takes to show its first page. No server: the rows are made in
// memory, in the db layer's own result rows.
//
//   bench_report [repetitions]     (default 3; figures are medians)
//
// Each run is a child process (bench_report --child <side>), so that its
// peak memory is its own. Targets: the report at most 1.5 times the floor;
// the preview's first page under 1 s, also when every row's text grows to
// fit (measured). Exits 1 when one is missed.
#include "db/result_set.h"
#include "reports/layout_document.h"
#include "reports/report_engine.h"
#include "reports/report_host.h"
#include "reports/report_painter.h"
#include "reports/report_text.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr int Rows = 100000;

db::ResultSet makeRows()
{
    std::vector<db::Field> fields(3);
    fields[0].name = QStringLiteral("id");
    fields[0].type = 3;
    fields[1].name = QStringLiteral("customer");
    fields[1].type = 253;
    fields[1].charset = 45;
    fields[2].name = QStringLiteral("amount");
    fields[2].type = 246;
    fields[2].decimals = 2;
    db::ResultSet rows;
    rows.setFields(std::move(fields));
    static const char* const names[] = {"Ana Silva", "Bruno Moreau",   "Carla Novak", "Duarte Berg",
                                        "Eva Costa", "Filipe Ionescu", "Greta Silva", "Hugo Novak"};
    for (int i = 0; i < Rows; ++i) {
        const QByteArray id = QByteArray::number(i + 1);
        const QByteArray name = QByteArray(names[i % 8]) + ' ' + QByteArray::number(i % 997);
        const QByteArray amount = QByteArray::number((i * 7919) % 100000 / 100.0, 'f', 2);
        const char* values[] = {id.constData(), name.constData(), amount.constData()};
        const unsigned long lengths[] = {(unsigned long)id.size(), (unsigned long)name.size(),
                                         (unsigned long)amount.size()};
        rows.appendRow(values, lengths);
    }
    return rows;
}

reports::ReportObject text(const QString& content, double left, double top, double width, double height)
{
    reports::ReportObject object;
    object.text = content;
    object.left = left;
    object.top = top;
    object.width = width;
    object.height = height;
    return object;
}

// `grow`: the row's text grows to fit (every row measured, for the page
// count too).
reports::LayoutDocument makeLayout(bool grow = false)
{
    reports::LayoutDocument doc;
    doc.pageHeader = reports::Band{10, {text(QStringLiteral("Orders"), 0, 0, 190, 7)}};
    doc.masterData = reports::Band{
        5,
        {text(QStringLiteral("[frxDBDataset.\"id\"]  [frxDBDataset.\"customer\"]  [frxDBDataset.\"amount\"]"),
              0, 0, 190, 5)}};
    doc.masterData->objects[0].growToFit = grow;
    doc.masterData->objects[0].wordWrap = grow;
    doc.pageFooter = reports::Band{8, {text(QStringLiteral("Page [Page#] of [TotalPages#]"), 0, 2, 190, 5)}};
    return doc;
}

double cpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

double peakMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

// The report: engine (both passes) and PDF.
int childReport(const QString& path)
{
    const db::ResultSet rows = makeRows();
    const reports::LayoutDocument doc = makeLayout();
    QElapsedTimer clock;
    clock.start();
    const double cpu = cpuMs();
    reports::ReportEngine engine(doc, rows);
    if (!reports::exportPdf(engine, path))
        return 2;
    std::printf("ms %.1f cpu %.1f pages %d peak %.1f\n", double(clock.nsecsElapsed()) / 1e6, cpuMs() - cpu,
                engine.totalPages(), peakMb());
    return 0;
}

// The floor: the same strings at the same positions, drawn straight onto a
// QPdfWriter with one font. The strings are collected first, untimed.
int childFloor(const QString& path)
{
    const db::ResultSet rows = makeRows();
    const reports::LayoutDocument doc = makeLayout();
    std::vector<std::vector<std::pair<QPointF, QString>>> pages;
    {
        reports::ReportEngine engine(doc, rows);
        reports::LaidOutPage page;
        while (engine.nextPage(page)) {
            auto& strings = pages.emplace_back();
            for (reports::PageItem& item : page.items)
                strings.emplace_back(item.rect.topLeft(), std::move(item.text));
        }
    }
    const QFont font = reports::reportFont(reports::FontSpec());
    QElapsedTimer clock;
    clock.start();
    const double cpu = cpuMs();
    {
        QPdfWriter writer(path);
        writer.setPageLayout(reports::pageLayoutOf(doc.page));
        QPainter painter(&writer);
        const double scale = writer.resolution() / 25.4 / reports::kUnitsPerMm;
        painter.scale(scale, scale);
        painter.setFont(font);
        const double ascent = QFontMetricsF(font).ascent();
        for (size_t p = 0; p < pages.size(); ++p) {
            if (p > 0)
                writer.newPage();
            for (const auto& [at, string] : pages[p])
                painter.drawText(
                    QPointF(at.x() * reports::kUnitsPerMm, at.y() * reports::kUnitsPerMm + ascent), string);
        }
    }
    std::printf("ms %.1f cpu %.1f pages %zu peak %.1f\n", double(clock.nsecsElapsed()) / 1e6, cpuMs() - cpu,
                pages.size(), peakMb());
    return 0;
}

// The preview: from handing it the rows to its first page painted; then the
// rest of the pages as the event loop makes them.
int childPreview(bool grow)
{
    const db::ResultSet rows = makeRows();
    const reports::LayoutDocument doc = makeLayout(grow);
    QElapsedTimer clock;
    clock.start();
    reports::ReportPreviewWindow window;
    window.setReport(doc, rows);
    window.show();
    window.grab();
    const double firstMs = double(clock.nsecsElapsed()) / 1e6;
    while (!window.layoutFinished())
        QCoreApplication::processEvents();
    std::printf("ms %.1f all %.1f pages %d peak %.1f\n", firstMs, double(clock.nsecsElapsed()) / 1e6,
                window.pageCount(), peakMb());
    return 0;
}

struct Run
{
    double ms = 0;
    double cpu = 0;
    double allMs = 0;
    int pages = 0;
    double peak = 0;
};

Run spawn(const QString& side, const QString& path)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), side, path});
    if (!child.waitForFinished(-1) || child.exitCode() != 0) {
        std::fprintf(stderr, "bench_report: the %s run failed\n", qPrintable(side));
        std::exit(2);
    }
    Run run;
    const QByteArray out = child.readAllStandardOutput();
    if (side.startsWith(QLatin1String("preview")))
        std::sscanf(out.constData(), "ms %lf all %lf pages %d peak %lf", &run.ms, &run.allMs, &run.pages,
                    &run.peak);
    else
        std::sscanf(out.constData(), "ms %lf cpu %lf pages %d peak %lf", &run.ms, &run.cpu, &run.pages,
                    &run.peak);
    return run;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc >= 3 && std::strcmp(argv[1], "--child") == 0) {
        const QString side = QString::fromLocal8Bit(argv[2]);
        const QString path = argc >= 4 ? QString::fromLocal8Bit(argv[3]) : QString();
        if (side == QLatin1String("report"))
            return childReport(path);
        if (side == QLatin1String("floor"))
            return childFloor(path);
        return childPreview(side == QLatin1String("preview-grow"));
    }
    const int repetitions = argc >= 2 ? std::max(1, std::atoi(argv[1])) : 3;
    QTemporaryDir dir;
    std::vector<double> reportCpu, floorCpu;
    std::vector<double> firstGrow, allGrow;
    std::vector<double> report, floor, first, all, reportPeak, floorPeak, previewPeak;
    int pages = 0;
    qint64 reportBytes = 0, floorBytes = 0;
    for (int i = 0; i < repetitions; ++i) {
        const Run f = spawn(QStringLiteral("floor"), dir.filePath(QStringLiteral("floor.pdf")));
        const Run r = spawn(QStringLiteral("report"), dir.filePath(QStringLiteral("report.pdf")));
        const Run p = spawn(QStringLiteral("preview"), QString());
        const Run g = spawn(QStringLiteral("preview-grow"), QString());
        firstGrow.push_back(g.ms);
        allGrow.push_back(g.allMs);
        floor.push_back(f.ms);
        floorCpu.push_back(f.cpu);
        reportCpu.push_back(r.cpu);
        report.push_back(r.ms);
        first.push_back(p.ms);
        all.push_back(p.allMs);
        floorPeak.push_back(f.peak);
        reportPeak.push_back(r.peak);
        previewPeak.push_back(p.peak);
        pages = r.pages;
        std::printf(
            "run %d: floor %.0f ms (cpu %.0f), report %.0f ms (cpu %.0f), preview first page %.0f ms (all "
            "%.0f ms)\n",
            i + 1, f.ms, f.cpu, r.ms, r.cpu, p.ms, p.allMs);
    }
    reportBytes = QFileInfo(dir.filePath(QStringLiteral("report.pdf"))).size();
    floorBytes = QFileInfo(dir.filePath(QStringLiteral("floor.pdf"))).size();
    // The machine may be shared: the target is on processor time, which
    // others' load disturbs less than the clock on the wall.
    const double ratio = median(reportCpu) / median(floorCpu);
    std::printf("bench_report: %d rows, %d pages, medians of %d runs\n", Rows, pages, repetitions);
    std::printf("  floor (strings straight onto QPdfWriter): %8.0f ms wall %8.0f ms cpu  %7.1f MB peak  PDF "
                "%.1f MB\n",
                median(floor), median(floorCpu), median(floorPeak), double(floorBytes) / 1e6);
    std::printf("  report (both passes + PDF):               %8.0f ms wall %8.0f ms cpu  %7.1f MB peak  PDF "
                "%.1f MB\n",
                median(report), median(reportCpu), median(reportPeak), double(reportBytes) / 1e6);
    std::printf("  report / floor: %.2fx cpu (target <= 1.5), %.2fx wall\n", ratio,
                median(report) / median(floor));
    std::printf("  preview: first page %.0f ms (target < 1000), all pages %.0f ms, %7.1f MB peak\n",
                median(first), median(all), median(previewPeak));
    std::printf(
        "  preview, every row's text grow-to-fit: first page %.0f ms (target < 1000), all pages %.0f ms\n",
        median(firstGrow), median(allGrow));
    std::printf("  (peaks include the 100,000 rows in memory; the floor's holds its collected strings)\n");
    return ratio <= 1.5 && median(first) < 1000 && median(firstGrow) < 1000 ? 0 : 1;
}
