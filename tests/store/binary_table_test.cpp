/*
 * Checks store::BinaryTable against hand-built byte images and against its own round trips. The
 * helpers assemble the header, field descriptors and little-endian values, so tests can compare
 * toBytes() output byte for byte and can feed read() damaged input. A table is a header with a
 * field count, then one descriptor per field (data size, type code, name length counting its NUL,
 * name), then records whose values follow the field order. Tests write with toBytes() or
 * write(path) and read back with read(). Rows are compared through readBack(), which turns written
 * values into what a read returns. Input cut inside a record, or otherwise malformed, must fail
 * with incorrectDataText() instead of yielding a partial table.
 */
#include "store/binary_table.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <limits>
#include <ostream>
#include <set>

// Readable failure output for the values the table holds.
static void PrintTo(const QVariant& value, std::ostream* os)
{
    *os << (value.isValid() ? value.typeName() : "invalid") << "(" << value.toString().toStdString() << ")";
}

namespace {

using store::BinaryTable;

// Builds a UTC instant from an ISO string that has no zone. The parse yields the clock fields, and
// setTimeSpec keeps those fields while marking them UTC, so "2024-03-05T12:34:56.789" means that
// clock time in UTC whatever the local zone is.
QDateTime utc(const char* iso)
{
    QDateTime when = QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODateWithMs);
    when.setTimeSpec(Qt::UTC);
    return when;
}

QByteArray hex(const char* bytes)
{
    return QByteArray::fromHex(bytes);
}

// Gives exactly sizeof(T) bytes in little-endian order, as the descriptors and values below use;
// le<qint32>(5) is 05 00 00 00.
template <typename T> QByteArray le(T value)
{
    QByteArray out(sizeof(T), '\0');
    qToLittleEndian(value, out.data());
    return out;
}

// The fixed start of every header, before the field count. header() appends the count, and
// HostileInput changes these bytes for its signature and version cases.
const QByteArray kHeaderStart = hex("56 65 72  cd cc cc cc cc cc fc 3f");

QByteArray header(qint32 fieldCount)
{
    return kHeaderStart + le<qint32>(fieldCount);
}

// Builds one field descriptor as read() expects it: data size, type code, then the name length
// including the terminating NUL, then the name and that NUL. descriptor(4, Integer, "Order") has
// length 06 00 followed by six name bytes.
QByteArray descriptor(qint32 size, qint16 type, const QByteArray& name)
{
    return le<qint32>(size) + le<qint16>(type) + le<qint16>(qint16(name.size() + 1)) + name + '\0';
}

// The five fields of the ParameterTableBytes layout. String sizes count the NUL, so a Name of size
// 33 holds at most 32 UTF-8 bytes.
std::vector<BinaryTable::Field> paramFields()
{
    return {{QStringLiteral("Order"), BinaryTable::Integer, 4},
            {QStringLiteral("Name"), BinaryTable::String, 33},
            {QStringLiteral("Type"), BinaryTable::String, 17},
            {QStringLiteral("DefaultValue"), BinaryTable::String, 17},
            {QStringLiteral("InputText"), BinaryTable::String, 33}};
}

// One field of each of the four type codes, with the data sizes used throughout: 4 for Integer, 2
// for Boolean, 8 for DateTime. Field's 65 is the string capacity including its NUL.
std::vector<BinaryTable::Field> oneOfEachType()
{
    return {{QStringLiteral("Ordinal"), BinaryTable::Integer, 4},
            {QStringLiteral("Field"), BinaryTable::String, 65},
            {QStringLiteral("Primary"), BinaryTable::Boolean, 2},
            {QStringLiteral("LastShow"), BinaryTable::DateTime, 8}};
}

