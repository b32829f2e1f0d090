// Export of a grid's rows to Excel, HTML, XML and text files, read back.
#include "export_readers.h"
#include "grid_fixtures.h"

#include "grid/grid_export.h"
#include "grid/grid_view.h"
#include "grid/result_model.h"
#include "support/scripted_prompter.h"

#include <QDir>
#include <QHeaderView>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace gridtest;
using exporttest::Sheet;
using grid::ExportFormat;

namespace {

// Hostile cells: markup characters, quotes, tabs, line breaks, non-ASCII
// text, NULLs, empty strings, blanks at the ends and a binary column.
db::ResultSet hostileRows()
{
    // Four rows whose cells test escaping in every format; the note text "_x0041_" must come back
    // as written from Excel, not as the character its escape form would stand for.
    return makeResult(
        {{"id", Long}, {"name"}, {"amount", NewDecimal}, {"note <&>"}, {"picture", Blob, 63}},
        {
            {v("1"), v("tab\there"), v("12.50"), v("<b>AT&T</b> said \"hi\" & 'bye' _x0041_"), v("\x89PNG")},
            {v("2"), v("line one\nline two\r\nline three"), v("-0.001"), v("Grüße, 日本語, 😀"), Null},
            {v("3"), Null, Null, v(""), v("")},
            {v("4"), v("\"starts with a quote"), v("7"), v("  padded  "), Null},
        });
}

// The model's shown cells of `columns`, in view order, NULL as "".
std::vector<QStringList> shownCells(const grid::ResultModel& model, const std::vector<int>& columns)
{
    // NULL becomes an empty text, as the readers give it, and other cells use the model's display
    // text, so a binary cell is expected as the model shows it.
    std::vector<QStringList> rows;
    for (int row = 0; row < model.rowCount(); ++row) {
        QStringList line;
        for (int column : columns)
            line << (model.isNull(row, column) ? QString() : model.cellText(row, column));
        rows.push_back(line);
    }
    return rows;
}

QString extensionOf(ExportFormat format)
{
    return grid::exportKind(format).extension;
}

Sheet readBack(ExportFormat format, const QString& path)
{
    // Text is handled after the switch, so every format has a case and the function returns a
    // Sheet for any value.
    switch (format) {
    case ExportFormat::Excel:
        return exporttest::readExcel(path);
    case ExportFormat::Html:
        return exporttest::readHtml(path);
    case ExportFormat::Xml:
        return exporttest::readXml(path);
    case ExportFormat::Text:
        break;
    }
    return exporttest::readText(path);
}

class ExportTest : public ::testing::Test
{
protected:
    // A failed temporary folder stops the test before the model is filled.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Sorting on id, descending, puts id 4 first and id 1 last, which the export tests rely on
        // to see the grid's order in the files.
        model.setResult(hostileRows());
        // Exports follow the grid's order, not the stored one.
        model.sort(0, Qt::DescendingOrder);
    }

    QString file(const QString& name) const { return dir.filePath(name); }

    QTemporaryDir dir;
    grid::ResultModel model;
};

TEST_F(ExportTest, EachFormatHoldsTheShownCellsExactly)
{
    // Columns as a grid may show them: reordered, one left out.
    const std::vector<int> columns{3, 0, 1, 4, 2};
    // The captions follow the column order chosen just above, not the model's order.
    const QStringList captions{QStringLiteral("note <&>"), QStringLiteral("id"), QStringLiteral("name"),
                               QStringLiteral("picture"), QStringLiteral("amount")};
    for (ExportFormat format : grid::exportFormats()) {
        SCOPED_TRACE(grid::exportKind(format).caption.toStdString());
        const QString path = file(QStringLiteral("all.") + extensionOf(format));
        ASSERT_EQ(grid::writeExport(format, {model, columns, QStringLiteral("Title <\"&\">")}, path),
                  std::nullopt);
        const Sheet sheet = readBack(format, path);
        EXPECT_EQ(sheet.error, QString());
        EXPECT_EQ(sheet.captions, captions);

        std::vector<QStringList> expected = shownCells(model, columns);
        ASSERT_EQ(expected.size(), 4u);
        // Position 1 of each row is id, since the column list starts 3, 0.
        EXPECT_EQ(expected.front().at(1), QStringLiteral("4")); // sorted descending
        // In Excel the id and amount columns, at positions 1 and 4, come back as numbers in
        // 17-digit form, so the expected texts are turned into doubles the same way; empty cells,
        // from NULLs, stay empty.
        if (format == ExportFormat::Excel) {
            // Numbers come back as values: "12.50" is 12.5.
            for (QStringList& row : expected) {
                for (int i : {1, 4}) {
                    if (!row[i].isEmpty())
                        row[i] = QString::number(row[i].toDouble(), 'g', 17);
                }
            }
        }
        EXPECT_EQ(sheet.rows, expected);
    }
}

