// The report engine over rows from the sandbox server: a grouped report of
// shop.orders written to PDF and read back with pdftotext; bands that don't
// fit move whole to the next page; grown texts push what lies below; the
// page count of [TotalPages#] matches the pages made.
#include "reports/report_engine.h"
#include "reports/report_painter.h"
#include "reports/report_text.h"

#include "db/connection.h"
#include "db/result_set.h"
#include "support/sandbox.h"

#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "layout_objects.h"

#include <map>

namespace {

using namespace reports;

using test::textObject;

std::vector<LaidOutPage> layOut(const LayoutDocument& doc, const db::ResultSet& rows)
{
    ReportEngine engine(doc, rows);
    std::vector<LaidOutPage> pages;
    LaidOutPage page;
    while (engine.nextPage(page))
        pages.push_back(std::move(page));
    EXPECT_EQ(engine.totalPages(), int(pages.size()));
    return pages;
}

struct Placed
{
    int page = 0;
    QRectF rect;
};

// Where the item whose text is `text` went (the first one).
std::optional<Placed> find(const std::vector<LaidOutPage>& pages, const QString& text)
{
    for (const LaidOutPage& page : pages)
        for (const PageItem& item : page.items)
            if (item.text == text)
                return Placed{page.number, item.rect};
    return std::nullopt;
}

QString pdfText(const QString& path)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        ADD_FAILURE() << "pdftotext (poppler-utils) failed: " << process.readAllStandardError().toStdString();
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

class ReportEngineTest : public ::testing::Test
{
protected:
    void SetUp() override { connection_ = test::connectSandbox(QStringLiteral("shop")); }

    db::ResultSet select(const QString& sql) { return connection_->select(sql); }

