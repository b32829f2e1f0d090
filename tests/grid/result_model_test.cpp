// The grid's model without a server: display, sorting, filtering, the filter
// file and the edit overlay.
#include "grid/result_model.h"

#include "grid_fixtures.h"

#include <QPersistentModelIndex>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <random>

using namespace gridtest;
using grid::ColumnFilter;
using grid::FilterOp;
using grid::ResultModel;

namespace {

// The stored rows the model shows, in view order.
std::vector<qsizetype> shown(const ResultModel& m)
{
    // Translates each view row into its stored row through sourceRow, so tests can compare orders
    // without reading cell values.
    std::vector<qsizetype> rows;
    for (int r = 0; r < m.rowCount(); ++r)
        rows.push_back(m.sourceRow(r));
    return rows;
}

// Reads one cell through the model's data(); the role defaults to the display text.
QVariant at(const ResultModel& m, int row, int column, int role = Qt::DisplayRole)
{
    return m.data(m.index(row, column), role);
}

TEST(ResultModelDisplay, CellsShowAsTheirKindWants)
{
    // 342 bytes of 0xff, which are not text; the display shows only a byte count.
    const QByteArray blob(342, '\xff');
    struct Case
    {
        const char* what;
        // The same Blob type shows its text when the third number is 45, but only "(BLOB n bytes)"
        // when it is 63; a VarString with 63 is shown the same way.
        Col column;
        Cell cell;
        QString display;
        bool isNull;
        // In the "bit" case the two bytes 0x01 0x00 are read most significant first: 1 × 256 + 0 =
        // 256.
        Qt::Alignment align;
    } cases[] = {
        {"text", {"c"}, v("Ana"), "Ana", false, Qt::AlignLeft},
        {"NULL text", {"c"}, Null, "", true, Qt::AlignLeft},
        {"empty text", {"c"}, v(""), "", false, Qt::AlignLeft},
        {"utf-8 text", {"c"}, v("\xc3\x96zil"), QStringLiteral("\u00d6zil"), false, Qt::AlignLeft},
        {"binary blob", {"c", Blob, 63}, blob, "(BLOB 342 bytes)", false, Qt::AlignLeft},
        {"empty blob", {"c", Blob, 63}, v(""), "(BLOB 0 bytes)", false, Qt::AlignLeft},
        {"NULL blob", {"c", Blob, 63}, Null, "", true, Qt::AlignLeft},
        {"varbinary", {"c", VarString, 63}, v("ab"), "(BLOB 2 bytes)", false, Qt::AlignLeft},
        {"text blob", {"c", Blob, 45}, v("long text"), "long text", false, Qt::AlignLeft},
        {"integer", {"c", Long, 63}, v("42"), "42", false, Qt::AlignRight},
        {"decimal", {"c", NewDecimal, 63}, v("-3.50"), "-3.50", false, Qt::AlignRight},
        {"NULL number", {"c", Long, 63}, Null, "", true, Qt::AlignRight},
        {"bit", {"c", Bit, 63}, QByteArray("\x01\x00", 2), "256", false, Qt::AlignRight},
        {"date", {"c", Date, 63}, v("2024-01-05"), "2024-01-05", false, Qt::AlignLeft},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResultModel m;
        // Each case builds a one-column, one-row result of its own.
        m.setResult(makeResult({c.column}, {{c.cell}}));
        EXPECT_EQ(at(m, 0, 0).toString(), c.display);
        EXPECT_EQ(at(m, 0, 0, ResultModel::IsNullRole).toBool(), c.isNull);
        EXPECT_EQ(m.isNull(0, 0), c.isNull);
        // Masking to the horizontal bits ignores any vertical alignment the model adds.
        EXPECT_EQ(at(m, 0, 0, Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignHorizontal_Mask,
                  c.align);
        // The raw role hands out the bytes untouched, and nothing for NULL.
        EXPECT_EQ(at(m, 0, 0, ResultModel::RawRole).isValid(), !c.isNull);
        // For NULL the invalid variant yields an empty byte array, which is what value_or gives
        // for the empty Cell.
        EXPECT_EQ(at(m, 0, 0, ResultModel::RawRole).toByteArray(), c.cell.value_or(QByteArray()));
        EXPECT_EQ(m.cellValue(0, 0), c.cell);
    }
}

TEST(ResultModelDisplay, LongTextIsCutForDisplayOnly)
{
    // Ten characters over the display limit.
    const QByteArray text(ResultModel::MaxDisplayChars + 10, 'a');
    ResultModel m;
    m.setResult(makeResult({{"c"}}, {{text}}));
    const QString shownText = at(m, 0, 0).toString();
    // The display holds MaxDisplayChars characters plus one ellipsis (U+2026), so it is one longer
    // than the limit.
    EXPECT_EQ(shownText.size(), ResultModel::MaxDisplayChars + 1);
    EXPECT_TRUE(shownText.endsWith(QChar(0x2026)));
    // cellText and EditRole both return the full text, so opening an editor on a long cell loses
    // nothing.
    EXPECT_EQ(m.cellText(0, 0).size(), text.size());
    EXPECT_EQ(at(m, 0, 0, Qt::EditRole).toString().size(), text.size());
}

TEST(ResultModelDisplay, HeadersAndKeyField)
{
    ResultModel m;
    m.setResult(makeResult({{"id", Long}, {"Name"}}, {{v("7"), v("x")}, {v("8"), v("y")}}));
    EXPECT_EQ(m.headerData(1, Qt::Horizontal).toString(), "Name");
    EXPECT_EQ(m.columnCount(), 2);
    // The key column is -1 until a key field is set; "ID" finds "id", so the lookup ignores case.
    EXPECT_EQ(m.keyColumn(), -1);
    m.setKeyField("ID");
    EXPECT_EQ(m.keyColumn(), 0);
    // findKey returns the row holding that key value, or -1 when no row holds it.
    EXPECT_EQ(m.findKey("8"), 1);
    EXPECT_EQ(m.findKey("9"), -1);
}

// Sorting: one column of values, sorted both ways, as stored-row orders.
TEST(ResultModelSort, OrdersByKindStablyWithNullsFirst)
{
    // In each case stored row i holds cells[i]. Example "numbers by value": 10, 9, -2, NULL, 100
    // sort ascending as NULL(3), -2(2), 9(1), 10(0), 100(4), with NULL first.
    struct Case
    {
        const char* what;
        Col column;
        std::vector<Cell> cells;
        std::vector<qsizetype> ascending;
        // Descending is not always the reverse of ascending. Ties keep stored order both ways:
        // with b, A, a, B, ascending gives A(1) a(2) b(0) B(3) and descending gives b(0) B(3) A(1)
        // a(2).
        std::vector<qsizetype> descending;
    } cases[] = {
        {"numbers by value",
         {"n", Long, 63},
         {v("10"), v("9"), v("-2"), Null, v("100")},
         {3, 2, 1, 0, 4},
         {4, 0, 1, 2, 3}},
        {"same text by bytes",
         {"t"},
         {v("10"), v("9"), v("-2"), Null, v("100")},
         {3, 2, 0, 4, 1},
         {1, 4, 0, 2, 3}},
        {"case ignored, ties keep stored order",
         {"t"},
         {v("b"), v("A"), v("a"), v("B")},
         {1, 2, 0, 3},
         {0, 3, 1, 2}},
        {"a prefix first", {"t"}, {v("abc"), v("ab"), v(""), Null}, {3, 2, 1, 0}, {0, 1, 2, 3}},
        {"texts alike beyond their first 16 bytes",
         {"t"},
         {v("customer-number-000002"), v("Customer-Number-000001"), v("customer-number-00000"),
          v("customer-number-000001")},
         {2, 1, 3, 0},
         {0, 1, 3, 2}},
        {"integers alike as doubles",
         {"n", LongLong, 63},
         {v("9007199254740993"), v("9007199254740992"), v("-1")},
         {2, 1, 0},
         {0, 1, 2}},
        {"decimals beyond a double's digits",
         {"n", NewDecimal, 63},
         {v("12345678901234567891"), v("12345678901234567890"), v("-0.5"), v("1.10"), v("1.1")},
         {2, 3, 4, 1, 0},
         {0, 1, 3, 4, 2}},
        {"floats with exponents", {"n", Double, 63}, {v("1e+20"), v("-1e-5"), v("3")}, {1, 2, 0}, {0, 2, 1}},
        {"bits by value",
         {"b", Bit, 63},
         {QByteArray("\x01\x00", 2), QByteArray("\x00\xff", 2)},
         {1, 0},
         {0, 1}},
        {"dates", {"d", Date, 63}, {v("2024-01-05"), v("1999-12-31"), Null}, {2, 1, 0}, {0, 1, 2}},
    };
    // In the "16 bytes" case, "customer-number-00000" is a prefix and comes first. The two
    // "…000001" values tie when case is ignored, so they stay in stored order 1, 3 in both
    // directions.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResultModel m;
        // The result starts empty and the cells are appended one at a time, so a NULL can be
        // passed as a null pointer.
        db::ResultSet r = makeResult({c.column}, {});
        for (const Cell& cell : c.cells) {
            // A missing Cell becomes a null data pointer with length 0, which the result stores as
            // NULL rather than ''.
            const char* value = cell ? cell->constData() : nullptr;
            unsigned long length = cell ? static_cast<unsigned long>(cell->size()) : 0;
            r.appendRow(&value, &length);
        }
        m.setResult(std::move(r));
        // 9007199254740993 and 9007199254740992 are equal as doubles (2^53 + 1 and 2^53), so their
        // expected order only holds if integers are compared exactly. For the same reason
        // 12345678901234567891 must sort after …890.
        m.sort(0, Qt::AscendingOrder);
        EXPECT_EQ(shown(m), c.ascending);
        m.sort(0, Qt::DescendingOrder);
        EXPECT_EQ(shown(m), c.descending);
        // Column -1 removes the sort, so stored row 0 is shown first again.
        m.sort(-1);
        EXPECT_EQ(shown(m).front(), 0);
        EXPECT_EQ(m.sortColumn(), -1);
    }
}

TEST(ResultModelSort, SelectionFollowsItsRowAndNewResultForgetsTheSort)
{
    ResultModel m;
    m.setResult(makeResult({{"t"}}, {{v("c")}, {v("a")}, {v("b")}}));
    // A persistent index on "c" must move with that row when the rows are reordered.
    const QPersistentModelIndex c = m.index(0, 0);
    m.sort(0);
    ASSERT_TRUE(c.isValid());
    // Sorting c, a, b ascending puts "c" in view row 2.
    EXPECT_EQ(c.row(), 2);
    EXPECT_EQ(c.data().toString(), "c");

    // A new result shows in stored order, "z" first, because it resets the sort column to -1.
    m.setResult(makeResult({{"t"}}, {{v("z")}, {v("y")}}));
    EXPECT_EQ(m.sortColumn(), -1);
    EXPECT_EQ(at(m, 0, 0).toString(), "z");
}

// Filters over one small table; each case lists the stored rows that pass.
class ResultModelFilter : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Row 3 has a NULL id and the UTF-8 name "Özil", row 4 a NULL name; the note column
        // distinguishes '' (row 1) from NULL (row 0).
        m.setResult(makeResult({{"id", Long, 63}, {"name"}, {"born", Date, 63}, {"note"}, {"data", Blob, 63}},
                               {
                                   {v("1"), v("Ana"), v("1990-05-01"), Null, v("\x01\x02")},
                                   {v("2"), v("bob"), v("1985-12-31"), v(""), v("")},
                                   {v("10"), v("Anabel"), v("2001-01-01"), v("x"), Null},
                                   {Null, v("\xc3\x96zil"), Null, v("y"), v("ab\x01")},
                                   {v("3"), Null, v("1990-05-01"), v("z"), v("b")},
                               }));
    }

    ResultModel m;
};