// A table of every type with present and missing values, used by the
// round-trip and truncation tests.
BinaryTable sampleTable()
{
    BinaryTable table;
    table.fields = oneOfEachType();
    // The rows cover both int extremes, a null string, text needing multi-byte UTF-8, quotes, a
    // single blank, a date given in local time, and dates in year 1 and year 9999. The third row
    // has no int, boolean or date, so those values are written as missing.
    table.rows = {
        {1, QStringLiteral("id"), true, utc("2024-03-05T12:34:56.789")},
        {2, QString(), false, utc("1969-12-31T23:59:59.999").toLocalTime()},
        {QVariant(), QStringLiteral("Größe 日本 😀"), QVariant(), QVariant()},
        {std::numeric_limits<int>::min(), QStringLiteral("\"quoted\" 'x'"), true,
         utc("0001-01-01T00:00:00.000")},
        {std::numeric_limits<int>::max(), QStringLiteral(" "), false, utc("9999-12-31T23:59:59.999")},
    };
    return table;
}

// The values as they read back: a missing or null string is an empty one.
BinaryTable::Row readBack(const BinaryTable::Row& row, const std::vector<BinaryTable::Field>& fields)
{
    BinaryTable::Row out(fields.size());
    for (size_t i = 0; i < fields.size(); ++i) {
        // Fields past the end of a short row count as missing, which matches the {7} row in
        // RoundTripThroughAFile. Missing non-string values stay invalid QVariants, and expectRows
        // checks that through isValid().
        const QVariant value = i < row.size() ? row[i] : QVariant();
        // String fields always come back as a valid QString variant, so a null or absent string is
        // compared as a string value and not as an invalid one.
        out[i] = fields[i].type == BinaryTable::String ? QVariant(value.toString()) : value;
    }
    return out;
}

// Compares the first count rows of written, each mapped through readBack, with actual. count may
// be below written.rows.size() when a truncated prefix holds fewer records.
void expectRows(const BinaryTable& actual, const BinaryTable& written, size_t count)
{
    ASSERT_EQ(actual.rows.size(), count);
    for (size_t r = 0; r < count; ++r) {
        const BinaryTable::Row expected = readBack(written.rows[r], written.fields);
        ASSERT_EQ(actual.rows[r].size(), expected.size()) << "row " << r;
        for (size_t c = 0; c < expected.size(); ++c) {
            // Validity is compared on its own, so a missing value that reads back as a present one
            // fails here whatever QVariant equality makes of the pair.
            EXPECT_EQ(actual.rows[r][c].isValid(), expected[c].isValid()) << "row " << r << ", field " << c;
            EXPECT_EQ(actual.rows[r][c], expected[c]) << "row " << r << ", field " << c;
        }
    }
}

// Compares name, type and size at each position; order matters because record values follow
// descriptor order.
void expectSameFields(const std::vector<BinaryTable::Field>& actual,
                      const std::vector<BinaryTable::Field>& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(actual[i].name, expected[i].name);
        EXPECT_EQ(actual[i].type, expected[i].type);
        EXPECT_EQ(actual[i].size, expected[i].size);
    }
}

// --- the exact layout ------------------------------------------------------

