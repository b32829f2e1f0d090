// Printing a grid or a block of text, to PDF files read back with poppler-utils.
#include "grid_fixtures.h"
#include "pdf_reader.h"

#include "grid/grid_print.h"
#include "grid/grid_view.h"
#include "grid/result_model.h"
#include "store/options.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace gridtest;
using namespace printtest;

namespace {

// Enough rows that the grid runs over several pages; the first test asks for at least three.
constexpr int kRows = 150;

// Zero-padded to three digits so that no name is a prefix of another. For example, 7 gives
// "row-007". Searching for "row-001" therefore never matches "row-010", which "row-1" would.
QString rowName(int i)
{
    return QStringLiteral("row-%1").arg(i, 3, 10, QLatin1Char('0'));
}

// Rows are appended one by one instead of through makeResult's initializer list. The third cell is
// always the six bytes "secret", so finding that word on paper would mean the hidden column was
// printed.
db::ResultSet numberedRows()
{
    db::ResultSet rows = makeResult({{"id", LongLong}, {"name"}, {"hidden"}}, {});
    for (int i = 1; i <= kRows; ++i) {
        const QByteArray id = QByteArray::number(i);
        const QByteArray name = rowName(i).toUtf8();
        // The arrays point into id and name, which stay alive until appendRow has returned.
        const char* values[] = {id.constData(), name.constData(), "secret"};
        const unsigned long lengths[] = {static_cast<unsigned long>(id.size()),
                                         static_cast<unsigned long>(name.size()), 6};
        rows.appendRow(values, lengths);
    }
    return rows;
}

class PrintTest : public ::testing::Test
{
protected:
    // The order matters. The model gets its rows before the view gets the model, and column 2 is
    // hidden before gridJob hands the view to printGridOf.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        model.setResult(numberedRows());
        view.setModel(&model);
        view.setColumnVisible(2, false);
        view.resize(600, 400);
    }

    // Fixed user, host and time keep the footer the same on every run. The grid is taken from the
    // view as SetUp left it, with column 2 hidden.
    grid::PrintJob gridJob() const
    {
        grid::PrintJob job;
        job.documentName = QStringLiteral("Table");
        job.header = QStringLiteral("Table - shop.movie");
        // The footer is expected to begin "alice @ db.example.com,  " with the time following.
        job.footer = grid::printFooter(QStringLiteral("alice"), QStringLiteral("db.example.com"),
                                       QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)));
        job.grid = grid::printGridOf(view);
        return job;
    }

    QString pdf(const QString& name) const { return dir.filePath(name + QStringLiteral(".pdf")); }

    QTemporaryDir dir;
    grid::ResultModel model;
    grid::GridView view;
};

TEST_F(PrintTest, EveryPageHasTheBandsAndCaptionsAndEveryRowPrintsOnceInOrder)
{
    const grid::PrintJob job = gridJob();
    EXPECT_TRUE(job.footer.startsWith(QStringLiteral("alice @ db.example.com,  ")))
        << job.footer.toStdString();
    const QString path = pdf(QStringLiteral("grid"));
    ASSERT_TRUE(printToPdf(job, path));

    const int pages = pdfPages(path);
    ASSERT_GE(pages, 3);
    for (int page = 1; page <= pages; ++page) {
        SCOPED_TRACE(page);
        const QString text = pdfText(path, page).simplified();
        EXPECT_TRUE(text.contains(QStringLiteral("Table - shop.movie")));
        EXPECT_TRUE(text.contains(QStringLiteral("alice @ db.example.com,")));
        EXPECT_TRUE(text.contains(QStringLiteral("id name")));
        EXPECT_FALSE(text.contains(QStringLiteral("secret"))); // a hidden column stays off the paper
    }
    const QString all = pdfText(path);
    // Each search starts one past the previous match. A row printed out of order is then not found
    // and fails the test.
    qsizetype at = 0;
    for (int i = 1; i <= kRows; ++i) {
        const qsizetype found = all.indexOf(rowName(i), at);
        ASSERT_GE(found, 0) << rowName(i).toStdString() << " missing or out of order";
        at = found + 1;
    }
    // An exact count catches a row that printed twice, for instance one repeated across a page
    // break.
    EXPECT_EQ(all.count(QStringLiteral("row-")), kRows);
}

TEST_F(PrintTest, PagesAreA4WithTheBandsInTheMargins)
{
    struct Case
    {
        const char* name;
        grid::PrintJob::Body body;
        const char* firstBodyWord;
        double topMarginMm;
    };
    // The grid body starts lower (25 mm) than plain text (12.7 mm). Both share the same header and
    // footer bands.
    const Case cases[] = {
        {"grid", grid::PrintJob::Body::Grid, "id", 25.0},
        {"text", grid::PrintJob::Body::Text, "select", 12.7},
    };
    // Word coordinates grow downward from the top edge, so the footer's values lie near this page
    // height.
    const double pageHeight = points(297);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        grid::PrintJob job = gridJob();
        job.body = c.body;
        job.text = QStringList{QStringLiteral("select * from film;")};
        const QString path = pdf(QLatin1String(c.name));
        ASSERT_TRUE(printToPdf(job, path));
        EXPECT_TRUE(pdfInfo(path, QStringLiteral("Page size")).contains(QStringLiteral("(A4)")));

        const std::vector<Word> words = pdfWords(path);
        const Word* header = findWord(words, QStringLiteral("shop.movie"));
        const Word* footer = findWord(words, QStringLiteral("alice"));
        const Word* body = findWord(words, QLatin1String(c.firstBodyWord));
        ASSERT_TRUE(header && footer && body);
        // The header's text sits at the bottom of its band: 6.35 mm below
        // the paper's edge down to the top margin.
        EXPECT_GT(header->yMin, points(6.35));
        // The header's baseline may end up to 1 point below the top margin and must end no more
        // than 4 points above it.
        EXPECT_LE(header->yMax, points(c.topMarginMm) + 1);
        EXPECT_GT(header->yMax, points(c.topMarginMm) - 4);
        EXPECT_GE(body->yMin, points(c.topMarginMm) - 1);
        // The first body word must start within 12 points below the top margin.
        EXPECT_LT(body->yMin, points(c.topMarginMm) + 12);
        // The footer band: from the bottom margin to 6.35 mm above the edge.
        EXPECT_GE(footer->yMin, pageHeight - points(12.7));
        EXPECT_LE(footer->yMax, pageHeight - points(6.35));
        // The left margin is 12.7 mm, with 1 point of slack for glyph side bearings.
        for (const Word* w : {header, footer, body})
            EXPECT_GE(w->xMin, points(12.7) - 1) << w->text.toStdString();
    }
}

