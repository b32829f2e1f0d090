// The SQL editor's text commands as plain functions: Quote, UnQuote, Fix and
// Find, with the saved-SQL file names and file format beside them.
#include "sql/saved_sql.h"
#include "sql/sql_text.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <ostream>

// Gives gtest a way to print a QString as quoted text in failure messages; gtest's universal
// printer also uses it for each element of a QStringList and for the value inside an optional, so
// every expectation below shows readable lines.
static void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

using Lines = QStringList;

// One table row: the label streamed after a failed check to name the case, then the input lines
// and the lines the function must return.
struct LinesCase
{
    const char* what;
    Lines in;
    Lines out;
};

TEST(SqlText, QuoteMakesOneConcatenatedStringConstant)
{
    // Each text line is trimmed, wrapped in quotes with one blank before the closing quote, and
    // ends in + except the last line of the list, which ends in ; when it has text. Blank or
    // whitespace-only lines come back unchanged. Traced: {"select 1","from t",""} gives "'select 1
    // '+", "'from t '+" and "" because the list's last line is empty, so no line gets the ;.
    const LinesCase cases[] = {
        {"two lines", {"select *", "from t"}, {"'select * '+", "'from t ';"}},
        {"blank lines stay", {"select 1", "", "   ", "from t"}, {"'select 1 '+", "", "   ", "'from t ';"}},
        {"an empty last line keeps '+ on the last text",
         {"select 1", "from t", ""},
         {"'select 1 '+", "'from t '+", ""}},
        {"blanks and tabs trimmed", {"  \tselect a  "}, {"'select a ';"}},
        {"inner quotes untouched", {"where a = 'x'"}, {"'where a = 'x' ';"}},
    };
    for (const LinesCase& c : cases)
        EXPECT_EQ(sql::QuoteLines(c.in), c.out) << c.what;
}

TEST(SqlText, UnQuoteTakesTheQuotesOffAgain)
{
    // Each line is trimmed and, when it starts with a quote and ends in '+ or ';, loses that quote
    // and that ending; any other line is returned as it was. So "   'a '+\t" becomes "a ", while
    // "a '+" (no opening quote) and "'x'" (no + or ;) stay.
    const LinesCase cases[] = {
        {"after Quote: one trailing blank each", {"'select * '+", "'from t ';"}, {"select * ", "from t "}},
        {"blanks around are trimmed", {"   'a '+\t"}, {"a "}},
        {"lines that are not quoted stay", {"select 1", "'x'", "a '+", ""}, {"select 1", "'x'", "a '+", ""}},
        {"only the quote pair", {"'+", "';"}, {"", ""}},
    };
    for (const LinesCase& c : cases)
        EXPECT_EQ(sql::UnQuoteLines(c.in), c.out) << c.what;

    // Quote then UnQuote is not an exact round trip: the blank Quote put before each closing quote
    // stays, and the leading blanks Quote trimmed are gone, so "  from t where b = 1" returns as
    // "from t where b = 1 ".
    const Lines text = {"select a,", "", "  from t where b = 1"};
    EXPECT_EQ(sql::UnQuoteLines(sql::QuoteLines(text)), Lines({"select a, ", "", "from t where b = 1 "}));
}

