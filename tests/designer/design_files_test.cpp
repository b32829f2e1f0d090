// The design file (".dbd") and table files (".dbt"): what is written, what is
// read back, and how odd or damaged files read. Real files in the test
// program's folder.
#include "designer/design_files.h"

#include "store/binary_table.h"
#include "store/ini_file.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using designer::DesignColumn;
using designer::DesignValues;
using designer::TableBoxValues;

// Gives "<missing>" rather than empty bytes when the file cannot be opened, so a missing file
// never compares equal to an expected zero-byte file.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The ASSERT returns only from this helper, and the calling test goes on. Truncate makes a shorter
// write replace longer old content completely.
void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(bytes);
}

// Every key of the file as "Section/Key=value", in file order.
QStringList entries(const QString& path)
{
    // Loads the whole file, then walks sections and keys in the order the file holds them, so
    // comparing two such lists also compares the order.
    const store::IniFile ini = store::IniFile::load(path);
    QStringList all;
    for (const QString& section : ini.sections())
        for (const QString& key : ini.keys(section))
            all << section + '/' + key + '=' + ini.value(section, key);
    return all;
}

// Each test gets its own temporary folder, which is removed with the fixture. The Designs folder
// path ends in a slash because file names are appended to it directly.
class DesignFilesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        folder = dir.path() + "/Designs/";
        ASSERT_TRUE(QDir().mkpath(folder));
        path = folder + "shop.dbd";
    }

    // Every box shares the design's host, database, user, password and port; only the table name,
    // the geometry and the columns differ. The password is filled in so that tests can check it
    // never reaches a file.
    TableBoxValues box(const QString& table, QRect geometry, std::vector<DesignColumn> columns = {}) const
    {
        return {"db.example", "shop", table, "alice", "s3cret", "3307", geometry, std::move(columns)};
    }

    QTemporaryDir dir;
    QString folder;
    QString path;
    // Values in the order of the General keys checked below: Name, Host, Database, User, Pass,
    // Port.
    const DesignValues design{"shop", "db.example", "shop", "alice", "s3cret", "3307"};
    // Two columns in the seven-field order of the table file, as listed in the field-layout test.
    // Only the first has its first flag set, and the second carries a default.
    const std::vector<DesignColumn> orderColumns{
        {1, "id", "int(11)", "NO", "", true, false},
        {2, "customer", "varchar(40)", "YES", "anon", false, false},
    };
};

TEST_F(DesignFilesTest, ThreeBoxesWriteElevenKeysEachInOrderAndNoPassword)
{
    const std::vector<TableBoxValues> boxes = {box("orders", {10, 20, 215, 192}, orderColumns),
                                               box("items", {300, 40, 180, 150}),
                                               box("customers", {5, 400, 215, 192})};
    QString error;
    ASSERT_TRUE(designer::SaveDesign(path, design, boxes, folder, &error)) << error.toStdString();

    const store::IniFile ini = store::IniFile::load(path);
    EXPECT_EQ(ini.sections(), (QStringList{"General", "Tables"}));
    EXPECT_EQ(ini.keys("General"), (QStringList{"Name", "Host", "Database", "User", "Pass", "Port"}));
    const QStringList keys = ini.keys("Tables");
    // Three boxes of eleven keys each make 33.
    ASSERT_EQ(keys.size(), 33);
    const QStringList order = {"TableFile", "TableHost",     "TableDatabase", "TableName",
                               "TableUser", "TablePassword", "TablePort",     "TableX",
                               "TableY",    "TableW",        "TableH"};
    for (int i = 0; i < 33; ++i)
        EXPECT_EQ(keys[i], order[i % 11] + QString("00000%1").arg(i / 11));
    // Key index 32 belongs to box 2, so the last key carries that box's suffix.
    EXPECT_TRUE(keys.last().endsWith("000002"));
    // The table file name joins the design name, "table", host, database and table name with dots,
    // under the Designs folder.
    EXPECT_EQ(ini.value("Tables", "TableFile000000"), folder + "shop.table.db.example.shop.orders.dbt");
    EXPECT_EQ(ini.value("Tables", "TableX000001"), "300");
    EXPECT_EQ(ini.value("Tables", "TableH000002"), "192");

    // The passwords are nowhere in the files.
    EXPECT_EQ(ini.value("General", "Pass", "missing"), "");
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(ini.value("Tables", designer::TableKey("TablePassword", i), "missing"), "");
    // Scans every file in the folder, the table files included, for the password text.
    for (const QString& name : QDir(folder).entryList(QDir::Files))
        EXPECT_FALSE(readAll(folder + name).contains("s3cret")) << name.toStdString();

    // Read back: everything but the passwords.
    const designer::LoadedDesign loaded = designer::LoadDesign(path);
    EXPECT_FALSE(loaded.incomplete());
    EXPECT_TRUE(loaded.fileError.isEmpty());
    // What is loaded back must equal what was saved, with the passwords cleared, because the files
    // never hold a password.
    DesignValues expected = design;
    expected.Pass.clear();
    EXPECT_EQ(loaded.values, expected);
    ASSERT_EQ(loaded.boxes.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        TableBoxValues want = boxes[i];
        want.TablePassword.clear();
        EXPECT_EQ(loaded.boxes[i], want) << i;
    }
}