    std::unique_ptr<db::Connection> connection_;
};

// Orders of 40 customers, grouped by customer, with each customer's total in
// the group footer and the order count in the summary; the data band is tall
// enough that groups break across pages.
TEST_F(ReportEngineTest, GroupedOrdersExportToPdfWithTheRightSums)
{
    const db::ResultSet rows =
        select(QStringLiteral("select c.name as customer, o.id, o.ordered_at, t.total "
                              "from shop.orders o join shop.customers c on c.id = o.customer_id "
                              "join (select order_id, sum(quantity * unit_price) as total from "
                              "shop.order_items group by order_id) t "
                              "  on t.order_id = o.id "
                              "where o.customer_id <= 40 order by c.name, o.id"));
    ASSERT_GT(rows.rowCount(), 80);

    LayoutDocument doc;
    // Totals on a title or a group header are of the rows that follow it.
    doc.reportTitle =
        Band{10,
             {textObject("[COUNT()] orders, sum [SUM(frxDBDataset.\"total\")], "
                         "[MIN(frxDBDataset.\"ordered_at\")] to [MAX(frxDBDataset.\"ordered_at\")]",
                         0, 0, 190, 7)}};
    doc.pageHeader = Band{10, {textObject("Orders by customer", 0, 0, 190, 7)}};
    doc.groups.push_back(
        {"customer",
         Band{8, {textObject("Customer: [frxDBDataset.\"customer\"] ([COUNT()] orders)", 0, 1, 190, 6)}},
         Band{9,
              {textObject("Total [frxDBDataset.\"customer\"]: [SUM(frxDBDataset.\"total\")]", 0, 1, 190,
                          6)}}});
    ReportObject date = textObject("[frxDBDataset.\"ordered_at\"]", 30, 0, 50, 6);
    date.format = "date:dd.MM.yyyy";
    ReportObject total = textObject("[frxDBDataset.\"total\"]", 100, 0, 40, 6);
    total.hAlign = HAlign::Right;
    doc.masterData = Band{12, {textObject("#[frxDBDataset.\"id\"]", 0, 0, 30, 6), date, total}};
    ReportObject pageOf = textObject("Page [Page#] of [TotalPages#]", 0, 2, 190, 6);
    pageOf.hAlign = HAlign::Right;
    doc.pageFooter = Band{8, {pageOf}};
    doc.reportSummary =
        Band{10, {textObject("Orders: [COUNT()] Sum: [SUM(frxDBDataset.\"total\")]", 0, 2, 190, 6)}};

    QTemporaryDir dir;
    const QString path = dir.filePath("orders.pdf");
    ReportEngine engine(doc, rows);
    QString error;
    ASSERT_TRUE(exportPdf(engine, path, &error)) << error.toStdString();
    const QString text = pdfText(path);
    const int pages = int(text.count(u'\f'));
    ASSERT_GT(pages, 2) << "the groups should break across pages";
    EXPECT_EQ(engine.totalPages(), pages);

    // One line per customer from the server's own sums.
    const db::ResultSet expected =
        select(QStringLiteral("select c.name, sum(i.quantity * i.unit_price), count(distinct o.id) "
                              "from shop.orders o join shop.customers c on c.id = o.customer_id "
                              "join shop.order_items i on i.order_id = o.id where o.customer_id <= 40 group "
                              "by c.name order by c.name"));
    ASSERT_GT(expected.rowCount(), 20);
    qsizetype orders = 0;
    for (qsizetype r = 0; r < expected.rowCount(); ++r) {
        const QString name = expected.text(r, 0);
        EXPECT_TRUE(
            text.contains(QStringLiteral("Customer: %1 (%2 orders)\n").arg(name, expected.text(r, 2))))
            << name.toStdString();
        EXPECT_TRUE(text.contains("Total " + name + ": " + expected.text(r, 1) + "\n"))
            << name.toStdString() << " " << expected.text(r, 1).toStdString();
        orders += expected.text(r, 2).toInt();
    }
    const db::ResultSet all =
        select(QStringLiteral("select sum(i.quantity * i.unit_price), min(o.ordered_at), "
                              "max(o.ordered_at) from shop.orders "
                              "o join shop.order_items i on i.order_id = o.id "
                              "where o.customer_id <= 40"));
    EXPECT_TRUE(text.contains(QStringLiteral("Orders: %1 Sum: %2").arg(orders).arg(all.text(0, 0))));
    EXPECT_TRUE(text.contains(QStringLiteral("%1 orders, sum %2, %3 to %4")
                                  .arg(orders)
                                  .arg(all.text(0, 0), all.text(0, 1), all.text(0, 2))));
    for (int page = 1; page <= pages; ++page)
        EXPECT_TRUE(text.contains(QStringLiteral("Page %1 of %2").arg(page).arg(pages))) << page;
    EXPECT_TRUE(text.contains(QRegularExpression("#\\d+ +\\d\\d\\.\\d\\d\\.20\\d\\d +\\d+\\.\\d\\d")))
        << "an order line: id, date by its display format, total";
}

// A 100 mm page with 10 mm margins and a 10 mm page header leaves 70 mm for
// the rows. A band that doesn't fit in what is left of a page starts the
// next one, whole; a band taller than a whole page gets a page of its own.
TEST_F(ReportEngineTest, BandThatDoesNotFitMovesWholeToTheNextPage)
{
    const db::ResultSet rows = select(QStringLiteral("select seq as n from seq_1_to_5"));
    const struct
    {
        double bandHeight;
        std::vector<int> rowsPerPage;
    } cases[] = {
        {25, {2, 2, 1}}, // the third row would end at 95 mm, below the 90 mm body
        {35, {2, 2, 1}}, // two rows fill the body to the last millimetre
        {36, {1, 1, 1, 1, 1}},
        {200, {1, 1, 1, 1, 1}}, // taller than the page: placed alone, once
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bandHeight);
        LayoutDocument doc;
        doc.page = {"Custom", 100, 100, Orientation::Portrait, 10, 10, 10, 10};
        doc.pageHeader = Band{10, {textObject("header", 0, 0, 80, 5)}};
        doc.masterData = Band{c.bandHeight,
                              {textObject("top [frxDBDataset.\"n\"]", 0, 0, 40, 5),
                               textObject("bottom [frxDBDataset.\"n\"]", 0, c.bandHeight - 5, 40, 5)}};
        const std::vector<LaidOutPage> pages = layOut(doc, rows);
        std::vector<int> perPage(pages.size());
        for (int n = 1; n <= 5; ++n) {
            const auto top = find(pages, QStringLiteral("top %1").arg(n));
            const auto bottom = find(pages, QStringLiteral("bottom %1").arg(n));
            ASSERT_TRUE(top && bottom);
            EXPECT_EQ(top->page, bottom->page) << "row " << n << " was split";
            ++perPage[size_t(top->page - 1)];
            // Rows stack from the header's bottom: 10 mm margin + 10 mm header.
            int before = 0;
            for (int other = 1; other < n; ++other)
                before += find(pages, QStringLiteral("top %1").arg(other))->page == top->page;
            EXPECT_DOUBLE_EQ(top->rect.top(), 20 + before * c.bandHeight) << "row " << n;
        }
        EXPECT_EQ(perPage, c.rowsPerPage);
        for (const LaidOutPage& page : pages)
            EXPECT_TRUE(find({page}, "header")) << "page " << page.number << " has no header";
    }
}