TEST(BinaryTableLayout, ParameterTableBytes)
{
    BinaryTable table;
    table.fields = paramFields();
    table.rows = {
        {1, QStringLiteral("from"), QStringLiteral("Date"), QVariant(), QStringLiteral("Start date")}};

    // Each descriptor's size and name length come from the Field list: Name's size 33 is 21 hex,
    // and "Name" plus its NUL gives length 05. In the record, the Integer has a leading 01 flag
    // before its four bytes. Each string is a four-byte length that counts the NUL, so "from" is
    // 05 00 00 00, and the missing DefaultValue is length 1 followed by a lone NUL.
    const QByteArray expected = hex("56 65 72"                                     // "Ver"
                                    "cd cc cc cc cc cc fc 3f"                      // 1.8
                                    "05 00 00 00"                                  // five fields
                                    "04 00 00 00  03 00  06 00  4f 72 64 65 72 00" // Order
                                    "21 00 00 00  01 00  05 00  4e 61 6d 65 00"    // Name
                                    "11 00 00 00  01 00  05 00  54 79 70 65 00"    // Type
                                    "11 00 00 00  01 00  0d 00  44 65 66 61 75 6c 74 56 61 6c 75 65 00"
                                    "21 00 00 00  01 00  0a 00  49 6e 70 75 74 54 65 78 74 00"
                                    "01  01 00 00 00"                                 // Order 1
                                    "05 00 00 00  66 72 6f 6d 00"                     // "from"
                                    "05 00 00 00  44 61 74 65 00"                     // "Date"
                                    "01 00 00 00  00"                                 // missing DefaultValue
                                    "0b 00 00 00  53 74 61 72 74 20 64 61 74 65 00"); // "Start date"
    // Compared as spaced hex so that a mismatch prints readable bytes.
    EXPECT_EQ(table.toBytes().toHex(' '), expected.toHex(' '));

    // Reading the same bytes checks that the layout the writer produces is also one that read()
    // accepts.
    const std::optional<BinaryTable> read = BinaryTable::read(expected);
    ASSERT_TRUE(read);
    expectSameFields(read->fields, table.fields);
    expectRows(*read, table, 1);
}

TEST(BinaryTableLayout, OneFieldOfEachTypeBytes)
{
    BinaryTable table;
    table.fields = oneOfEachType();
    table.rows = {
        {-2, QString::fromUtf8("é"), true, utc("2024-03-05T12:34:56.789")},
        // The date as local time: the bytes hold the instant, not the zone.
        {0x01020304, QString(), false, utc("1970-01-01T00:00:00.001").toLocalTime()},
        {QVariant(), QVariant(), QVariant(), QVariant()},
    };

    // A missing Integer, Boolean or DateTime is a 00 flag followed by zero bytes of its full
    // width. A missing or null string is the same length-1 NUL as an empty one. A Boolean true is
    // 01 00 after its 01 flag.
    const QByteArray expected =
        hex("56 65 72  cd cc cc cc cc cc fc 3f  04 00 00 00"
            "04 00 00 00  03 00  08 00  4f 72 64 69 6e 61 6c 00"    // Ordinal
            "41 00 00 00  01 00  06 00  46 69 65 6c 64 00"          // Field
            "02 00 00 00  05 00  08 00  50 72 69 6d 61 72 79 00"    // Primary
            "08 00 00 00  0b 00  09 00  4c 61 73 74 53 68 6f 77 00" // LastShow
            // -2, "é", true, 1709642096789 ms
            "01 fe ff ff ff  03 00 00 00 c3 a9 00  01 01 00  01 95 20 9c 0e 8e 01 00 00"
            // 0x01020304, "", false, 1 ms
            "01 04 03 02 01  01 00 00 00 00  01 00 00  01 01 00 00 00 00 00 00 00"
            // all missing
            "00 00 00 00 00  01 00 00 00 00  00 00 00  00 00 00 00 00 00 00 00 00");
    EXPECT_EQ(table.toBytes().toHex(' '), expected.toHex(' '));

    const std::optional<BinaryTable> read = BinaryTable::read(expected);
    ASSERT_TRUE(read);
    expectSameFields(read->fields, table.fields);
    expectRows(*read, table, 3);
}

