// Row storage of a result, without a server.
#include "db/result_set.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

namespace {

db::ResultSet threeColumns()
{
    db::ResultSet r;
    std::vector<db::Field> fields(3);
    fields[0].name = "id";
    fields[1].name = "Name";
    fields[2].name = "data";
    fields[2].charset = 63;
    fields[2].type = 252; // blob
    r.setFields(std::move(fields));
    return r;
}

TEST(ResultSetTest, CellsKeepNullEmptyAndBinaryApart)
{
    db::ResultSet r = threeColumns();
    const char bin[] = {'\0', 'a', '\xff'};
    struct Row
    {
        const char* v[3];
        unsigned long len[3];
    } rows[] = {
        {{"1", "Ana", bin}, {1, 3, 3}},
        {{"2", nullptr, ""}, {1, 0, 0}},
        {{"", "", nullptr}, {0, 0, 0}},
    };
    for (const Row& row : rows)
        r.appendRow(row.v, row.len);

    ASSERT_EQ(r.rowCount(), 3);
    EXPECT_EQ(r.text(0, 1), QStringLiteral("Ana"));
    EXPECT_EQ(r.bytes(0, 2), QByteArray(bin, 3));
    EXPECT_TRUE(r.isNull(1, 1));
    EXPECT_FALSE(r.isNull(1, 2));
    EXPECT_EQ(r.value(1, 2).toByteArray(), QByteArray());
    EXPECT_TRUE(r.value(1, 2).isValid());
    EXPECT_FALSE(r.value(1, 1).isValid());
    EXPECT_FALSE(r.isNull(2, 0));
    EXPECT_TRUE(r.isNull(2, 2));
    EXPECT_EQ(r.text(1, 0), QStringLiteral("2")); // after a NULL, offsets stay right
    EXPECT_EQ(r.fieldIndex("name"), 1);
    EXPECT_EQ(r.fieldIndex("missing"), -1);
    EXPECT_THROW(r.raw(3, 0), std::out_of_range);
    EXPECT_THROW(r.raw(0, 3), std::out_of_range);
}

TEST(ResultSetTest, StorageStaysCompact)
{
    db::ResultSet r = threeColumns();
    const int rows = 100000;
    r.reserveRows(rows);
    const char* v[3] = {"12345", "abcdefgh", "xy"};
    const unsigned long len[3] = {5, 8, 2};
    for (int i = 0; i < rows; ++i)
        r.appendRow(v, len);
    // 15 bytes of data per row plus 3 x 4 bytes of cell ends and 8 of row start.
    EXPECT_LT(r.storageBytes(), size_t(rows) * (15 + 12 + 8) * 2);
    EXPECT_EQ(r.text(rows - 1, 1), QStringLiteral("abcdefgh"));
}

TEST(ResultSetTest, RowsReadBackAcrossChunksAndOversizedRows)
{
    db::ResultSet r = threeColumns();
    const QByteArray big(9 << 20, 'b'); // larger than any chunk
    for (int i = 0; i < 300000; ++i) {
        const QByteArray id = QByteArray::number(i);
        const QByteArray& data = i == 150000 ? big : id;
        const char* v[3] = {id.constData(), i % 7 == 0 ? nullptr : "n", data.constData()};
        const unsigned long len[3] = {(unsigned long)id.size(), 1, (unsigned long)data.size()};
        r.appendRow(v, len);
    }
    for (int i = 0; i < 300000; ++i) {
        ASSERT_EQ(r.text(i, 0), QString::number(i)) << i;
        ASSERT_EQ(r.isNull(i, 1), i % 7 == 0) << i;
        if (i == 150000)
            ASSERT_EQ(r.raw(i, 2).size(), big.size());
        else
            ASSERT_EQ(r.bytes(i, 2), QByteArray::number(i)) << i;
    }
}

// A streaming read hands its rows over in blocks that go into one result.
TEST(ResultSetTest, RowsAppendedInBlocksReadBackAsAppendedOneByOne)
{
    const QByteArray big(9 << 20, 'b'); // larger than any chunk
    const int rows = 60000;
    auto fill = [&](db::ResultSet& r, int i) {
        const QByteArray id = QByteArray::number(i);
        const QByteArray& data = i == 30000 ? big : id;
        // NULL in the first and in the last column; rows without a byte.
        const char* v[3] = {i % 5 == 0 ? nullptr : id.constData(), i % 7 == 0 ? nullptr : "n",
                            i % 11 == 0 ? nullptr : data.constData()};
        const unsigned long len[3] = {(unsigned long)id.size(), 1, (unsigned long)data.size()};
        r.appendRow(v, len);
    };
    db::ResultSet whole = threeColumns();
    for (int i = 0; i < rows; ++i)
        fill(whole, i);

    for (const int blockRows : {1, 100, 16384, rows}) {
        SCOPED_TRACE(blockRows);
        db::ResultSet r = threeColumns();
        db::ResultSet empty = threeColumns();
        r.append(empty);
        for (int first = 0; first < rows; first += blockRows) {
            db::ResultSet block = threeColumns();
            for (int i = first; i < std::min(rows, first + blockRows); ++i)
                fill(block, i);
            r.append(block);
        }
        ASSERT_EQ(r.rowCount(), rows);
        for (int i = 0; i < rows; ++i) {
            for (int c = 0; c < 3; ++c) {
                ASSERT_EQ(r.isNull(i, c), whole.isNull(i, c)) << i << ' ' << c;
                ASSERT_EQ(r.raw(i, c), whole.raw(i, c)) << i << ' ' << c;
            }
        }
    }
    db::ResultSet twoColumns;
    twoColumns.setFields(std::vector<db::Field>(2));
    EXPECT_THROW(whole.append(twoColumns), std::invalid_argument);
}

} // namespace