// Row 2 holds a note of several lines, shown twice, one box under the other.
// With grow-to-fit each box gets the height its lines need, the lower box
// moves down by as much as the upper one grew, and the rows after it by both
// growths; without, the rows keep their pitch.
TEST_F(ReportEngineTest, GrownTextPushesTheRowsBelow)
{
    const db::ResultSet rows =
        select(QStringLiteral("select 1 as n, 'short' as note union all "
                              "select 2, repeat('several words in a note ', 10) union all "
                              "select 3, 'short'"));
    for (const bool grow : {false, true}) {
        SCOPED_TRACE(grow);
        ReportObject upper = textObject("[frxDBDataset.\"note\"]", 20, 0, 40, 5);
        upper.wordWrap = true;
        upper.growToFit = grow;
        ReportObject lower = upper;
        lower.text = "under [frxDBDataset.\"n\"]: [frxDBDataset.\"note\"]";
        lower.top = 5;
        lower.height = 3;
        LayoutDocument doc;
        doc.masterData = Band{8, {textObject("row [frxDBDataset.\"n\"]", 0, 0, 20, 5), upper, lower}};
        doc.pageFooter = Band{5, {textObject("Page [Page#] of [TotalPages#]", 0, 0, 100, 5)}};
        const std::vector<LaidOutPage> pages = layOut(doc, rows);
        ASSERT_EQ(pages.size(), 1u);

        const QString note = rows.text(1, 1);
        const double upperNeeds = measureTextHeight(upper, note);
        const double lowerNeeds = measureTextHeight(lower, "under 2: " + note);
        ASSERT_GT(upperNeeds, 3 * 3.5) << "the note should take several lines";
        const double upperGrowth = grow ? upperNeeds - 5 : 0;
        const double lowerGrowth = grow ? lowerNeeds - 3 : 0;
        const auto row2 = find(pages, "row 2");
        const auto upper2 = find(pages, note);
        const auto lower2 = find(pages, "under 2: " + note);
        const auto row3 = find(pages, "row 3");
        const auto lower3 = find(pages, "under 3: short");
        ASSERT_TRUE(row2 && upper2 && lower2 && row3 && lower3);
        EXPECT_NEAR(upper2->rect.height(), grow ? upperNeeds : 5, 1e-9);
        EXPECT_NEAR(lower2->rect.top(), row2->rect.top() + 5 + upperGrowth, 1e-9);
        EXPECT_NEAR(lower2->rect.height(), grow ? lowerNeeds : 3, 1e-9);
        EXPECT_NEAR(row3->rect.top(), row2->rect.top() + 8 + upperGrowth + lowerGrowth, 1e-9);
        EXPECT_NEAR(lower3->rect.top(), row3->rect.top() + 5, 1e-9) << "a short note grows nothing";
        EXPECT_TRUE(find(pages, "Page 1 of 1"));
    }
}