TEST_F(ResultModelFilter, OneColumnConditions)
{
    struct Case
    {
        // Text compares without case: Equals "ana" matches Ana but not Anabel, BeginsWith "öz"
        // matches "Özil", and Less "b" passes Ana and Anabel but not the NULL name.
        ColumnFilter filter;
        // For the binary column, Contains "\x01" finds rows 0 and 3, while Equals "B" misses row
        // 4's "b", because bytes are compared exactly.
        std::vector<qsizetype> rows;
    } cases[] = {
        {{"id", FilterOp::Equals, "2"}, {1}},
        {{"id", FilterOp::Equals, " 2.0 "}, {1}},
        {{"id", FilterOp::NotEquals, "2"}, {0, 2, 4}}, // NULL is not "not 2", as in SQL
        {{"id", FilterOp::Less, "3"}, {0, 1}},
        {{"id", FilterOp::Greater, "2"}, {2, 4}}, // 10 > 2 by value, not by text
        {{"id", FilterOp::Between, "2", "3"}, {1, 4}},
        {{"id", FilterOp::Between, "3", "10"}, {2, 4}},
        {{"id", FilterOp::IsNull}, {3}},
        {{"ID", FilterOp::IsNotNull}, {0, 1, 2, 4}},
        {{"name", FilterOp::Equals, "ana"}, {0}},
        {{"name", FilterOp::NotEquals, "ANA"}, {1, 2, 3}},
        {{"name", FilterOp::Contains, "AN"}, {0, 2}},
        {{"name", FilterOp::Contains, "b"}, {1, 2}},
        {{"name", FilterOp::BeginsWith, "ana"}, {0, 2}},
        {{"name", FilterOp::BeginsWith, QStringLiteral("\u00f6z")}, {3}},
        {{"name", FilterOp::IsNull}, {4}},
        {{"name", FilterOp::Less, "b"}, {0, 2}},
        {{"born", FilterOp::Less, "1990-05-01"}, {1}},
        {{"born", FilterOp::Between, "1990-01-01", "1999-12-31"}, {0, 4}},
        {{"born", FilterOp::Equals, "1990-05-01"}, {0, 4}},
        {{"note", FilterOp::Equals, ""}, {1}}, // '' is not NULL
        {{"note", FilterOp::IsNull}, {0}},
        {{"data", FilterOp::Contains, "\x01"}, {0, 3}},
        {{"data", FilterOp::Equals, "B"}, {}}, // binary: bytes exactly
        {{"data", FilterOp::IsNull}, {2}},
        {{"missing", FilterOp::Equals, "x"}, {0, 1, 2, 3, 4}}, // unknown column: no filter
    };
    for (const Case& c : cases) {
        // The trace line is made of the column, the operator's name and the value.
        SCOPED_TRACE(
            (c.filter.column + ' ' + grid::filterOpName(c.filter.op) + ' ' + c.filter.value).toStdString());
        m.setFilter(c.filter);
        EXPECT_EQ(shown(m), c.rows);
        EXPECT_EQ(m.filteredRowCount(), qsizetype(c.rows.size()));
        EXPECT_EQ(m.totalRowCount(), 5);
        // Clearing the filters after each case brings back all five rows, so the cases do not
        // affect one another.
        m.clearFilters();
        EXPECT_EQ(m.rowCount(), 5);
    }
}