TEST(BinaryTableLayout, TablesWithoutFieldsOrRows)
{
    QString error;
    // Zero bytes count as no damage: they read as a table with no fields and no rows.
    const std::optional<BinaryTable> empty = BinaryTable::read(QByteArray(), &error);
    ASSERT_TRUE(empty) << error.toStdString();
    EXPECT_TRUE(empty->fields.empty());
    EXPECT_TRUE(empty->rows.empty());

    const BinaryTable noFields;
    // A table with no fields writes only the header with a count of 0, and that header alone reads
    // back.
    EXPECT_EQ(noFields.toBytes(), header(0));
    const std::optional<BinaryTable> headerOnly = BinaryTable::read(header(0));
    ASSERT_TRUE(headerOnly);
    EXPECT_TRUE(headerOnly->fields.empty());

    BinaryTable noRows;
    noRows.fields = paramFields();
    // Descriptors with no records after them read as a table with those fields and no rows.
    const std::optional<BinaryTable> fieldsOnly = BinaryTable::read(noRows.toBytes());
    ASSERT_TRUE(fieldsOnly);
    expectSameFields(fieldsOnly->fields, noRows.fields);
    EXPECT_TRUE(fieldsOnly->rows.empty());
}

// --- values ------------------------------------------------------------------

TEST(BinaryTableValues, RoundTripThroughAFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("sample.dbt"));
    BinaryTable table = sampleTable();
    table.rows.push_back({7}); // a short row: the rest are missing values

    QString error;
    ASSERT_TRUE(table.write(path, &error)) << error.toStdString();
    const std::optional<BinaryTable> read = BinaryTable::read(path, &error);
    ASSERT_TRUE(read) << error.toStdString();
    expectSameFields(read->fields, table.fields);
    expectRows(*read, table, table.rows.size());
    // The milliseconds and the local time spec of the first date survive the file, although the
    // written value was built as UTC. The instant is what is compared, and read() hands it back in
    // local time.
    EXPECT_EQ(read->rows[0][3].toDateTime().time().msec(), 789);
    EXPECT_EQ(read->rows[0][3].toDateTime().timeSpec(), Qt::LocalTime);
    // fieldIndex matches names case-sensitively and returns -1 for a name it cannot find.
    EXPECT_EQ(read->fieldIndex(QStringLiteral("Primary")), 2);
    EXPECT_EQ(read->fieldIndex(QStringLiteral("primary")), -1);
}

TEST(BinaryTableValues, StringsAreCutAtACharacterBoundary)
{
    struct Case
    {
        const char* value; // UTF-8
        qint32 size;
        const char* expected;
    };
    // The size counts the terminating NUL, so size n leaves n-1 bytes of UTF-8. A character that
    // would not fit whole is dropped along with everything after it. For "äöü" in size 4, 3 bytes
    // remain: ä takes 2, ö would need 2 more, so the result is "ä".
    const Case cases[] = {
        {"abcdef", 4, "abc"}, {"abc", 4, "abc"}, {"äöü", 4, "ä"}, // two bytes each: "äö" would need 4
        {"äöü", 5, "äö"},     {"日本", 4, "日"},                  // three bytes each
        {"😀x", 4, ""},                                            // four bytes: does not fit in 3
        {"😀x", 5, "😀"},       {"abc", 1, ""},    {"abc", 0, ""},
    };
    for (const Case& c : cases) {
        const QString value = QString::fromUtf8(c.value);
        const QString expected = QString::fromUtf8(c.expected);
        SCOPED_TRACE(std::string(c.value) + " in " + std::to_string(c.size));
        BinaryTable table;
        table.fields = {{QStringLiteral("S"), BinaryTable::String, c.size}};
        table.rows = {{value}};
        // Writing and reading a table with that field must cut the text exactly as fitString does,
        // so both paths agree.
        const std::optional<BinaryTable> read = BinaryTable::read(table.toBytes());
        ASSERT_TRUE(read);
        EXPECT_EQ(read->rows.at(0).at(0).toString(), expected);
        EXPECT_EQ(BinaryTable::fitString(value, c.size), expected);
    }

    // A NUL ends the stored text.
    EXPECT_EQ(BinaryTable::fitString(QStringLiteral("ab") + QChar(0) + QStringLiteral("cd"), 10),
              QStringLiteral("ab"));
}

