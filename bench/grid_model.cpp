// The grid over one million 10-column rows held in memory: how long the model
// takes a result, shows the last screenful, sorts and filters. No server.
//
//   bench_grid_model [repetitions]     (default 5; figures are medians)
//
// Targets: scrolling to the last row and a one-column filter under 1 s each.
#include "db/result_set.h"
#include "grid/grid_view.h"
#include "grid/result_model.h"

#include <QApplication>
#include <QScrollBar>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <random>
#include <vector>

namespace {

constexpr int Rows = 1000000;
constexpr int Columns = 10;

// id, four numbers, a date, four texts: what a wide table of orders looks like.
db::ResultSet makeRows()
{
    // Columns whose type code is 253 get charset 45 below; every other column gets 63.
    const int types[Columns] = {8, 3, 246, 5, 3, 10, 253, 253, 253, 253};
    std::vector<db::Field> fields;
    for (int c = 0; c < Columns; ++c) {
        db::Field f;
        f.name = QStringLiteral("col%1").arg(c);
        f.type = types[c];
        f.charset = types[c] == 253 ? 45 : 63;
        fields.push_back(f);
    }
    db::ResultSet r;
    r.setFields(std::move(fields));
    // The fixed seed builds the same million rows on every run, so sort and filter results,
    // including the filtered row counts, can be compared between runs.
    std::mt19937 random(42);
    static const char* const words[] = {"alpha", "bravo",   "charlie", "delta",
                                        "echo",  "foxtrot", "golf",    "hotel"};
    QByteArray cells[Columns];
    const char* values[Columns];
    unsigned long lengths[Columns];
    for (int i = 0; i < Rows; ++i) {
        cells[0] = QByteArray::number(i + 1);
        cells[1] = QByteArray::number(int(random() % 1000));
        // The integer part lies in [-5000000, 4999999] and the fraction is always two digits from
        // 10 to 99. For example, 1234567 and 5 give "-3765433.15".
        cells[2] = QByteArray::number(int(random() % 10000000) - 5000000) + "." +
                   QByteArray::number(10 + random() % 90);
        cells[3] = QByteArray::number(double(random()) / 1000.0);
        cells[4] = QByteArray::number(int(random() % 7));
        // This gives dates like "2024-3-14": the month is 1 to 9 without a leading zero, and the
        // day is 10 to 18.
        cells[5] = QByteArray("2024-") + QByteArray::number(1 + random() % 9) + "-1" +
                   QByteArray::number(random() % 9);
        cells[6] = QByteArray(words[random() % 8]) + ' ' + QByteArray(words[random() % 8]);
        cells[7] = "customer " + QByteArray::number(int(random() % 50000));
        cells[8] = QByteArray("note ") + QByteArray::number(i % 977);
        // One letter, repeated 10 to 39 times.
        cells[9] = QByteArray(int(10 + random() % 30), char('a' + random() % 26));
        for (int c = 0; c < Columns; ++c) {
            // Every tenth row has a null in col4, which is what the "is NULL" filter later finds,
            // 100,000 rows. The length is still that of the text left in the buffer.
            values[c] = (c == 4 && i % 10 == 0) ? nullptr : cells[c].constData();
            lengths[c] = static_cast<unsigned long>(cells[c].size());
        }
        r.appendRow(values, lengths);
    }
    return r;
}

double ms(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

double medianOf(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    // With an even count this takes the upper middle value: for 4 runs it is the third smallest.
    return v[v.size() / 2];
}

double timeIt(int repetitions, const std::function<void()>& prepare, const std::function<void()>& step)
{
    std::vector<double> runs;
    for (int i = 0; i < repetitions; ++i) {
        // The prepare step runs outside the timed span, so work such as copying the million rows
        // for setResult isn't counted.
        prepare();
        const auto start = std::chrono::steady_clock::now();
        step();
        runs.push_back(ms(std::chrono::steady_clock::now() - start));
    }
    return medianOf(runs);
}

// Reads every role the view asks for, for every cell of the last screenful.
void readLastScreen(const grid::ResultModel& model, int screenRows)
{
    qsizetype chars = 0;
    // This covers the last `screenRows` rows of whatever the model currently reports. With 40 rows
    // and no filter, that is rows 999960 to 999999.
    for (int row = model.rowCount() - screenRows; row < model.rowCount(); ++row) {
        for (int c = 0; c < Columns; ++c) {
            const QModelIndex i = model.index(row, c);
            chars += i.data(Qt::DisplayRole).toString().size();
            chars += i.data(Qt::TextAlignmentRole).isValid() ? 1 : 0;
            chars += i.data(Qt::BackgroundRole).isValid() ? 1 : 0;
        }
    }
    // The characters are summed and checked so that every data() call has a result that is used.
    if (chars == 0)
        std::puts("no text?");
}

} // namespace

int main(int argc, char** argv)
{
    // The offscreen platform lets the benchmark run without a display, but a platform already
    // named in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // A non-numeric argument gives 0 from atoi, which is raised to 1.
    const int repetitions = argc > 1 ? std::max(1, atoi(argv[1])) : 5;

    auto start = std::chrono::steady_clock::now();
    const db::ResultSet rows = makeRows();
    std::printf("bench_grid_model: %d rows x %d columns, %.1f MB of row storage, built in %.0f ms\n", Rows,
                Columns, double(rows.storageBytes()) / 1e6, ms(std::chrono::steady_clock::now() - start));
    std::printf("medians of %d runs, milliseconds\n", repetitions);

    grid::ResultModel model;
    grid::GridView view;
    view.resize(1000, 700);
    view.setModel(&model);
    view.show();
    // This lets the view finish showing before any timing starts.
    QApplication::processEvents();

    db::ResultSet copy;
    // Each repetition needs a fresh copy, because the step moves `copy` into the model and leaves
    // it moved-from.
    const double set = timeIt(
        repetitions, [&] { copy = rows; }, [&] { model.setResult(std::move(copy)); });
    std::printf("  setResult (model only)              %8.1f\n", set);

    const double setShown = timeIt(
        repetitions, [&] { copy = rows; },
        [&] {
            model.setResult(std::move(copy));
            // repaint paints at once, so the painting falls inside the timed span.
            view.viewport()->repaint();
        });
    std::printf("  setResult and paint the grid        %8.1f\n", setShown);

    const double lastScreen = timeIt(
        repetitions, [] {}, [&] { readLastScreen(model, 40); });
    std::printf("  data() for the last 40 rows         %8.3f\n", lastScreen);

    // Scrolling back to the top before each step makes every timed scroll cover the full million
    // rows.
    const double scroll = timeIt(
        repetitions, [&] { view.scrollToTop(); },
        [&] {
            view.scrollToBottom();
            view.viewport()->repaint();
        });
    std::printf("  scroll to the last row and paint    %8.1f\n", scroll);

    struct SortCase
    {
        const char* what;
        int column;
    } sorts[] = {
        {"sort by an integer column", 1}, {"sort by a decimal column", 2}, {"sort by a text column", 7}};
    for (const SortCase& s : sorts) {
        // model.sort(-1) runs before every timed sort and again after the loop, so each sort and
        // the filters that follow start from the same call.
        const double t = timeIt(
            repetitions, [&] { model.sort(-1); }, [&] { model.sort(s.column); });
        std::printf("  %-36s%8.1f\n", s.what, t);
    }
    model.sort(-1);

    struct FilterCase
    {
        const char* what;
        grid::ColumnFilter filter;
    } filters[] = {
        {"filter: text contains", {"col7", grid::FilterOp::Contains, "123"}},
        {"filter: text equals", {"col6", grid::FilterOp::Equals, "Echo Golf"}},
        {"filter: number between", {"col2", grid::FilterOp::Between, "-1000", "1000"}},
        {"filter: is NULL", {"col4", grid::FilterOp::IsNull}},
    };
    for (const FilterCase& f : filters) {
        qsizetype shown = 0;
        const double t = timeIt(
            repetitions, [&] { model.clearFilters(); },
            [&] {
                model.setFilter(f.filter);
                // Reading the count is inside the timed step. `shown` keeps the value from the
                // last repetition.
                shown = model.filteredRowCount();
            });
        // qsizetype's width differs between platforms, so the value is cast to match %lld.
        std::printf("  %-36s%8.1f   (%lld rows)\n", f.what, t, static_cast<long long>(shown));
    }
    return 0;
}