TEST_F(ResultModelFilter, ColumnsAndTogetherAndSortStillApplies)
{
    // rowCountChanged carries the filtered count, then the total count.
    QSignalSpy counts(&m, &ResultModel::rowCountChanged);
    // id > 1 passes rows 1, 2 and 4 (row 3's id is NULL), and name contains "b" leaves rows 1 and
    // 2, so conditions on different columns combine with AND.
    m.setFilter({"id", FilterOp::Greater, "1"});
    m.setFilter({"name", FilterOp::Contains, "b"});
    EXPECT_EQ(shown(m), (std::vector<qsizetype>{1, 2}));
    EXPECT_TRUE(m.isFiltered());
    ASSERT_FALSE(counts.isEmpty());
    EXPECT_EQ(counts.last().at(0).value<qsizetype>(), 2);
    EXPECT_EQ(counts.last().at(1).value<qsizetype>(), 5);

    // A second condition on a column replaces the first.
    m.setFilter({"name", FilterOp::Contains, "an"});
    // Only Anabel (row 2) both contains "an" and has id > 1.
    EXPECT_EQ(shown(m), (std::vector<qsizetype>{2}));
    EXPECT_EQ(m.filters().size(), 2u);

    // Removing "NAME" removes the "name" condition, so the column lookup ignores case.
    m.removeFilter("NAME");
    m.sort(0, Qt::DescendingOrder);
    // With only id > 1 left and ids sorted descending: 10, 3, 2, i.e. rows 2, 4, 1.
    EXPECT_EQ(shown(m), (std::vector<qsizetype>{2, 4, 1}));
    m.setFilter({"id", FilterOp::Less, "4"});
    // id < 4 replaces id > 1 and passes ids 1, 2 and 3, which the descending sort shows as rows 4,
    // 1, 0.
    EXPECT_EQ(shown(m), (std::vector<qsizetype>{4, 1, 0})); // filter and sort together
    EXPECT_TRUE(m.headerData(0, Qt::Horizontal, Qt::ToolTipRole).toString().contains("<"));
}