TEST(BinaryTableValues, FieldsThatCannotBeStored)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("t.param"));
    BinaryTable good;
    good.fields = {{QString(255, QLatin1Char('n')), BinaryTable::String, 10}}; // the longest name
    ASSERT_TRUE(good.write(path));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    ASSERT_TRUE(BinaryTable::read(before));

    // The second case shows that the name limit is counted in encoded bytes: 128 characters are
    // short enough, but their 256 UTF-8 bytes are not.
    const std::vector<BinaryTable::Field> bad = {
        {QString(256, QLatin1Char('n')), BinaryTable::String, 10},
        {QString(128, QChar(0xE9)), BinaryTable::String, 10}, // 128 characters, 256 bytes
        {QStringLiteral("n"), 2, 10},
        {QStringLiteral("n"), BinaryTable::Integer, -1},
    };
    for (const BinaryTable::Field& field : bad) {
        SCOPED_TRACE(field.name.left(10).toStdString() + " type " + std::to_string(field.type));
        BinaryTable table;
        table.fields = {field};
        QString error;
        // toBytes reports the failure as empty bytes plus an error text, and write() refuses
        // without replacing the file written from good above.
        EXPECT_TRUE(table.toBytes(&error).isEmpty());
        EXPECT_FALSE(error.isEmpty());
        EXPECT_FALSE(table.write(path));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), before); // the old file stays
        file.close();
    }
}

TEST(BinaryTableValues, FileErrors)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QString error;
    // A missing file is a failure with an error text, not an empty table; an empty byte array, by
    // contrast, reads as a table.
    EXPECT_FALSE(BinaryTable::read(dir.filePath(QStringLiteral("missing.bin")), &error));
    EXPECT_FALSE(error.isEmpty());

    // Missing folders are made; a folder that is a file cannot be.
    EXPECT_TRUE(sampleTable().write(dir.filePath(QStringLiteral("new/folder/t.bin"))));
    QFile plain(dir.filePath(QStringLiteral("plain")));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    error.clear();
    EXPECT_FALSE(sampleTable().write(dir.filePath(QStringLiteral("plain/t.bin")), &error));
    EXPECT_FALSE(error.isEmpty());
}

// --- damaged input ---------------------------------------------------------------

TEST(BinaryTableDamaged, EveryTruncationPoint)
{
    const BinaryTable table = sampleTable();
    const QByteArray bytes = table.toBytes();

    // Prefixes that end exactly after the descriptors or after a record are
    // whole tables with fewer rows.
    std::set<qsizetype> boundaries;
    // Collects the size of the table cut to n rows, for n from 0 to all rows. Each record adds
    // bytes, so these sizes rise strictly and a size's position in the set is its row count: the
    // prefix ending after the second record sits at index 2.
    for (size_t n = 0; n <= table.rows.size(); ++n) {
        BinaryTable part = table;
        part.rows.resize(n);
        boundaries.insert(part.toBytes().size());
    }
    // The largest boundary must be the whole table, or the per-row sizes do not add up to the full
    // toBytes().
    ASSERT_EQ(*boundaries.rbegin(), bytes.size());

    for (qsizetype length = 0; length <= bytes.size(); ++length) {
        SCOPED_TRACE("prefix of " + std::to_string(length) + " bytes");
        QString error;
        const std::optional<BinaryTable> read = BinaryTable::read(bytes.left(length), &error);
        // An empty prefix reads as an empty table even though it has no header.
        if (length == 0) {
            ASSERT_TRUE(read);
            EXPECT_TRUE(read->fields.empty());
        } else if (boundaries.count(length)) {
            ASSERT_TRUE(read) << error.toStdString();
            expectSameFields(read->fields, table.fields);
            expectRows(*read, table, size_t(std::distance(boundaries.begin(), boundaries.find(length))));
        } else {
            // Any cut inside the header, a descriptor or a record must fail with the standard
            // damaged-data text.
            EXPECT_FALSE(read);
            EXPECT_EQ(error, BinaryTable::incorrectDataText());
        }
    }
}