TEST_F(DesignFilesTest, SavingAgainChangesOnlyTheMovedBoxesPlaceAndRewritesEveryTableFile)
{
    std::vector<TableBoxValues> boxes = {box("orders", {10, 20, 215, 192}, orderColumns),
                                         box("items", {300, 40, 180, 150}, orderColumns)};
    ASSERT_TRUE(designer::SaveDesign(path, design, boxes, folder, nullptr));
    const QStringList before = entries(path);
    // Two boxes of different tables map to two different table files.
    const QString orders = designer::TableFilePath(folder, "shop", boxes[0]);
    const QString items = designer::TableFilePath(folder, "shop", boxes[1]);
    const QByteArray ordersBytes = readAll(orders);
    // One table file is damaged and the other deleted before the second save. The checks at the
    // end show that the save writes both again from the boxes' columns, and both boxes hold the
    // same columns, so both files equal the first bytes.
    writeAll(orders, "damaged");
    QFile::remove(items);

    boxes[1].geometry.moveTo(77, 88);
    ASSERT_TRUE(designer::SaveDesign(path, design, boxes, folder, nullptr));
    QStringList expected = before;
    expected.replaceInStrings("Tables/TableX000001=300", "Tables/TableX000001=77");
    expected.replaceInStrings("Tables/TableY000001=40", "Tables/TableY000001=88");
    // Makes sure both replacements matched. Otherwise the comparison below could pass without
    // testing the move at all.
    ASSERT_NE(expected, before);
    EXPECT_EQ(entries(path), expected);
    EXPECT_EQ(readAll(orders), ordersBytes);
    EXPECT_EQ(readAll(items), ordersBytes);
}

TEST_F(DesignFilesTest, SavingKeepsKeysItDoesNotWrite)
{
    writeAll(path, "[General]\nName=old\nComment=kept\n[Other]\nx=1\n");
    // Keys the save does not know about, such as Comment and the section Other, survive in their
    // places. Name is overwritten where it stands, and the General keys the file lacked are added
    // after Comment.
    ASSERT_TRUE(designer::SaveDesign(path, design, {}, folder, nullptr));
    const store::IniFile ini = store::IniFile::load(path);
    EXPECT_EQ(ini.keys("General"),
              (QStringList{"Name", "Comment", "Host", "Database", "User", "Pass", "Port"}));
    EXPECT_EQ(ini.value("General", "Name"), "shop");
    EXPECT_EQ(ini.value("Other", "x"), "1");
}