TEST_F(ResultModelFilter, CriteriaRoundTripThroughAFile)
{
    // Values containing a tab, a backslash and a newline check that the file keeps them intact,
    // even though tabs and newlines separate its fields and lines.
    const std::vector<ColumnFilter> criteria = {
        {"name", FilterOp::Contains, "a\tb\\c\nd"},
        {"born", FilterOp::Between, "1990-01-01", QStringLiteral("\u00d6")},
        {"note", FilterOp::IsNotNull},
    };
    m.setFilters(criteria);
    QTemporaryDir dir;
    const QString path = dir.filePath("srv.shop.orders.filter");
    ASSERT_TRUE(m.saveFilter(path));

    // As a reload does: a new result clears the filter, the file brings it back.
    m.setResult(makeResult({{"NAME"}, {"born", Date, 63}, {"note"}}, {{v("a"), v("1995-01-01"), v("n")}}));
    EXPECT_FALSE(m.isFiltered());
    EXPECT_EQ(m.loadFilter(path), 3);
    ASSERT_EQ(m.filters().size(), 3u);
    EXPECT_EQ(m.filters()[0].value, criteria[0].value);
    EXPECT_EQ(m.filters()[0].column, "NAME"); // the result's own spelling
    EXPECT_EQ(m.filters()[1], criteria[1]);
    EXPECT_EQ(m.filters()[2], criteria[2]);

    // Columns the result doesn't have are skipped.
    m.setResult(makeResult({{"born", Date, 63}}, {{v("2000-01-01")}}));
    // Only "born" exists in this result, so one condition of three is applied, and the single row
    // still passes.
    EXPECT_EQ(m.loadFilter(path), 1);
    EXPECT_EQ(m.filters().front().column, "born");
    EXPECT_EQ(m.rowCount(), 1);
}