// [TotalPages#] comes from a first pass that measures only the growing
// texts; with rows of every height the count it finds must be the count of
// pages the second pass makes, and totals carried over page breaks count each
// row once.
TEST_F(ReportEngineTest, PageCountAndTotalsHoldAcrossPageBreaks)
{
    const db::ResultSet rows =
        select(QStringLiteral("select seq as n, repeat('word ', seq % 37) as words from seq_1_to_400"));
    ReportObject words = textObject("[frxDBDataset.\"words\"]", 20, 0, 60, 5);
    words.wordWrap = true;
    words.growToFit = true;
    LayoutDocument doc;
    doc.page = {"A5", 148, 210, Orientation::Landscape, 10, 10, 10, 10};
    doc.masterData = Band{5, {textObject("[frxDBDataset.\"n\"]", 0, 0, 20, 5), words}};
    doc.pageFooter =
        Band{6, {textObject("Page [Page#] of [TotalPages#] sum [SUM(frxDBDataset.\"n\")]", 0, 1, 120, 5)}};
    doc.reportSummary = Band{6, {textObject("[COUNT()] rows, sum [SUM(frxDBDataset.\"n\")]", 0, 0, 120, 5)}};
    const std::vector<LaidOutPage> pages = layOut(doc, rows);
    ASSERT_GT(pages.size(), 5u);
    qsizetype sumSoFar = 0;
    int n = 0;
    for (const LaidOutPage& page : pages) {
        for (const PageItem& item : page.items) {
            bool isNumber = false;
            const int value = item.text.toInt(&isNumber);
            if (isNumber) {
                EXPECT_EQ(value, ++n) << "rows in order, each once";
                sumSoFar += value;
            }
        }
        EXPECT_TRUE(find(
            {page}, QStringLiteral("Page %1 of %2 sum %3").arg(page.number).arg(pages.size()).arg(sumSoFar)))
            << "page " << page.number;
    }
    EXPECT_EQ(n, 400);
    EXPECT_TRUE(find(pages, "400 rows, sum 80200"));
}

// Two group levels: headers open outer first, footers close inner first, an
// inner group restarts when the outer one changes even on an equal value, and
// each footer counts its own group's rows.
TEST_F(ReportEngineTest, NestedGroupsOpenAndCloseInOrder)
{
    const db::ResultSet rows = select(QStringLiteral(
        "select 'a' as outer_key, 'x' as inner_key, 1 as n union all select 'a', 'y', 2 union all "
        "select 'b', 'y', 3 union all select 'b', 'y', 4"));
    LayoutDocument doc;
    doc.groups.push_back({"outer_key", Band{5, {textObject("H1 [frxDBDataset.\"outer_key\"]", 0, 0, 50, 5)}},
                          Band{5, {textObject("F1 [frxDBDataset.\"outer_key\"] [COUNT()]", 0, 0, 50, 5)}}});
    doc.groups.push_back({"inner_key", Band{5, {textObject("H2 [frxDBDataset.\"inner_key\"]", 0, 0, 50, 5)}},
                          Band{5, {textObject("F2 [frxDBDataset.\"inner_key\"] [COUNT()]", 0, 0, 50, 5)}}});
    doc.masterData = Band{5, {textObject("row [frxDBDataset.\"n\"]", 0, 0, 50, 5)}};
    QStringList order;
    for (const LaidOutPage& page : layOut(doc, rows))
        for (const PageItem& item : page.items)
            order << item.text;
    EXPECT_EQ(order, (QStringList{"H1 a", "H2 x", "row 1", "F2 x 1", "H2 y", "row 2", "F2 y 1", "F1 a 2",
                                  "H1 b", "H2 y", "row 3", "row 4", "F2 y 2", "F1 b 2"}));
}

// A group header that fits at the foot of a page while its first row doesn't
// goes to the next page with that row, rather than stand alone.
TEST_F(ReportEngineTest, GroupHeaderKeepsItsFirstRow)
{
    const db::ResultSet rows = select(QStringLiteral("select seq div 3 as g, seq as n from seq_0_to_5"));
    for (const double footer : {19.0, 10.0}) {
        SCOPED_TRACE(footer);
        LayoutDocument doc;
        doc.page = {"Custom", 100, 100, Orientation::Portrait, 10, 10, 10, 10};
        doc.groups.push_back({"g", Band{10, {textObject("head [frxDBDataset.\"g\"]", 0, 0, 50, 5)}},
                              Band{footer, {textObject("foot [frxDBDataset.\"g\"]", 0, 0, 50, 5)}}});
        doc.masterData = Band{12, {textObject("row [frxDBDataset.\"n\"]", 0, 0, 50, 5)}};
        const std::vector<LaidOutPage> pages = layOut(doc, rows);
        // Group 0 takes 10 + 3 * 12 + footer mm from 10 mm down; group 1's
        // header follows at 56 + footer mm, and its first row needs 12 more.
        const auto head = find(pages, "head 1");
        const auto row = find(pages, "row 3");
        ASSERT_TRUE(head && row);
        EXPECT_EQ(head->page, row->page);
        EXPECT_DOUBLE_EQ(row->rect.top(), head->rect.top() + 10);
        if (56 + footer + 10 + 12 > 90)
            EXPECT_EQ(head->page, 2);
        else
            EXPECT_DOUBLE_EQ(head->rect.top(), 56 + footer);
    }
}

