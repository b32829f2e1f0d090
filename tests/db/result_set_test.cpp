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
    const int rows = 1000000;
    const char* v[3] = {"12345", "abcdefgh", "xy"};
    const unsigned long len[3] = {5, 8, 2};
    for (int i = 0; i < rows; ++i)
        r.appendRow(v, len);
    // 15 bytes of data per row, 2 bytes of offset per cell and 4 per group of
    // rows, and no more than one chunk (8 MiB) not yet filled.
    EXPECT_LT(r.storageBytes(), size_t(rows) * (15 + 3 * 2 + 1) + (size_t(8) << 20));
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

// Rows of every shape the storage tells apart: NULL in the first and the
// last column, rows without a byte, rows long enough that a group of 16-bit
// offsets cannot span them, and one row larger than any chunk.
void fillRow(db::ResultSet& r, int i)
{
    static const QByteArray big(9 << 20, 'b');
    static const QByteArray long3k(3000, 'l');
    const QByteArray id = QByteArray::number(i);
    const QByteArray& data = i == 30000 ? big : (i / 1000) % 3 == 1 ? long3k : id;
    const char* v[3] = {i % 5 == 0 ? nullptr : id.constData(), i % 7 == 0 ? nullptr : "n",
                        i % 11 == 0 ? nullptr : data.constData()};
    const unsigned long len[3] = {(unsigned long)id.size(), 1, (unsigned long)data.size()};
    r.appendRow(v, len);
}

void expectSameRows(const db::ResultSet& r, const db::ResultSet& whole, int rows)
{
    ASSERT_EQ(r.rowCount(), rows);
    for (int i = 0; i < rows; ++i) {
        for (int c = 0; c < 3; ++c) {
            ASSERT_EQ(r.isNull(i, c), whole.isNull(i, c)) << i << ' ' << c;
            ASSERT_EQ(r.raw(i, c), whole.raw(i, c)) << i << ' ' << c;
        }
    }
}

// A streaming read hands its rows over in blocks while it goes on writing
// into the same chunk; the blocks go into one result.
TEST(ResultSetTest, RowsHandedOverInBlocksReadBackAsAppendedOneByOne)
{
    const int rows = 60000;
    db::ResultSet whole = threeColumns();
    for (int i = 0; i < rows; ++i)
        fillRow(whole, i);
    ASSERT_EQ(whole.bytes(1002, 2), QByteArray(3000, 'l'));
    ASSERT_EQ(whole.raw(30000, 2).size(), 9 << 20);

    for (const int blockRows : {1, 100, 16384, rows}) {
        SCOPED_TRACE(blockRows);
        db::ResultSet r = threeColumns();
        r.append(threeColumns());
        db::ResultSet reader = threeColumns();
        std::vector<db::ResultSet> handedOver;
        for (int i = 0; i < rows; ++i) {
            fillRow(reader, i);
            if (reader.rowCount() == blockRows)
                handedOver.push_back(reader.takeRows());
            // Rows handed over earlier stay as they were while the reader writes on.
            if (i % 4999 == 0 && !handedOver.empty()) {
                const db::ResultSet& last = handedOver.back();
                ASSERT_EQ(last.isNull(last.rowCount() - 1, 0), (i - reader.rowCount()) % 5 == 0);
            }
        }
        handedOver.push_back(reader.takeRows());
        EXPECT_EQ(reader.rowCount(), 0);
        for (db::ResultSet& block : handedOver)
            r.append(std::move(block));
        expectSameRows(r, whole, rows);
    }
    db::ResultSet twoColumns;
    twoColumns.setFields(std::vector<db::Field>(2));
    EXPECT_THROW(whole.append(std::move(twoColumns)), std::invalid_argument);
}

// A copy shares the stored bytes; rows appended to either afterwards belong
// to that one alone.
TEST(ResultSetTest, CopyAndOriginalAppendApart)
{
    db::ResultSet original = threeColumns();
    for (int i = 0; i < 40; ++i)
        fillRow(original, i);
    db::ResultSet copy = original;
    db::ResultSet assigned;
    assigned = original;
    for (int i = 40; i < 80; ++i) {
        fillRow(original, i);
        fillRow(copy, 1000 + i); // 3000-byte rows: 32-bit offsets from here
        fillRow(assigned, 2000 + i);
    }
    db::ResultSet expected[3] = {threeColumns(), threeColumns(), threeColumns()};
    for (int i = 0; i < 80; ++i) {
        fillRow(expected[0], i);
        fillRow(expected[1], i < 40 ? i : 1000 + i);
        fillRow(expected[2], i < 40 ? i : 2000 + i);
    }
    expectSameRows(original, expected[0], 80);
    expectSameRows(copy, expected[1], 80);
    expectSameRows(assigned, expected[2], 80);

    db::ResultSet moved = std::move(original);
    EXPECT_EQ(original.rowCount(), 0); // NOLINT(bugprone-use-after-move): a moved-from result is empty
    expectSameRows(moved, expected[0], 80);
}

} // namespace