TEST_F(ResultModelFilter, UnreadableFilterDataLeavesTheFilterAlone)
{
    m.setFilter({"id", FilterOp::Equals, "1"});
    // applied is setFilterData's return value: -1 when the data is not recognised, in which case
    // the current filter stays. A recognised header replaces the filters even when no line is
    // usable.
    struct Case
    {
        const char* what;
        QByteArray data;
        int applied;
        size_t filters;
    } cases[] = {
        {"not our format", "id\tequals\t2\n", -1, 1},
        {"empty", "", -1, 1},
        {"unknown operator and short line skipped", "tornquil-grid-filter 1\nid\tlike\t2\nname\n", 0, 0},
        {"windows line ends", "tornquil-grid-filter 1\r\nid\tequals\t2\r\n", 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The id = 1 filter is reset before every case, so a case that leaves it alone shows 1
        // filter.
        m.setFilter({"id", FilterOp::Equals, "1"});
        EXPECT_EQ(m.setFilterData(c.data), c.applied);
        EXPECT_EQ(m.filters().size(), c.filters);
    }
    // The last case applied id = 2, which is stored row 1.
    EXPECT_EQ(shown(m), (std::vector<qsizetype>{1}));
    QTemporaryDir dir;
    // A missing file also returns -1.
    EXPECT_EQ(m.loadFilter(dir.filePath("none.filter")), -1);
}

// One million rows built in memory: sorting and filtering give the right rows.
TEST(ResultModelBig, MillionRowsSortAndFilterCorrectly)
{
    constexpr int Rows = 1000000;
    db::ResultSet r = makeResult({{"id", LongLong, 63}, {"name"}, {"amount", NewDecimal, 63}}, {});
    // A fixed seed makes the million rows the same on every run.
    std::mt19937 random(7);
    for (int i = 0; i < Rows; ++i) {
        const QByteArray id = QByteArray::number(i);
        const QByteArray name = "n" + QByteArray::number(random() % 100000);
        // Amounts range from -1000000.25 to 999999.25, so negative and positive values both occur.
        const QByteArray amount = QByteArray::number(int(random() % 2000000) - 1000000) + ".25";
        const char* values[] = {id.constData(), name.constData(),
                                i % 1000 == 0 ? nullptr : amount.constData()};
        const unsigned long lengths[] = {static_cast<unsigned long>(id.size()),
                                         static_cast<unsigned long>(name.size()),
                                         static_cast<unsigned long>(amount.size())};
        r.appendRow(values, lengths);
    }
    ResultModel m;
    m.setResult(std::move(r));
    ASSERT_EQ(m.rowCount(), Rows);

    m.sort(2, Qt::AscendingOrder);
    for (int row = 0; row < 1000; ++row)
        ASSERT_TRUE(m.isNull(row, 2)) << row; // 1000 NULLs first
    double last = -1e300;
    qsizetype lastId = -1;
    for (int row = 1000; row < Rows; ++row) {
        const double amount = m.cellText(row, 2).toDouble();
        // Here id equals the stored row, so a rising id among equal amounts shows that the sort is
        // stable.
        const qsizetype id = m.sourceRow(row);
        ASSERT_TRUE(amount > last || (amount == last && id > lastId)) << row; // ascending and stable
        last = amount;
        lastId = id;
    }

    m.setFilter({"id", FilterOp::Between, "250000", "250999"});
    m.setFilter({"amount", FilterOp::IsNotNull});
    // Ids 250000 to 250999 are 1000 rows, and 250000 has a NULL amount, which leaves 999. The
    // earlier sort on amount still applies, as the loop below checks.
    EXPECT_EQ(m.filteredRowCount(), 999);
    EXPECT_EQ(m.totalRowCount(), Rows);
    for (int row = 1; row < m.rowCount(); ++row)
        ASSERT_LE(m.cellText(row - 1, 2).toDouble(), m.cellText(row, 2).toDouble());

    m.clearFilters();
    m.sort(0, Qt::DescendingOrder);
    // Ids are LongLong and compare as numbers, so 999999 comes first rather than an id that is
    // merely larger as text.
    EXPECT_EQ(m.cellText(0, 0), "999999");
    EXPECT_EQ(m.cellText(Rows - 1, 0), "0");
    // The match ignores case but covers the whole value: "N42" finds "n42" and not "n420".
    m.setFilter({"name", FilterOp::Equals, "N42"});
    for (int row = 0; row < m.rowCount(); ++row)
        ASSERT_EQ(m.cellText(row, 1), "n42");
    EXPECT_GT(m.rowCount(), 0);
}

// The edit overlay on its own: no writer, so nothing reaches a server.
class ResultModelEdit : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Row 0 has a NULL name and a two-byte blob starting with a zero byte; row 1 has "bob" and
        // a NULL blob.
        m.setResult(makeResult({{"id", Long, 63}, {"name"}, {"data", Blob, 63}},
                               {{v("1"), Null, QByteArray("\x00\x01", 2)}, {v("2"), v("bob"), Null}}));
    }

    ResultModel m;
};

