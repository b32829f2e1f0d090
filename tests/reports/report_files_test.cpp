// The report file names, the listing of a Reports folder and the ".param"
// file layout. Real files in the test program's folder.
#include "reports/report_files.h"

#include "store/options.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using reports::ReportParam;

// Creates an empty file at path. A failed open fails the test with the path in the message, but a
// fatal assertion in a void helper only returns from the helper, so the caller keeps going.
void touch(const QString& path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
}

// The base is the Reports folder, then the TreePath, a dot, the report name and a trailing dot, so
// each file is the base plus a bare extension. For example, "Main.shop.reports" with "a.b" gives
// ".../Reports/Main.shop.reports.a.b.", and the layout file ends in "fr3".
TEST(ReportFilesTest, BasePathAndFilesFollowTheFolderTreePathAndName)
{
    EXPECT_EQ(reports::ReportsFolder(), store::programFolder() + "Reports/");
    const QString base = reports::ReportBasePath("Main.shop.reports", "a.b");
    EXPECT_EQ(base, store::programFolder() + "Reports/Main.shop.reports.a.b.");
    const reports::ReportFileNames files = reports::ReportFiles(base);
    EXPECT_EQ(files.rpt, base + "rpt");
    EXPECT_EQ(files.sql, base + "sql");
    EXPECT_EQ(files.sqlAfter, base + "sqlafter");
    EXPECT_EQ(files.frf, base + "fr3");
    EXPECT_EQ(files.param, base + "param");
}

TEST(ReportFilesTest, NamesMayHoldDotsButNoneOfTheNineCharacters)
{
    EXPECT_TRUE(reports::IsValidReportName("sales"));
    EXPECT_TRUE(reports::IsValidReportName("a.b"));
    EXPECT_TRUE(reports::IsValidReportName("with space"));
    for (const char* bad : {"", "a\\b", "a/b", "a:b", "a*b", "a?b", "a\"b", "a<b", "a>b", "a|b"})
        EXPECT_FALSE(reports::IsValidReportName(bad)) << bad;
}

// The folder's TreePath is matched as plain text: pattern characters in a
// database's name match nothing but themselves.
TEST(ReportFilesTest, ListingTakesTheFolderPrefixLiterallyAndRegularFilesOnly)
{
    // The temporary folder is removed with its contents when the test ends.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.path() + "/";
    // The set holds two reports of the folder, one with a dot in its name, and a ".sql" beside one
    // of them. It also holds a name with no report part after the prefix, a "reportsx" folder that
    // shares the prefix text without the dot, a ".rpt.deleted" file, another folder's report, and
    // names carrying * and [h].
    for (const char* name : {"S.shop.reports.b.rpt", "S.shop.reports.a.b.rpt", "S.shop.reports.a.b.sql",
                             "S.shop.reports.rpt", "S.shop.reportsx.rpt", "S.shop.reports.c.rpt.deleted",
                             "S.other.reports.o.rpt", "S.sh*p.reports.star.rpt", "S.s[h]op.reports.br.rpt"})
        touch(folder + name);
    // A directory named like a report file. The listing must leave it out, because only regular
    // files count.
    ASSERT_TRUE(QDir(folder).mkdir("S.shop.reports.dir.rpt"));

    // Bare file names without the folder come back in ascending order. "a.b" comes before "b" even
    // though "b" was created first, and the ".sql", ".deleted", "reportsx", other-folder and
    // prefix-only files are all left out.
    EXPECT_EQ(reports::ListReportFiles(folder, "S.shop.reports"),
              (QStringList{"S.shop.reports.a.b.rpt", "S.shop.reports.b.rpt"}));
    // Taken literally, "*" matches only the file that really holds a star.
    EXPECT_EQ(reports::ListReportFiles(folder, "S.sh*p.reports"), QStringList{"S.sh*p.reports.star.rpt"});
    // As a wildcard, "?" would match the "h" of "shop". As plain text it matches nothing.
    EXPECT_EQ(reports::ListReportFiles(folder, "S.s?op.reports"), QStringList());
    // The brackets are plain characters here, not a class matching "h", so only the file with
    // "[h]" in its name is found.
    EXPECT_EQ(reports::ListReportFiles(folder, "S.s[h]op.reports"), QStringList{"S.s[h]op.reports.br.rpt"});
    // The folder prefix with its dot and the ".rpt" extension are both stripped, and the dot
    // inside the report name stays.
    EXPECT_EQ(reports::ReportNameFromFile("S.shop.reports.a.b.rpt", "S.shop.reports"), "a.b");
}

// ---- the ".param" file ----------------------------------------------------------------------

QByteArray le32(qint32 v)
{
    // Emits the four bytes least significant first. Casting to quint32 makes the shift logical for
    // negatives, so -2 gives FE FF FF FF.
    QByteArray b;
    for (int i = 0; i < 4; ++i)
        b += char((quint32(v) >> (8 * i)) & 0xff);
    return b;
}