TEST_F(PrintTest, AReportTitlePrintsAboveTheGrid)
{
    grid::PrintJob job = gridJob();
    job.title = QStringLiteral("select id, name\nfrom film");
    const QString path = pdf(QStringLiteral("titled"));
    ASSERT_TRUE(printToPdf(job, path));
    const std::vector<Word> words = pdfWords(path);
    const Word* from = findWord(words, QStringLiteral("from"));
    const Word* caption = findWord(words, QStringLiteral("id"));
    ASSERT_TRUE(from && caption);
    // With y growing downward, a smaller yMax for the title's last line means it sits wholly above
    // the caption row.
    EXPECT_LT(from->yMax, caption->yMin);
    EXPECT_TRUE(pdfText(path, 1).contains(QStringLiteral("select id, name")));
    EXPECT_FALSE(pdfText(path, 2).contains(QStringLiteral("select id, name"))); // first page only
}

TEST_F(PrintTest, TextWrapsAtThePageWidthAndFlowsOntoNewPages)
{
    grid::PrintJob job = gridJob();
    job.body = grid::PrintJob::Body::Text;
    QStringList words;
    for (int i = 0; i < 60; ++i)
        words << QStringLiteral("word%1").arg(i);
    // The 150 short lines come first and push the long line past the first page.
    for (int i = 1; i <= kRows; ++i)
        job.text << QStringLiteral("-- line %1").arg(i);
    // One line of 60 words, far wider than the page, is used to test wrapping.
    job.text << words.join(QLatin1Char(' '));
    const QString path = pdf(QStringLiteral("text"));
    ASSERT_TRUE(printToPdf(job, path));

    ASSERT_GE(pdfPages(path), 2);
    EXPECT_TRUE(pdfText(path, 2).contains(QStringLiteral("Table - shop.movie")));
    const QString all = pdfText(path);
    qsizetype at = 0;
    for (int i = 1; i <= kRows; ++i) {
        const qsizetype found = all.indexOf(QStringLiteral("-- line %1\n").arg(i), at);
        ASSERT_GE(found, 0) << "line " << i << " missing or out of order";
        at = found + 1;
    }
    // The long line is wrapped, not cut at the margin.
    EXPECT_TRUE(all.contains(QStringLiteral("word59")));
    // Every word must end inside the right margin, which is 210 − 12.7 mm across an A4 page, with
    // 1 point of slack.
    const std::vector<Word> firstPage = pdfWords(path);
    for (const Word& w : firstPage)
        EXPECT_LE(w.xMax, points(210 - 12.7) + 1) << w.text.toStdString();
}

TEST_F(PrintTest, APrinterThatCantBeWrittenIsReported)
{
    // The folder does not exist, so the PDF cannot be written and printToPdf has to return false.
    EXPECT_FALSE(printToPdf(gridJob(), dir.filePath(QStringLiteral("no such folder/out.pdf"))));
}

TEST_F(PrintTest, TheLogoComesFromTheProgramFolderAndStaysOnceLoaded)
{
    const QString logo = QDir(store::programFolder()).filePath(QStringLiteral("LogoPrint.bmp"));
    // Any logo left over from an earlier run is removed so that the first print has none. The
    // result is ignored because the file may not be there.
    QFile::remove(logo);
    auto printWithLogo = [this](const QString& name) {
        grid::PrintJob job = gridJob();
        job.logo = grid::printLogo();
        const QString path = pdf(name);
        EXPECT_TRUE(printToPdf(job, path));
        return path;
    };

    EXPECT_EQ(pdfImages(printWithLogo(QStringLiteral("before"))), 0);

    QImage picture(120, 30, QImage::Format_RGB32);
    picture.fill(QColor(0x20, 0x60, 0xA0));
    // The program folder may not exist yet in a test environment, so it is created before saving.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(logo).absolutePath()));
    ASSERT_TRUE(picture.save(logo, "BMP"));
    const QString with = printWithLogo(QStringLiteral("with"));
    // Counting at least as many images as pages shows the logo is drawn on each page.
    EXPECT_GE(pdfImages(with), pdfPages(with)); // on every page

    // Without the file an earlier print's picture is kept.
    ASSERT_TRUE(QFile::remove(logo));
    // printLogo is called again here. With the file gone it still yields the picture loaded by the
    // previous print.
    EXPECT_GE(pdfImages(printWithLogo(QStringLiteral("after"))), 1);
}

} // namespace