TEST_F(ResultModelEdit, ReadOnlyUntilSwitchedOn)
{
    // Editing is off by default: flags, setData and insertRow (-1) all refuse.
    EXPECT_FALSE(m.flags(m.index(0, 1)) & Qt::ItemIsEditable);
    EXPECT_FALSE(m.setData(m.index(0, 1), "x"));
    EXPECT_EQ(m.insertRow(), -1);
    QSignalSpy switched(&m, &ResultModel::editableChanged);
    m.setEditable(true);
    // Switching editing on emits editableChanged once.
    EXPECT_EQ(switched.size(), 1);
    EXPECT_TRUE(m.flags(m.index(0, 1)) & Qt::ItemIsEditable);
    EXPECT_FALSE(m.flags(m.index(0, 2)) & Qt::ItemIsEditable); // BLOBs aren't typed into
}

TEST_F(ResultModelEdit, NullAndEmptyStayApart)
{
    m.setEditable(true);
    struct Step
    {
        const char* what;
        QVariant value;
        int role;
        Cell expected;
        bool pending;
    } steps[] = {
        {"text into a NULL cell", QString("x"), Qt::EditRole, v("x"), true},
        {"empty text is ''", QString(""), Qt::EditRole, v(""), true},
        {"an invalid value is NULL", QVariant(), Qt::EditRole, Null, false}, // back to what is stored
        {"the null role", true, ResultModel::IsNullRole, Null, false},
        {"'' again", QString(), Qt::EditRole, v(""), true},
    };
    // The steps all act on row 0's name, which is stored as NULL, and each builds on the one
    // before.
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        EXPECT_TRUE(m.setData(m.index(0, 1), s.value, s.role));
        EXPECT_EQ(m.cellValue(0, 1), s.expected);
        EXPECT_EQ(m.isNull(0, 1), !s.expected.has_value());
        // Setting the cell back to its stored NULL clears the row's pending state, while a null
        // QString() still means '' — only an invalid variant or IsNullRole makes the cell NULL.
        EXPECT_EQ(m.isPending(0), s.pending);
        EXPECT_EQ(m.data(m.index(0, 1), ResultModel::PendingRole).toBool(), s.pending);
    }
    // rowValues merges the edits with the stored cells, including the untouched blob bytes.
    EXPECT_EQ(m.rowValues(0), (db::RowValues{v("1"), v(""), QByteArray("\x00\x01", 2)}));
    // Setting bob's name to NULL is a change, so row 1 becomes pending as well.
    EXPECT_TRUE(m.setNull(1, 1));
    EXPECT_EQ(m.pendingRows(), (std::vector<int>{0, 1}));
    m.revertAll();
    EXPECT_FALSE(m.hasPendingEdits());
    EXPECT_TRUE(m.isNull(0, 1));
    EXPECT_EQ(m.cellText(1, 1), "bob");
}