// Exports all five columns in model order with an empty title, then reads the raw text.
TEST_F(ExportTest, TextSeparatesValuesByTabsWithNothingAroundARow)
{
    const QString path = file(QStringLiteral("rows.txt"));
    ASSERT_EQ(grid::writeExport(ExportFormat::Text, {model, {0, 1, 2, 3, 4}, {}}, path), std::nullopt);
    const QString text = QString::fromUtf8(exporttest::readAll(path));
    const QStringList lines = text.split(QLatin1Char('\n'));
    ASSERT_GE(lines.size(), 4);
    // The first line is the captions, tab-separated and with nothing before or after.
    EXPECT_EQ(lines[0], QStringLiteral("id\tname\tamount\tnote <&>\tpicture"));
    // Row 4: a value starting with a quote is quoted; blanks stay; NULL is empty.
    EXPECT_EQ(lines[1], QStringLiteral("4\t\"\"\"starts with a quote\"\t7\t  padded  \t"));
    // Row 3: NULL and an empty string are both empty.
    EXPECT_EQ(lines[2], QStringLiteral("3\t\t\t\t(BLOB 0 bytes)"));
    // The last row, id 1, ends the file with its four-byte picture and a final line end.
    EXPECT_TRUE(text.endsWith(QStringLiteral("(BLOB 4 bytes)\n")));
}

// HTML and XML can say which empty cells are NULL; the hostile rows hold
// NULLs and empty strings side by side (row "3": name NULL, note '').
TEST_F(ExportTest, NullStaysApartFromAnEmptyStringWhereTheFormatCanSaySo)
{
    const std::vector<int> columns{0, 1, 2, 3};
    // Built from the model: row counts from 1 because row 0 of the read file is the captions, and
    // the column is the position in the export's column list.
    QStringList expected; // "row:column", row 1 the first data row
    for (int row = 0; row < model.rowCount(); ++row) {
        for (size_t i = 0; i < columns.size(); ++i) {
            if (model.isNull(row, columns[i]))
                expected << QStringLiteral("%1:%2").arg(row + 1).arg(i);
        }
    }
    // After the descending sort, id 3 is model row 1, which becomes file row 2, with its name and
    // amount NULL.
    ASSERT_EQ(expected, (QStringList{"2:1", "2:2"}));
    for (ExportFormat format : {ExportFormat::Html, ExportFormat::Xml}) {
        SCOPED_TRACE(grid::exportKind(format).caption.toStdString());
        const QString path = file(QStringLiteral("nulls.") + extensionOf(format));
        ASSERT_EQ(grid::writeExport(format, {model, columns, {}}, path), std::nullopt);
        const Sheet sheet = readBack(format, path);
        EXPECT_EQ(sheet.error, QString());
        EXPECT_EQ(sheet.nullCells, expected);
        // Row id 3 reads with its NULL name, NULL amount and empty note all as empty text; only
        // nullCells tells them apart.
        EXPECT_EQ(sheet.rows.at(1), (QStringList{"3", "", "", ""})); // the empty note is no NULL
    }
}