// The "Tables" lines are taken by position, eleven to a box; the key names
// are not looked at, and the place and size fall back to 1, 1, 70 and 1.
TEST_F(DesignFilesTest, TablesLinesReadByPositionWithDefaultsForTextThatIsNoNumber)
{
    const QString table = folder + "t.dbt";
    // One table file serves every case, since only the design file changes between cases.
    ASSERT_TRUE(designer::ColumnsToTable(orderColumns).write(table));

    struct Case
    {
        const char* name;
        QStringList xywh; // the last four of the eleven lines
        int extraLines;
        QRect geometry;
    };
    // "twelve lines" adds a twelfth line, and since boxes are taken eleven lines at a time, the
    // leftover line makes no second box. In the last case, "12px" and "3.5" fall back to 1 and 70,
    // while "-5" and " 40 " read as numbers.
    const std::vector<Case> cases = {
        {"numbers", {"10", "20", "215", "192"}, 0, {10, 20, 215, 192}},
        {"twelve lines: the twelfth is ignored", {"10", "20", "215", "192"}, 1, {10, 20, 215, 192}},
        {"abc width", {"10", "20", "abc", "192"}, 0, {10, 20, 70, 192}},
        {"abc height", {"10", "20", "215", "abc"}, 0, {10, 20, 215, 1}},
        {"abc place", {"abc", "", "215", "192"}, 0, {1, 1, 215, 192}},
        {"number followed by text", {"12px", "-5", "3.5", " 40 "}, 0, {1, -5, 70, 40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A complete General section, so incomplete() stays false and only the Tables lines vary.
        QByteArray text = "[General]\nName=n\nHost=h\nDatabase=d\nUser=u\nPass=\nPort=1\n[Tables]\n";
        const QStringList first = {table, "h", "d", "orders", "u", "", "1"};
        int n = 0;
        for (const QString& value : first + c.xywh)
            text += QString("Any%1=%2\n").arg(n++).arg(value).toUtf8();
        for (int i = 0; i < c.extraLines; ++i)
            text += "TableFile000001=" + table.toUtf8() + "\n";
        writeAll(path, text);

        const designer::LoadedDesign loaded = designer::LoadDesign(path);
        ASSERT_EQ(loaded.boxes.size(), 1u);
        EXPECT_EQ(loaded.boxes[0].geometry, c.geometry);
        EXPECT_EQ(loaded.boxes[0].TableName, "orders");
        EXPECT_EQ(loaded.boxes[0].columns, orderColumns);
        EXPECT_FALSE(loaded.incomplete());
    }
}

TEST_F(DesignFilesTest, AMissingOrErrorGeneralKeyLoadsTheBoxesAndMarksTheDesignIncomplete)
{
    const QString table = folder + "t.dbt";
    ASSERT_TRUE(designer::ColumnsToTable(orderColumns).write(table));
    // Eleven lines for one box; the last four give the geometry 5, 6, 7, 8 that the test expects
    // back.
    const QByteArray tables = "[Tables]\nTableFile000000=" + table.toUtf8() +
                              "\nb=h\nc=d\nd=orders\ne=u\nf=\ng=1\nh=5\ni=6\nj=7\nk=8\n";
    const QStringList keys = {"Name", "Host", "Database", "User", "Pass", "Port"};
    for (const QString& key : keys) {
        // Each General key is either left out or set to the text "ERROR". Both make the design
        // incomplete, yet the box still loads.
        for (const bool asErrorText : {false, true}) {
            SCOPED_TRACE((key + (asErrorText ? " = ERROR" : " missing")).toStdString());
            QByteArray general = "[General]\n";
            for (const QString& k : keys) {
                if (k != key)
                    general += (k + "=v\n").toUtf8();
                else if (asErrorText)
                    general += (k + "=ERROR\n").toUtf8();
            }
            writeAll(path, general + tables);
            const designer::LoadedDesign loaded = designer::LoadDesign(path);
            EXPECT_TRUE(loaded.incomplete());
            ASSERT_EQ(loaded.boxes.size(), 1u);
            EXPECT_EQ(loaded.boxes[0].geometry, QRect(5, 6, 7, 8));
        }
    }
    // The text shown to the user when a design loads incomplete.
    EXPECT_EQ(designer::CantLoadDesignText(), "Error!\r\n\r\nCan't load TornquilDesign file!");
}

TEST_F(DesignFilesTest, ATableFileThatCannotBeReadStopsTheLoadingAfterTheBoxesBeforeIt)
{
    const QString good = folder + "good.dbt";
    const QString empty = folder + "empty.dbt";
    const QString damaged = folder + "damaged.dbt";
    ASSERT_TRUE(designer::ColumnsToTable(orderColumns).write(good));
    writeAll(empty, {});
    writeAll(damaged, "Ver and nothing else");
    struct Case
    {
        const char* name;
        QStringList files;
        size_t boxes;
        bool error;
    };
    // A zero-byte file reads as a box without columns and raises no error. A damaged or missing
    // file stops the loading after the box before it, so the good box after it is not loaded and
    // fileError is set.
    const std::vector<Case> cases = {
        {"zero-byte table file: an empty column list", {empty, good}, 2, false},
        {"damaged", {good, damaged, good}, 1, true},
        {"missing", {good, folder + "gone.dbt", good}, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray text = "[General]\nName=n\nHost=h\nDatabase=d\nUser=u\nPass=\nPort=1\n[Tables]\n";
        int line = 0;
        for (const QString& file : c.files) {
            // Eleven lines per file: the file path, host, database, table, user, an empty password
            // and the port, then geometry 1, 2, 3, 4.
            for (const QString& value :
                 {file, QString("h"), QString("d"), QString("t"), QString("u"), QString(), QString("1"),
                  QString("1"), QString("2"), QString("3"), QString("4")})
                text += QString("k%1=%2\n").arg(line++).arg(value).toUtf8();
        }
        writeAll(path, text);
        const designer::LoadedDesign loaded = designer::LoadDesign(path);
        EXPECT_EQ(loaded.boxes.size(), c.boxes);
        EXPECT_EQ(!loaded.fileError.isEmpty(), c.error) << loaded.fileError.toStdString();
        if (!loaded.boxes.empty()) {
            // Only the zero-byte case has a first box without columns.
            EXPECT_EQ(loaded.boxes.front().columns.empty(), QString(c.name).startsWith("zero"));
        }
    }
}

TEST_F(DesignFilesTest, TableFilesHoldTheSevenFieldsAndBooleansAsFlagAndSixteenBits)
{
    const store::BinaryTable table = designer::ColumnsToTable(orderColumns);
    QStringList names;
    for (const store::BinaryTable::Field& f : table.fields)
        names << QString("%1:%2:%3").arg(f.name).arg(f.type).arg(f.size);
    EXPECT_EQ(names, (QStringList{"Ordinal:3:4", "Field:1:65", "Type:1:65", "NULL:1:17", "Default:1:17",
                                  "Primary:5:2", "Key:5:2"}));
    const QByteArray bytes = table.toBytes();
    // The first row ends with Primary true and Key false.
    const QByteArray firstRowEnd = QByteArray("\x01\x01\x00\x01\x00\x00", 6);
    EXPECT_TRUE(bytes.contains(firstRowEnd));
    // Reading the bytes back gives the same columns, so the layout survives a round trip.
    EXPECT_EQ(designer::ColumnsFromTable(*store::BinaryTable::read(bytes)), orderColumns);

    // A box that was never described writes a zero-byte file.
    TableBoxValues empty = box("fresh", {1, 1, 215, 192});
    ASSERT_TRUE(designer::SaveDesign(path, design, {empty}, folder, nullptr));
    // A box without columns writes a zero-byte file, which loads again as an empty column list.
    EXPECT_EQ(readAll(designer::TableFilePath(folder, "shop", empty)), QByteArray());
}

TEST_F(DesignFilesTest, TableFilesStayInTheDesignsFolderWhateverTheNames)
{
    TableBoxValues odd = box("../../escape", {1, 1, 215, 192}, orderColumns);
    odd.TableDatabase = "a/b\\c%2F";
    const QString file = designer::TableFilePath(folder, "shop", odd);
    // Each part is percent-escaped. "/" becomes %2F and "\" becomes %5C, and "%" itself becomes
    // %25, so "%2F" already in a name turns into "%252F" and cannot pass for an escaped slash. The
    // "..." is the dot separator followed by the table name's "..".
    EXPECT_EQ(file, folder + "shop.table.db.example.a%2Fb%5Cc%252F...%2F..%2Fescape.dbt");
    ASSERT_TRUE(designer::SaveDesign(path, design, {odd}, folder, nullptr));
    // Only the design file and one table file exist, so nothing was written under another folder.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 2);
    EXPECT_EQ(designer::LoadDesign(path).boxes.at(0).TableName, "../../escape");
}

TEST_F(DesignFilesTest, ADesignFileThatCannotBeReadIsNotOverwritten)
{
    // A folder where the design file should be.
    ASSERT_TRUE(QDir().mkpath(path));
    QString error;
    EXPECT_FALSE(designer::SaveDesign(path, design, {}, folder, &error));
    EXPECT_FALSE(error.isEmpty());
    // The save fails with an error and leaves the folder in place.
    EXPECT_TRUE(QFileInfo(path).isDir());
}

TEST(DesignNamesTest, NamesThatWouldLeaveTheDesignsFolderAreRefused)
{
    // "..x" is accepted, since dots at the start are no path step as long as no separator follows.
    for (const char* good : {"shop", "a.b", "with space", "..x"})
        EXPECT_TRUE(designer::IsValidDesignName(good)) << good;
    // Refused: the empty name, both path separators, the other reserved file-name characters and a
    // line break.
    for (const char* bad :
         {"", "a/b", "../up", "a\\b", "a:b", "a*b", "a?b", "a\"b", "a<b", "a>b", "a|b", "a\nb"})
        EXPECT_FALSE(designer::IsValidDesignName(bad)) << bad;
    EXPECT_EQ(designer::TableKey("TableX", 0), "TableX000000");
    // The index is padded to six digits, so 12 becomes "000012".
    EXPECT_EQ(designer::TableKey("TableX", 12), "TableX000012");
}

} // namespace