TEST(BinaryTableDamaged, HostileInput)
{
    // Well-formed one-field prefixes. Each case below appends a bad value to one of them, or
    // replaces the header or the descriptor with bad bytes.
    const QByteArray stringField = header(1) + descriptor(33, BinaryTable::String, "Name");
    const QByteArray intField = header(1) + descriptor(4, BinaryTable::Integer, "Order");
    const QByteArray dateField = header(1) + descriptor(8, BinaryTable::DateTime, "When");
    const QByteArray boolField = header(1) + descriptor(2, BinaryTable::Boolean, "On");

    struct Case
    {
        const char* what;
        QByteArray bytes;
    };
    // Huge counts and lengths must fail against the bytes actually present. A string length of 0
    // is damage because a stored string always carries at least its NUL. With no fields, no record
    // can be read, so even one trailing byte fails.
    const Case cases[] = {
        {"wrong signature", "Vex" + kHeaderStart.mid(3) + le<qint32>(0)},
        {"version 1.7", hex("56 65 72  33 33 33 33 33 33 fb 3f") + le<qint32>(0)},
        {"short garbage", "Hello"},
        {"negative field count", header(-1)},
        {"huge field count", header(0x7fffffff) + descriptor(4, BinaryTable::Integer, "A")},
        {"name of 256 bytes", header(1) + descriptor(4, BinaryTable::Integer, QByteArray(256, 'a'))},
        {"name length 0", header(1) + le<qint32>(4) + le<qint16>(3) + le<qint16>(0)},
        {"negative name length", header(1) + le<qint32>(4) + le<qint16>(3) + le<qint16>(-2) + "ab"},
        {"name without its zero byte", header(1) + le<qint32>(4) + le<qint16>(3) + le<qint16>(3) + "abc"},
        {"negative data size", header(1) + descriptor(-1, BinaryTable::Integer, "A")},
        {"type code 0", header(1) + descriptor(4, 0, "A")},
        {"type code 2", header(1) + descriptor(4, 2, "A")},
        {"type code -1", header(1) + descriptor(4, -1, "A")},
        {"bytes after a table without fields", header(0) + '\0'},
        {"negative string length", stringField + le<qint32>(-1) + "ab"},
        {"string length 0", stringField + le<qint32>(0)},
        {"huge string length", stringField + le<qint32>(0x7fffffff) + "abc"},
        {"string one byte past the end", stringField + le<qint32>(4) + "ab" + '\0'},
        {"string without its zero byte", stringField + le<qint32>(2) + "ab"},
        {"integer flag 2", intField + "\x02" + le<qint32>(5)},
        {"boolean flag 255", boolField + "\xff" + le<quint16>(1)},
        {"date before the year 1", dateField + "\x01" + le<qint64>(std::numeric_limits<qint64>::min())},
        {"date after the year 9999", dateField + "\x01" + le<qint64>(253402300800000LL)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QString error;
        EXPECT_FALSE(BinaryTable::read(c.bytes, &error));
        EXPECT_EQ(error, BinaryTable::incorrectDataText());
    }

    // The controls: the same shapes within the limits read.
    const QByteArray good[] = {
        header(1) + descriptor(4, BinaryTable::Integer, QByteArray(255, 'a')),
        stringField + le<qint32>(3) + "ab" + '\0',
        intField + '\0' + le<qint32>(0),
        dateField + "\x01" + le<qint64>(253402300799999LL),
        boolField + "\x01" + le<quint16>(0xffff),
    };
    // Each control sits just inside a limit that a case above crosses: a 255-byte name, a string
    // whose length matches its bytes, flag 0, a date one millisecond below the rejected one, and a
    // Boolean with any 16-bit value.
    for (const QByteArray& bytes : good) {
        QString error;
        EXPECT_TRUE(BinaryTable::read(bytes, &error))
            << bytes.toHex(' ').toStdString() << error.toStdString();
    }
}

} // namespace