TEST(ExportControlCharacters, KeepEveryFileReadable)
{
    // XML can't hold most control characters at all; the markup files show
    // them as U+FFFD, the others keep them.
    grid::ResultModel model;
    // The literal is split in pieces so the hex escapes stop after two digits; written together,
    // "\x01b" would read as a single character.
    model.setResult(makeResult({{"bell"}}, {{v("a\x01"
                                               "b\x1f"
                                               "c")}}));
    QTemporaryDir dir;
    for (ExportFormat format : grid::exportFormats()) {
        SCOPED_TRACE(grid::exportKind(format).caption.toStdString());
        const QString path = dir.filePath(QStringLiteral("bell.") + extensionOf(format));
        ASSERT_EQ(grid::writeExport(format, {model, {0}, {}}, path), std::nullopt);
        const Sheet sheet = readBack(format, path);
        EXPECT_EQ(sheet.error, QString());
        const bool markup = format == ExportFormat::Html || format == ExportFormat::Xml;
        const QString expected = markup ? QStringLiteral("a\uFFFDb\uFFFDc")
                                        : QStringLiteral("a\x01"
                                                         "b\x1f"
                                                         "c");
        EXPECT_EQ(sheet.rows, std::vector<QStringList>{{expected}});
    }
}

// The Excel writer is expected to store a cell as a number only when a double keeps its text:
// 9007199254740993 is 2^53 + 1, which a double can't hold, "007" would lose its zeros, and a text
// column of digits stays text.
TEST(ExcelExport, NumericCellsAreNumbersUnlessThatLosesDigits)
{
    struct Case
    {
        const char* name;
        int type;
        const char* text;
        bool number;
    };
    const Case cases[] = {
        {"int", Long, "42", true},
        {"negative decimal", NewDecimal, "-0.001", true},
        {"fifteen digits", LongLong, "123456789012345", true},
        {"sixteen digits", LongLong, "9007199254740993", false},
        {"long decimal", NewDecimal, "12345678901234567890.5", false},
        {"zero filled", Long, "007", false},
        {"double", Double, "0.30000000000000004", true},
        {"text of digits", VarString, "42", false},
    };
    db::ResultSet rows;
    std::vector<db::Field> fields;
    std::vector<const char*> values;
    // Parallel to values: each cell's byte length, so appendRow gets one row of eight cells.
    std::vector<unsigned long> lengths;
    for (const Case& c : cases) {
        db::Field f;
        f.name = QString::fromLatin1(c.name);
        f.type = c.type;
        f.charset = 45;
        fields.push_back(f);
        values.push_back(c.text);
        lengths.push_back(static_cast<unsigned long>(qstrlen(c.text)));
    }
    rows.setFields(std::move(fields));
    rows.appendRow(values.data(), lengths.data());
    grid::ResultModel model;
    model.setResult(std::move(rows));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("numbers.xlsx"));
    std::vector<int> columns;
    for (int i = 0; i < int(std::size(cases)); ++i)
        columns.push_back(i);
    ASSERT_EQ(grid::writeExport(ExportFormat::Excel, {model, columns, {}}, path), std::nullopt);
    const Sheet sheet = exporttest::readExcel(path);
    ASSERT_EQ(sheet.rows.size(), 1u);
    for (int i = 0; i < int(std::size(cases)); ++i) {
        SCOPED_TRACE(cases[i].name);
        // Keys start "1:" because row 0 of the sheet is the captions.
        EXPECT_EQ(sheet.numberCells.contains(QStringLiteral("1:%1").arg(i)), cases[i].number);
        // Cells not stored as numbers must come back with every character; number cells are
        // compared as doubles.
        if (!cases[i].number)
            EXPECT_EQ(sheet.rows[0].value(i), QString::fromLatin1(cases[i].text)); // every digit kept
        else
            EXPECT_DOUBLE_EQ(sheet.rows[0].value(i).toDouble(), QByteArray(cases[i].text).toDouble());
    }
}

// ---- the export command -------------------------------------------------------------

// Notes what each save dialog offered besides its title.
class SaveDialogPrompter : public test::ScriptedPrompter
{
public:
    struct Offer
    {
        QString suggested;
        QString filter;
    };
    std::vector<Offer> offers;

    // Records what the dialog was offered, then answers as the scripted prompter would.
    std::optional<QString> saveFile(const QString& caption, const QString& suggestedPath,
                                    const QString& filter) override
    {
        offers.push_back({suggestedPath, filter});
        return ScriptedPrompter::saveFile(caption, suggestedPath, filter);
    }
};