QByteArray le16(qint16 v)
{
    // Two bytes, low byte first, in the same order as le32.
    return QByteArray() + char(v & 0xff) + char((quint16(v) >> 8) & 0xff);
}

QByteArray field(qint32 size, qint16 type, const QByteArray& name)
{
    // A field descriptor holds a 32-bit size, a 16-bit type, and a 16-bit name length that counts
    // the terminating zero, followed by the name and that zero. For example, "Order" is stored
    // with length 6.
    return le32(size) + le16(type) + le16(qint16(name.size() + 1)) + name + '\0';
}

QByteArray text(const QByteArray& value)
{
    // A stored text is a 32-bit length that includes the trailing zero, then the bytes and the
    // zero. An empty text is 01 00 00 00 00.
    return le32(qint32(value.size() + 1)) + value + '\0';
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    // An unreadable file gives "<missing>" rather than an empty array, so it cannot pass for an
    // empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The layout to the byte, written out by hand: header, five field
// descriptors, then the rows in ascending Order with the missing Order first.
TEST(ReportParamFileTest, WritesTheFiveFieldsAndRowsInAscendingOrder)
{
    // The rows are passed with Order 7 first, yet the file must hold the row without an Order
    // first.
    const QString path = store::programFolder() + "layout.param";
    ASSERT_TRUE(
        reports::WriteParamFile(path, {{7, "id", "Integer", "5", "Id?"}, {std::nullopt, "", "", "", ""}}));

    // The header is "Ver", eight version bytes and a field count of 5. The text fields are 33 and
    // 17 bytes wide, which is one more than the 32 and 16 characters the round trip keeps.
    const QByteArray expected = QByteArray("Ver") + QByteArray::fromHex("CDCCCCCCCCCCFC3F") + le32(5) +
                                field(4, 3, "Order") + field(33, 1, "Name") + field(17, 1, "Type") +
                                field(17, 1, "DefaultValue") + field(33, 1, "InputText") +
                                // the row without an Order: flag 0 and four zero bytes, four empty texts
                                QByteArray(1, '\0') + le32(0) + text("") + text("") + text("") + text("") +
                                // Order 7
                                QByteArray(1, '\1') + le32(7) + text("id") + text("Integer") + text("5") +
                                text("Id?");
    // Comparing space-separated hex makes a failure show the differing bytes one by one.
    EXPECT_EQ(readAll(path).toHex(' '), expected.toHex(' '));
}

TEST(ReportParamFileTest, RoundTripSortsByOrderAndCutsTextsToTheirFields)
{
    // The "trip" subfolder does not exist beforehand, so writing must create it.
    const QString path = store::programFolder() + "trip/sales.param"; // the folder is created
    const QString long40 = QString(40, 'n');
    const std::vector<ReportParam> written = {
        {3, "to", "Date", "2024-12-31", "Up to"},
        {1, "from", "Date", "2024-01-01", "From date"},
        {1, "same", "String", "", ""}, // equal Order: stays after "from"
        {-2, long40, QString(20, 't'), QString(20, 'd'), long40},
        {std::nullopt, "nameless order", "", "", ""},
    };
    ASSERT_TRUE(reports::WriteParamFile(path, written));

    const std::optional<std::vector<ReportParam>> read = reports::ReadParamFile(path);
    ASSERT_TRUE(read.has_value());
    // A row with no Order sorts before every number, even -2. The two Order 1 rows keep their
    // written order. Name and InputText are cut to 32 characters, and Type and DefaultValue to 16.
    const std::vector<ReportParam> expected = {
        {std::nullopt, "nameless order", "", "", ""},
        {-2, QString(32, 'n'), QString(16, 't'), QString(16, 'd'), QString(32, 'n')},
        {1, "from", "Date", "2024-01-01", "From date"},
        {1, "same", "String", "", ""},
        {3, "to", "Date", "2024-12-31", "Up to"},
    };
    EXPECT_EQ(*read, expected);
}

TEST(ReportParamFileTest, MissingOrIncorrectFilesReadAsNothingWithTheReason)
{
    QString error;
    // A file that does not exist yields no value but still fills in a reason.
    EXPECT_FALSE(reports::ReadParamFile(store::programFolder() + "none.param", &error).has_value());
    EXPECT_FALSE(error.isEmpty());

    const QString bad = store::programFolder() + "bad.param";
    QFile file(bad);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // A header for one field whose name length says 300, followed by 300 bytes of 'x' and nothing
    // more. The reader refuses it with a fixed message.
    file.write(QByteArray("Ver") + QByteArray::fromHex("CDCCCCCCCCCCFC3F") + le32(1) + le32(4) + le16(3) +
               le16(300) + QByteArray(300, 'x'));
    file.close();
    // Cleared so the check sees only the message from this read, not the one left by the missing
    // file.
    error.clear();
    EXPECT_FALSE(reports::ReadParamFile(bad, &error).has_value());
    EXPECT_EQ(error, "The data is incorrect");
}

} // namespace