// Pictures from a BLOB column and from a file (named with its folder, or
// without, then found beside the layout) are painted into their boxes; a
// cell that isn't a picture leaves its box empty.
TEST_F(ReportEngineTest, PicturesFromFieldsAndFilesArePainted)
{
    QTemporaryDir dir;
    QImage red(20, 10, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(dir.filePath("logo.png")));
    const db::ResultSet rows = select(QStringLiteral(
        "select id, picture from shop.product_media where id = 1 union all select 2, 'not a picture'"));
    ReportObject fromField;
    fromField.kind = ObjectKind::Picture;
    fromField.pictureField = "picture";
    fromField.width = 25;
    fromField.height = 20;
    ReportObject fromFile = fromField;
    fromFile.pictureField.clear();
    fromFile.pictureFile = dir.filePath("logo.png");
    fromFile.left = 30;
    ReportObject besideLayout = fromFile;
    besideLayout.pictureFile = "logo.png";
    besideLayout.left = 60;
    LayoutDocument doc;
    doc.page = {"Custom", 100, 100, Orientation::Portrait, 10, 10, 10, 10};
    doc.masterData = Band{25, {fromField, fromFile, besideLayout}};
    const std::vector<LaidOutPage> pages = layOut(doc, rows);
    ASSERT_EQ(pages.size(), 1u);

    constexpr double pixelsPerMm = 4;
    QImage sheet(400, 400, QImage::Format_RGB32);
    sheet.fill(Qt::white);
    {
        QPainter painter(&sheet);
        PagePainter(dir.path()).paint(painter, pages[0], pixelsPerMm);
    }
    // Whether anything but white lies in a box (millimetres on the sheet).
    auto inked = [&](double left, double top) {
        for (int y = int(top * pixelsPerMm) + 2; y < int((top + 20) * pixelsPerMm) - 2; ++y)
            for (int x = int(left * pixelsPerMm) + 2; x < int((left + 25) * pixelsPerMm) - 2; ++x)
                if (sheet.pixel(x, y) != qRgb(255, 255, 255))
                    return true;
        return false;
    };
    EXPECT_TRUE(inked(10, 10)) << "the BLOB's picture";
    EXPECT_TRUE(inked(40, 10)) << "the file's picture";
    EXPECT_EQ(sheet.pixel(int(52.5 * pixelsPerMm), int(20 * pixelsPerMm)), qRgb(255, 0, 0))
        << "scaled, centred";
    EXPECT_TRUE(inked(70, 10)) << "the picture beside the layout";
    EXPECT_FALSE(inked(10, 35)) << "text in a BLOB column draws nothing";
    EXPECT_TRUE(inked(40, 35));
}