class ExportCommandTest : public ExportTest
{
protected:
    void SetUp() override
    {
        ExportTest::SetUp();
        // The view sits on the sorted model; hiding and moving columns below change only the view.
        view.setModel(&model);
    }

    QStringList files() const { return QDir(dir.path()).entryList(QDir::Files | QDir::NoDotAndDotDot); }

    grid::GridView view;
};

TEST_F(ExportCommandTest, OffersTheNameAndWritesTheShownColumnsWithTheExtension)
{
    struct Case
    {
        ExportFormat format;
        grid::ExportSource source;
        const char* title;
        const char* filter;
    };
    const Case cases[] = {
        {ExportFormat::Excel, grid::ExportSource::Dataset, "Export dataset to MS Excel",
         "MSExcel (xlsx) (*.xlsx)"},
        {ExportFormat::Html, grid::ExportSource::Table, "Export table to HTML", "HTML (html) (*.html)"},
        {ExportFormat::Xml, grid::ExportSource::Dataset, "Export dataset to XML", "XML (xml) (*.xml)"},
        {ExportFormat::Text, grid::ExportSource::Table, "Export table to Text file", "Text (txt) (*.txt)"},
    };
    // The user hid "amount" and dragged "name" to the front.
    view.setColumnVisible(2, false);
    // Moves logical column 1, name, to the front; with amount hidden the export is expected to
    // hold name, id, note and picture in that order.
    view.horizontalHeader()->moveSection(1, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        SaveDialogPrompter prompter;
        // The answer has no extension; the export must add the one of its format, as the expected
        // path shows.
        prompter.answerFile(file(QStringLiteral("film")));
        const std::optional<QString> written =
            grid::exportGrid(view, c.format, c.source, QStringLiteral("film"), QStringLiteral("Table"));
        const QString expected = file(QStringLiteral("film.") + extensionOf(c.format));
        EXPECT_EQ(written, expected);
        // Exactly one prompt, the save dialog, whose title names the source and the format.
        EXPECT_EQ(prompter.prompts(),
                  (std::vector<test::Prompt>{{test::Kind::SaveFile, QLatin1String(c.title)}}));
        ASSERT_EQ(prompter.offers.size(), 1u);
        EXPECT_EQ(prompter.offers[0].suggested, QStringLiteral("film"));
        EXPECT_EQ(prompter.offers[0].filter, QLatin1String(c.filter));
        EXPECT_EQ(readBack(c.format, expected).captions,
                  (QStringList{QStringLiteral("name"), QStringLiteral("id"), QStringLiteral("note <&>"),
                               QStringLiteral("picture")}));
    }
}

TEST_F(ExportCommandTest, CancelWritesNothing)
{
    for (ExportFormat format : grid::exportFormats()) {
        test::ScriptedPrompter prompter;
        prompter.answerCancelInput();
        // A cancelled dialog returns no path and shows no message; afterwards no file is found in
        // the folder.
        EXPECT_EQ(grid::exportGrid(view, format, grid::ExportSource::Table, {}, {}), std::nullopt);
        EXPECT_TRUE(prompter.messages().isEmpty());
    }
    EXPECT_EQ(files(), QStringList());
}

TEST_F(ExportCommandTest, AFileThatCantBeWrittenIsNamedInAnError)
{
    for (ExportFormat format : grid::exportFormats()) {
        SCOPED_TRACE(grid::exportKind(format).caption.toStdString());
        // The folder doesn't exist, so writing must fail, with one error message naming the path
        // and nothing created in the temporary folder.
        const QString path = file(QStringLiteral("no such folder/out.") + extensionOf(format));
        test::ScriptedPrompter prompter;
        prompter.answerFile(path);
        EXPECT_EQ(grid::exportGrid(view, format, grid::ExportSource::Dataset, {}, {}), std::nullopt);
        ASSERT_EQ(prompter.messages().size(), 1);
        EXPECT_TRUE(prompter.messages()[0].startsWith(QStringLiteral("Can't write the file ") + path))
            << prompter.messages()[0].toStdString();
        EXPECT_EQ(prompter.prompts().back().kind, test::Kind::Error);
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

} // namespace