TEST_F(ResultModelEdit, FailedWritesKeepTheEdit)
{
    m.setEditable(true);
    m.setData(m.index(1, 1), "robert");
    QSignalSpy failed(&m, &ResultModel::writeFailed);
    // Without a row writer the submit fails, emits writeFailed with the row and keeps the edit.
    EXPECT_FALSE(m.submitRow(1)); // no writer: nowhere to write
    EXPECT_FALSE(m.lastError().isEmpty());
    EXPECT_EQ(failed.size(), 1);
    EXPECT_EQ(failed.front().at(0).toInt(), 1);
    EXPECT_EQ(m.cellText(1, 1), "robert");
    EXPECT_TRUE(m.isPending(1));

    EXPECT_FALSE(m.deleteRows({0}));
    EXPECT_EQ(m.rowCount(), 2);
    // Row 0 has no pending edits, so its submit succeeds without a writer.
    EXPECT_TRUE(m.submitRow(0)); // nothing to write
}

TEST_F(ResultModelEdit, AddedRowsAppendAndGoWithoutAServer)
{
    m.setEditable(true);
    // The filter leaves only stored row 1 (id 2); the new row is appended after it at view row 1.
    m.setFilter({"id", FilterOp::Equals, "2"});
    const int row = m.insertRow();
    EXPECT_EQ(row, 1);
    EXPECT_EQ(m.rowCount(), 2);
    EXPECT_EQ(m.totalRowCount(), 3);
    EXPECT_TRUE(m.isNull(row, 0));
    EXPECT_TRUE(m.isPending(row));
    // A new row's header begins with "*".
    EXPECT_EQ(m.headerData(row, Qt::Vertical).toString(), "* 2");

    // A row being edited stays in sight although the filter doesn't take it.
    m.setData(m.index(row, 0), "5");
    // Filtering id = 2 again would exclude id 5, but the pending row remains visible.
    m.setFilter({"id", FilterOp::Equals, "2"});
    EXPECT_EQ(m.rowCount(), 2);
    EXPECT_EQ(m.cellText(1, 0), "5");

    // Never written: deleting or reverting just drops it.
    EXPECT_TRUE(m.deleteRows({1}));
    EXPECT_EQ(m.rowCount(), 1);
    EXPECT_EQ(m.totalRowCount(), 2);
    m.insertRow();
    m.revertRow(1);
    EXPECT_EQ(m.rowCount(), 1);
    EXPECT_FALSE(m.hasPendingEdits());
    m.clearFilters();
    // Once the filters are cleared, only the two stored rows remain; the added rows left nothing
    // behind.
    EXPECT_EQ(shown(m), (std::vector<qsizetype>{0, 1}));
}