TEST(SqlText, QuoteAsksFirstOnlyWhenALineLooksQuoted)
{
    // True as soon as one line, trimmed, starts with a quote and ends in '+ or '; so a lone quote,
    // "'a'" with no ending, or "x '+" with no opening quote each give false.
    const struct
    {
        Lines lines;
        bool quoted;
    } cases[] = {
        {{"select 1"}, false}, {{"select 1", "'from t '+"}, true},
        {{"  'a ';  "}, true}, {{"'a';"}, true},
        {{"'a'+b'+"}, false}, // the first "'+" is not at the end
        {{"'a'"}, false},      {{"'"}, false},
        {{"x '+"}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sql::LinesLookQuoted(c.lines), c.quoted) << c.lines.join('|').toStdString();
}

TEST(SqlText, FixTurnsAPastedStringConstantBackIntoSql)
{
    // The lines are taken as one text, trimmed as a whole, lose one quote at each end, turn the
    // #$D#$A marker and a quote beside it into a line break, and get a line break before each
    // lower-case word of the list wherever it occurs. Traced: "'select a'#$D#$A'from t'" loses its
    // outer quotes, the marker splits it into "select a" and "from t", and the breaks before
    // "select" and "from" add the two empty lines.
    const LinesCase cases[] = {
        {"the example", {"'select a'#$D#$A'from t'"}, {"", "select a", "", "from t"}},
        {"halves of the break", {"x#$D#$A'y'#$D#$Az"}, {"x", "y", "z"}},
        {"upper case is left alone", {"SELECT a FROM t"}, {"SELECT a FROM t"}},
        {"inside longer words too", {"selected"}, {"", "selected"}},
        {"each word of the list, in order",
         {"union select a from t where x left join u group by 1 having 1 order by 1"},
         {"", "union ", "select a ", "from t ", "where x ", "left join u ", "group by 1 ", "having 1 ",
          "order by 1"}},
        {"lines joined, blanks trimmed, one quote off each end", {"  'a", "b''  "}, {"a", "b'"}},
        {"only a leading quote", {"'a"}, {"a"}},
    };
    for (const LinesCase& c : cases)
        EXPECT_EQ(sql::FixLines(c.in), std::optional<Lines>(c.out)) << c.what;

    // Input with no text at all, whitespace-only or empty, gives no result rather than an empty
    // list.
    EXPECT_EQ(sql::FixLines({"   ", "\t", ""}), std::nullopt);
    EXPECT_EQ(sql::FixLines({}), std::nullopt);
}

TEST(SqlText, FindLooksFromTheGivenPlaceOnwards)
{
    // Lines 0..6 joined with CR LF.
    const QString text = QStringList({"select a", "from t", "", "where", "x = 1", "and b = 'needle'", "x"})
                             .join(QStringLiteral("\r\n"));
    const qsizetype needle = text.indexOf("needle");
    const struct
    {
        const char* what;
        QString pattern;
        int from;
        std::optional<sql::FindMatch> match; // position, length, line, column, first visible
    } cases[] = {
        {"first line", "select", 0, sql::FindMatch{0, 6, 0, 0, 0}},
        {"second line, column counted after CR LF", "t", 10, sql::FindMatch{15, 1, 1, 5, 0}},
        {"scrolled three lines up", "needle", 0, sql::FindMatch{int(needle), 6, 5, 9, 2}},
        {"from the match's end: none after it", "needle", int(needle) + 6, std::nullopt},
        {"from inside the match: none", "needle", int(needle) + 1, std::nullopt},
        {"letter case counts", "SELECT", 0, std::nullopt},
        {"empty pattern", "", 0, std::nullopt},
        {"the next of two", "x", 3, sql::FindMatch{int(text.indexOf("x =")), 1, 4, 0, 1}},
        {"last line", "x", int(text.indexOf("x =")) + 1, sql::FindMatch{int(text.size()) - 1, 1, 6, 0, 3}},
    };
    for (const auto& c : cases) {
        const std::optional<sql::FindMatch> got = sql::FindNext(text, c.pattern, c.from);
        // Presence is asserted first so the field checks below never read an empty optional; the
        // fields are then compared one by one so a failure names the one that differs.
        ASSERT_EQ(got.has_value(), c.match.has_value()) << c.what;
        if (!got)
            continue;
        EXPECT_EQ(got->position, c.match->position) << c.what;
        EXPECT_EQ(got->length, c.match->length) << c.what;
        EXPECT_EQ(got->line, c.match->line) << c.what;
        EXPECT_EQ(got->column, c.match->column) << c.what;
        EXPECT_EQ(got->firstVisible, c.match->firstVisible) << c.what;
    }
}

// A name is rejected when empty or when it holds any character of the string below; blanks and
// dots are allowed.
TEST(SavedSql, NamesAndFileNames)
{
    EXPECT_TRUE(sql::IsValidSqlName("prices"));
    EXPECT_TRUE(sql::IsValidSqlName("my report.v2"));
    EXPECT_FALSE(sql::IsValidSqlName(""));
    for (QChar c : QStringLiteral("\\/:*?\"<>|"))
        EXPECT_FALSE(sql::IsValidSqlName(QStringLiteral("a") + c + "b")) << QString(c).toStdString();

    // The folder key's trailing "sql" is dropped to give the prefix, while the file path keeps the
    // whole key: folder + "srv.shop.sql" + "." + "prices" + ".sql".
    EXPECT_EQ(sql::FolderPrefix("srv.shop.sql"), "srv.shop.");
    EXPECT_EQ(sql::SavedSqlFilePath("/data/SQLsave/", "srv.shop.sql", "prices"),
              "/data/SQLsave/srv.shop.sql.prices.sql");
}

// Files are written as UTF-8 with CR LF after every line, the last included, so "ação" becomes
// two-byte sequences. Reading accepts LF, CR LF or a lone CR, drops one final break but keeps an
// empty line before it ("a\rb\r\n\r\n" gives a, b and ""), skips a leading byte-order mark and
// reads bytes that are not UTF-8 as Latin-1; an empty file gives an empty list and a missing one
// gives no result.
TEST(SavedSql, FilesAreUtf8WithCrLfAndReadBackWhateverTheirLineEnds)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("srv.shop.sql.x.sql");
    const Lines lines = {"select 'ação' as a;", "", "-- end"};
    ASSERT_TRUE(sql::WriteSqlFile(path, lines));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("select 'a\xc3\xa7\xc3\xa3o' as a;\r\n\r\n-- end\r\n"));
    EXPECT_EQ(sql::ReadSqlFile(path), std::optional<Lines>(lines));

    const struct
    {
        QByteArray bytes;
        Lines lines;
    } reads[] = {
        {"a\nb\n", {"a", "b"}},
        {"a\r\nb", {"a", "b"}},
        {"a\rb\r\n\r\n", {"a", "b", ""}},
        {"\xef\xbb\xbfselect 1;\r\n", {"select 1;"}},
        {"caf\xe9\r\n", {"caf\u00e9"}}, // not UTF-8: read as Latin-1
        {"", {}},
    };
    for (const auto& r : reads) {
        // Every case reuses one file, opened with Truncate so bytes from a longer earlier case
        // cannot linger after a shorter one.
        QFile out(dir.filePath("read.sql"));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(r.bytes);
        out.close();
        EXPECT_EQ(sql::ReadSqlFile(out.fileName()), std::optional<Lines>(r.lines)) << r.bytes.toStdString();
    }
    EXPECT_EQ(sql::ReadSqlFile(dir.filePath("missing.sql")), std::nullopt);
}

} // namespace
