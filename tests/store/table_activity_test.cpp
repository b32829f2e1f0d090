/*
 * Tests TableActivity, a store of last-shown times per object key kept in a BinaryTable file with
 * an Object string field and a LastShow date-time field. A store becomes open by loading a file or
 * by being given a row through addIfMissing or touch. Save writes only an open store, and a closed
 * one returns true without creating anything. A file that fails to load is renamed to a free
 * .damaged name and the store closes. Lookups match the first row whose key is exactly equal after
 * both sides are cut to at most 255 bytes.
 */
#include "store/table_activity.h"

#include "store/binary_table.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using store::BinaryTable;
using store::TableActivity;
using LoadResult = TableActivity::LoadResult;

// Ordinary-length keys used throughout. They share every part but the last, so a lookup that
// matched loosely would mix them up.
const QString kOrders = QStringLiteral("Ostrel.Main.shop.tables.orders");
const QString kItems = QStringLiteral("Ostrel.Main.shop.tables.items");

QDateTime at(const char* iso)
{
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODateWithMs);
}

class TableActivityTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    // Defaults to the store's own file name inside this test's temporary folder, so every test
    // starts with no file.
    QString path(const QString& name = TableActivity::fileName()) const { return m_dir.filePath(name); }

    // ASSERT_* inside a void helper returns only from the helper, so the calling test carries on
    // after a failed write.
    void writeRaw(const QByteArray& bytes, const QString& name = TableActivity::fileName()) const
    {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    QByteArray readRaw(const QString& name) const
    {
        QFile file(path(name));
        // A file that cannot be opened reads as an empty array.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // An activity file written directly, for row orders the store itself
    // never makes (duplicate keys).
    void writeActivityFile(const std::vector<std::pair<QString, QDateTime>>& rows) const
    {
        // Uses the two fields the store accepts, Object as a 256-wide string and LastShow as an
        // 8-wide date-time, so load takes the file even with duplicate keys that addIfMissing and
        // touch never produce.
        BinaryTable table;
        table.fields = {{QStringLiteral("Object"), BinaryTable::String, 256},
                        {QStringLiteral("LastShow"), BinaryTable::DateTime, 8}};
        // Rows are written in the order given, which the lookup test relies on.
        for (const auto& [object, when] : rows)
            table.rows.push_back({object, when});
        ASSERT_TRUE(table.write(path()));
    }

    QTemporaryDir m_dir;
};

TEST_F(TableActivityTest, SaveAndLoadRoundTrip)
{
    // Three rows: one from addIfMissing, one from touch, and one with a non-ASCII key on a leap
    // day with milliseconds. All must come back equal, in order, and in local time.
    TableActivity activity;
    activity.addIfMissing(kOrders, at("2024-01-02T03:04:05.678"));
    activity.touch(kItems, at("2023-12-31T23:59:59.999"));
    activity.addIfMissing(QStringLiteral("Ostrel.Main.bücher.tables.titel"), at("2000-02-29T12:00:00.001"));
    ASSERT_TRUE(activity.save(path()));

    TableActivity loaded;
    EXPECT_EQ(loaded.load(path()), LoadResult::Loaded);
    EXPECT_TRUE(loaded.isOpen());
    EXPECT_TRUE(loaded.damagedPath().isEmpty());
    ASSERT_EQ(loaded.rows().size(), activity.rows().size());
    for (size_t i = 0; i < activity.rows().size(); ++i) {
        EXPECT_EQ(loaded.rows()[i].object, activity.rows()[i].object);
        EXPECT_EQ(loaded.rows()[i].lastShow, activity.rows()[i].lastShow);
        EXPECT_EQ(loaded.rows()[i].lastShow.timeSpec(), Qt::LocalTime);
    }

    // Loading replaces the rows.
    TableActivity other;
    // The row added before loading must be gone afterwards: load replaces the rows and does not
    // merge them.
    other.touch(QStringLiteral("Ostrel.Other.db.tables.t"), at("2024-01-01T00:00:00"));
    EXPECT_EQ(other.load(path()), LoadResult::Loaded);
    EXPECT_EQ(other.rows().size(), activity.rows().size());
    EXPECT_FALSE(other.lastShow(QStringLiteral("Ostrel.Other.db.tables.t")));
}

// A missing file gives NoFile, not Damaged. The store stays closed, so save succeeds yet leaves
// the folder empty, with no file, temporary file or aside copy.
TEST_F(TableActivityTest, NoFileLeavesTheStoreClosedAndSavesNothing)
{
    TableActivity activity;
    EXPECT_EQ(activity.load(path()), LoadResult::NoFile);
    EXPECT_FALSE(activity.isOpen());
    EXPECT_TRUE(activity.rows().empty());
    EXPECT_TRUE(activity.damagedPath().isEmpty());

    EXPECT_TRUE(activity.save(path()));
    EXPECT_FALSE(QFileInfo::exists(path()));
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
}

TEST_F(TableActivityTest, AnOpenStoreWithoutRowsIsSaved)
{
    // A file with fields but no rows still opens the store. Save then recreates the deleted file,
    // and a fresh store can load it.
    writeActivityFile({});
    TableActivity activity;
    EXPECT_EQ(activity.load(path()), LoadResult::Loaded);
    EXPECT_TRUE(activity.isOpen());
    ASSERT_TRUE(QFile::remove(path()));
    EXPECT_TRUE(activity.save(path()));
    EXPECT_EQ(TableActivity().load(path()), LoadResult::Loaded);
}

TEST_F(TableActivityTest, DamagedFilesAreMovedAsideAndNeverOverwritten)
{
    TableActivity valid;
    valid.touch(kOrders, at("2024-01-02T03:04:05"));
    valid.touch(kItems, at("2024-01-03T03:04:05"));
    ASSERT_TRUE(valid.save(path(QStringLiteral("valid.bin"))));
    const QByteArray validBytes = readRaw(QStringLiteral("valid.bin"));

    // Three tables that are well-formed BinaryTables but that the store must reject: an extra
    // field, LastShow typed as a string, and the two fields in swapped order.
    BinaryTable otherFields;
    otherFields.fields = {{QStringLiteral("Object"), BinaryTable::String, 256},
                          {QStringLiteral("LastShow"), BinaryTable::DateTime, 8},
                          {QStringLiteral("Extra"), BinaryTable::Integer, 4}};
    BinaryTable wrongType;
    wrongType.fields = {{QStringLiteral("Object"), BinaryTable::String, 256},
                        {QStringLiteral("LastShow"), BinaryTable::String, 8}};
    BinaryTable swapped;
    swapped.fields = {{QStringLiteral("LastShow"), BinaryTable::DateTime, 8},
                      {QStringLiteral("Object"), BinaryTable::String, 256}};

    struct Case
    {
        const char* what;
        QByteArray bytes;
    };
    // The cut copies end inside a record (three bytes short) or inside the header (first 10
    // bytes). Like the zero-byte file, they must load as Damaged and not as NoFile.
    const Case cases[] = {
        {"garbage", "not a table at all"},
        {"truncated in a record", validBytes.left(validBytes.size() - 3)},
        {"truncated in the header", validBytes.left(10)},
        {"zero bytes", QByteArray()},
        {"a third field", otherFields.toBytes()},
        {"LastShow as a string", wrongType.toBytes()},
        {"fields swapped", swapped.toBytes()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString file = dir.filePath(TableActivity::fileName());

        TableActivity activity;
        // Opening the store with a row first shows that a damaged load both drops the rows and
        // closes the store.
        activity.touch(kOrders, at("2024-05-05T05:05:05")); // open, with a row
        QByteArray seen[2];
        for (int round = 0; round < 2; ++round) {
            {
                QFile out(file);
                ASSERT_TRUE(out.open(QIODevice::WriteOnly));
                // Round 0 appends "0" repeated zero times, which is nothing, and round 1 appends
                // "1". The two files therefore differ even for the zero-byte case, and the second
                // aside copy has to take .damaged.2 because .damaged is already there.
                seen[round] = c.bytes + QByteArray::number(round).repeated(round); // two different files
                ASSERT_EQ(out.write(seen[round]), seen[round].size());
            }
            EXPECT_EQ(activity.load(file), LoadResult::Damaged);
            EXPECT_FALSE(activity.isOpen());
            EXPECT_TRUE(activity.rows().empty());
            EXPECT_FALSE(QFileInfo::exists(file));
            const QString aside =
                file + (round == 0 ? QStringLiteral(".damaged") : QStringLiteral(".damaged.2"));
            EXPECT_EQ(activity.damagedPath(), aside);
        }

        // Both damaged files keep their bytes; a closed store writes nothing.
        for (int round = 0; round < 2; ++round) {
            QFile in(file + (round == 0 ? QStringLiteral(".damaged") : QStringLiteral(".damaged.2")));
            ASSERT_TRUE(in.open(QIODevice::ReadOnly));
            EXPECT_EQ(in.readAll(), seen[round]);
        }
        // After a damaged load the store is closed, so save returns true and does not recreate the
        // file.
        EXPECT_TRUE(activity.save(file));
        EXPECT_FALSE(QFileInfo::exists(file));

        // A good load afterwards clears damagedPath.
        ASSERT_TRUE(valid.save(file));
        EXPECT_EQ(activity.load(file), LoadResult::Loaded);
        EXPECT_TRUE(activity.damagedPath().isEmpty());
        EXPECT_EQ(activity.rows().size(), 2u);
    }
}

TEST_F(TableActivityTest, LookupsUseTheFirstRowWithTheExactKey)
{
    const QDateTime first = at("2024-01-01T10:00:00");
    const QDateTime second = at("2024-02-01T10:00:00");
    const QDateTime upper = at("2024-03-01T10:00:00");
    // The file holds kOrders, then its upper-case form, then kOrders again with a later time. A
    // lookup must return the first exact match: a change in letter case, a trailing space or a
    // one-character-shorter key finds nothing.
    writeActivityFile({{kOrders, first}, {kOrders.toUpper(), upper}, {kOrders, second}});

    TableActivity activity;
    ASSERT_EQ(activity.load(path()), LoadResult::Loaded);
    EXPECT_EQ(activity.lastShow(kOrders), first);
    EXPECT_EQ(activity.lastShow(kOrders.toUpper()), upper);
    EXPECT_FALSE(activity.lastShow(QStringLiteral("Ostrel.Main.shop.tables.Orders")));
    EXPECT_FALSE(activity.lastShow(kOrders + QLatin1Char(' ')));
    EXPECT_FALSE(activity.lastShow(kOrders.chopped(1)));

    // touch renews only the first of them.
    const QDateTime renewed = at("2024-04-01T10:00:00.250");
    // Touch renews row 0 only. The later duplicate at index 2 keeps its own time and no row is
    // added.
    activity.touch(kOrders, renewed);
    ASSERT_EQ(activity.rows().size(), 3u);
    EXPECT_EQ(activity.rows()[0].lastShow, renewed);
    EXPECT_EQ(activity.rows()[1].lastShow, upper);
    EXPECT_EQ(activity.rows()[2].lastShow, second);
}

TEST_F(TableActivityTest, AddIfMissingKeepsRowsAndTouchRenewsThem)
{
    const QDateTime t1 = at("2024-01-01T10:00:00");
    const QDateTime t2 = at("2024-01-05T10:00:00");
    const QDateTime t3 = at("2024-01-09T10:00:00");

    // On a fresh store addIfMissing opens it and adds the row. A second addIfMissing for the same
    // key keeps t1, while touch overwrites it with t3.
    TableActivity activity;
    EXPECT_FALSE(activity.lastShow(kOrders));
    activity.addIfMissing(kOrders, t1);
    EXPECT_TRUE(activity.isOpen());
    activity.addIfMissing(kOrders, t2);
    EXPECT_EQ(activity.lastShow(kOrders), t1);
    ASSERT_EQ(activity.rows().size(), 1u);

    activity.touch(kOrders, t3);
    EXPECT_EQ(activity.lastShow(kOrders), t3);
    EXPECT_EQ(activity.rows().size(), 1u);

    TableActivity touched;
    touched.touch(kItems, t2); // opens the store and adds the row
    EXPECT_TRUE(touched.isOpen());
    // Touch adds a key it does not find at the end, after kItems.
    touched.touch(kOrders, t1); // a new key goes to the end
    ASSERT_EQ(touched.rows().size(), 2u);
    EXPECT_EQ(touched.rows()[1].object, kOrders);
    EXPECT_EQ(touched.lastShow(kItems), t2);
}

TEST_F(TableActivityTest, LongKeysAreStoredAndComparedByTheirFirst255Bytes)
{
    struct Case
    {
        const char* what;
        QString key;
        QString stored;
    };
    // The prefix is 24 ASCII bytes, so the key is 324 bytes and is stored as its first 255
    // characters.
    const QString ascii = QStringLiteral("Ostrel.Main.shop.tables.") + QString(300, QLatin1Char('t'));
    const QString umlauts =
        QStringLiteral("Ostrel.Main.shop.tables.") + QString(200, QChar(0xE4)); // 2 bytes each
    const Case cases[] = {
        {"ASCII", ascii, ascii.left(255)},
        // 24 ASCII bytes, then 115 two-byte characters: 254 bytes.
        {"two-byte characters", umlauts, umlauts.left(24 + 115)},
        {"exactly 255", ascii.left(255), ascii.left(255)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QDateTime when = at("2024-06-01T08:00:00.500");
        TableActivity activity;
        // Both the full key and the stored prefix must find the row, because keys are cut the same
        // way before comparing.
        activity.addIfMissing(c.key, when);
        ASSERT_EQ(activity.rows().size(), 1u);
        EXPECT_EQ(activity.rows()[0].object, c.stored);
        EXPECT_EQ(activity.lastShow(c.key), when);
        EXPECT_EQ(activity.lastShow(c.stored), when);
        ASSERT_TRUE(activity.save(path()));

        TableActivity loaded;
        ASSERT_EQ(loaded.load(path()), LoadResult::Loaded);
        ASSERT_EQ(loaded.rows().size(), 1u);
        EXPECT_EQ(loaded.rows()[0].object, c.stored);
        EXPECT_EQ(loaded.lastShow(c.key), when);
        // After a reload, addIfMissing with the full key must find the stored row and add nothing.
        // A key one character shorter than the stored one must not match.
        loaded.addIfMissing(c.key, at("2025-01-01T00:00:00"));
        EXPECT_EQ(loaded.rows().size(), 1u);
        EXPECT_FALSE(loaded.lastShow(c.stored.chopped(1)));
    }
}

TEST_F(TableActivityTest, SaveFailsWhenTheFileCannotBeWritten)
{
    // A plain file named "plain" takes the place of the folder, so a path inside it cannot be
    // written and save must return false.
    writeRaw("a plain file", QStringLiteral("plain"));
    TableActivity activity;
    activity.touch(kOrders, at("2024-01-01T00:00:00"));
    EXPECT_FALSE(activity.save(path(QStringLiteral("plain/Hide.bin"))));
}

} // namespace