TEST(ResultModelDisplay, RowTextColourFollowsTheRowThroughSorting)
{
    ResultModel m;
    m.setResult(makeResult({{"Table"}, {"Msg_text"}}, {{v("db.t1"), v("OK")}, {v("db.t0"), v("Corrupt")}}));
    // The callback is given a view row, so it reads the current row's own cells.
    m.setRowTextColor([](const ResultModel& model, int row) {
        return model.cellText(row, 1) == "OK" ? QColor() : QColor(Qt::red);
    });
    EXPECT_FALSE(at(m, 0, 0, Qt::ForegroundRole).isValid());
    EXPECT_EQ(at(m, 1, 0, Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
    // Sorting by "Table" puts db.t0 (Corrupt) first, and the red moves with it.
    m.sort(0);
    EXPECT_EQ(at(m, 0, 1, Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
    EXPECT_FALSE(at(m, 1, 1, Qt::ForegroundRole).isValid());
}

TEST_F(ResultModelEdit, NewResultDropsTheOverlay)
{
    m.setEditable(true);
    m.setData(m.index(0, 1), "x");
    m.insertRow();
    // A new result drops the pending edit and the added row, but editing stays switched on.
    m.setResult(makeResult({{"id", Long, 63}}, {{v("9")}}));
    EXPECT_FALSE(m.hasPendingEdits());
    EXPECT_EQ(m.rowCount(), 1);
    EXPECT_EQ(m.totalRowCount(), 1);
    EXPECT_TRUE(m.isEditable());
}

} // namespace