// The preview shows its first page before the pages are counted: that page
// says so with an ellipsis, the count goes on a slice at a time, and once it
// is done the pages start again from the first, now with the count.
TEST_F(ReportEngineTest, CountTakenLaterRemakesThePages)
{
    const db::ResultSet rows = select(QStringLiteral("select seq as n from seq_1_to_300"));
    LayoutDocument doc;
    doc.masterData = Band{5, {textObject("[frxDBDataset.\"n\"]", 0, 0, 20, 5)}};
    doc.pageFooter = Band{6, {textObject("Page [Page#] of [TotalPages#]", 0, 1, 120, 5)}};
    const int expected = int(layOut(doc, rows).size());
    ASSERT_GT(expected, 3);

    ReportEngine engine(doc, rows, QDateTime::currentDateTime(), ReportEngine::Counting::Later);
    EXPECT_TRUE(engine.counting());
    LaidOutPage page;
    ASSERT_TRUE(engine.nextPage(page));
    EXPECT_TRUE(find({page}, QStringLiteral("Page 1 of %1").arg(QChar(0x2026))));
    int calls = 1;
    while (!engine.continueCounting(1))
        ++calls;
    EXPECT_EQ(calls, expected + 1) << "one page counted per call, and the call that finds the end";
    EXPECT_FALSE(engine.counting());
    EXPECT_EQ(engine.totalPages(), expected);
    std::vector<LaidOutPage> pages;
    while (engine.nextPage(page))
        pages.push_back(std::move(page));
    ASSERT_EQ(int(pages.size()), expected);
    for (const LaidOutPage& made : pages)
        EXPECT_TRUE(find({made}, QStringLiteral("Page %1 of %2").arg(made.number).arg(expected)));
    EXPECT_TRUE(engine.finished());
}

// What a text object shows for one row: fields, display formats, the run's
// date and time, and brackets it doesn't know (shown as written).
TEST_F(ReportEngineTest, TextsShowFieldsByTheirFormats)
{
    const db::ResultSet rows =
        select(QStringLiteral("select 1234567.891 as amount, -0.5 as negative, '2024-02-29 13:05:09' as at, "
                              "date('2024-03-01') as day, "
                              "null as nothing, 'plain' as `odd]name`, 'n/a' as word"));
    const QDateTime runAt(QDate(2025, 6, 7), QTime(8, 9, 10));
    const struct
    {
        const char* text;
        const char* format;
        QString shown;
    } cases[] = {
        {"[frxDBDataset.\"amount\"]", "", "1234567.891"},
        {"[frxDBDataset.\"amount\"]", "#,##0.00", "1,234,567.89"},
        {"[frxDBDataset.\"amount\"]", "0", "1234568"},
        {"[frxDBDataset.\"negative\"]", "0.00", "-0.50"},
        {"[frxDBDataset.\"word\"]", "0.00", "n/a"}, // not a number: as it is
        {"[frxDBDataset.\"at\"]", "date:dd.MM.yyyy HH:mm", "29.02.2024 13:05"},
        {"[frxDBDataset.\"day\"]", "date:d MMM yyyy", "1 Mar 2024"},
        {"[frxDBDataset.\"word\"]", "date:yyyy", "n/a"},
        {"<[frxDBDataset.\"nothing\"]>", "", "<>"},
        {"[frxDBDataset.\"odd]name\"]", "", "plain"},
        {"[frxDBDataset.\"AMOUNT\"]", "", "1234567.891"}, // names as the server compares them
        {"[frxDBDataset.\"missing\"] stays", "", "[frxDBDataset.\"missing\"] stays"},
        {"[otherDataset.\"amount\"]", "", "[otherDataset.\"amount\"]"},
        {"[Page#]/[TotalPages#] [Unknown] [x", "", "1/1 [Unknown] [x"},
        {"[SUM(frxDBDataset.\"amount\")] [sum(frxDBDataset.\"amount\")] [COUNT(frxDBDataset.\"nothing\")]",
         "", "1234567.891 1234567.891 0"},
        {"[AVG(frxDBDataset.\"missing\")]", "", "[AVG(frxDBDataset.\"missing\")]"},
        {"[Date] [Time]", "",
         QLocale().toString(runAt.date(), QLocale::ShortFormat) + " " +
             QLocale().toString(runAt.time(), QLocale::LongFormat)},
    };
    LayoutDocument doc;
    doc.masterData = Band{5, {}};
    for (const auto& c : cases) {
        ReportObject object = textObject(QString::fromUtf8(c.text), 0, 0, 100, 5);
        object.format = QString::fromUtf8(c.format);
        doc.masterData->objects.push_back(object);
    }
    ReportEngine engine(doc, rows, runAt);
    LaidOutPage page;
    ASSERT_TRUE(engine.nextPage(page));
    ASSERT_EQ(page.items.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(page.items[i].text, cases[i].shown) << cases[i].text << " by \"" << cases[i].format << '"';
}

} // namespace
