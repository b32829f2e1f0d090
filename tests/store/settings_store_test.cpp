/*
 * Tests store::SettingsStore against a file of bracketed group headers and name=tag:value lines,
 * as the raw bytes used here show. The fixture gives each test a fresh temporary folder and
 * helpers that write or read the file's bytes directly. Most tests write through one store and
 * then check through a second store or the raw bytes, so each check covers both what reads return
 * and what reached the disk. Both hand-written files and files written by the store are parsed,
 * and after a write every byte the test did not touch is compared exactly.
 */
#include "store/settings_store.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <vector>

namespace {

using store::SettingsStore;

class SettingsStoreTest : public ::testing::Test
{
protected:
    // ASSERT here stops the test before any store is built when the temporary folder could not be
    // created.
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    // The file lies one folder below the temporary root, and that folder does not exist until
    // writeRaw or a store write creates it, which the missing-file test relies on.
    QString path() const { return m_dir.filePath(QStringLiteral("Penwick/Ostrel.conf")); }

    // Creates the folder first, then opens with WriteOnly, which truncates, so repeated calls in
    // one test each replace the whole file.
    void writeRaw(const QByteArray& bytes) const
    {
        ASSERT_TRUE(QDir().mkpath(m_dir.filePath(QStringLiteral("Penwick"))));
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    QByteArray readRaw() const
    {
        QFile file(path());
        // A file that cannot be opened reads as an empty array, so a missing file and an empty
        // file compare the same here.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Removed with everything under it when the fixture is destroyed, so no test sees another
    // test's file.
    QTemporaryDir m_dir;
};

// Strings that collide with the file's own syntax or that editors and line
// readers tend to mangle.
const std::vector<QString>& trickyStrings()
{
    // Built once. Index i becomes value name V<i> in the round-trip test, so the order only
    // matters for reading its failure traces. The empty QString comes first to show that an empty
    // value reads back as a present, empty string rather than as a missing one.
    static const std::vector<QString> strings = {
        QString(),
        QStringLiteral("plain"),
        QStringLiteral("  leading blanks"),
        QStringLiteral("trailing blanks  "),
        QStringLiteral(" "),
        QStringLiteral("\t"),
        QStringLiteral("a=b=c"),
        QStringLiteral("=starts with equals"),
        QStringLiteral("; looks like a comment"),
        QStringLiteral("# looks like a comment"),
        QStringLiteral("[Options]"),
        QStringLiteral("]"),
        QStringLiteral("C:\\Temp\\new\\"),
        QStringLiteral("\\"),
        QStringLiteral("\\n is not a line break"),
        QStringLiteral("\\u0041 is not an A"),
        QStringLiteral("str:nested tag"),
        QStringLiteral("int:12"),
        QStringLiteral("line one\nline two"),
        QStringLiteral("\r\n"),
        QStringLiteral("ends with CR\r"),
        QStringLiteral("\n\nleading breaks"),
        QString::fromUtf8("Ünïcødé — «ταБЬℓσ» 日本語 \xF0\x9F\x98\x80"),
        QString::fromUtf8("non-breaking\xC2\xA0"),
        QString::fromUtf8("separator\xE2\x80\xA8inside"),
        QString::fromUtf8("\xEF\xBB\xBF"
                          "byte order mark"),
        QStringLiteral("bell\a and nul ") + QChar(u'\0') + QStringLiteral(" inside"),
        QString(QChar(0xD800)) + QStringLiteral(" lone high surrogate"),
        QStringLiteral("lone low surrogate ") + QChar(0xDC00),
        QString(1000, QLatin1Char('x')),
    };
    // The vector is static, so the returned reference stays valid for the whole run.
    return strings;
}

// Each string is written in one store whose scope ends before reading, then read through a fresh
// store, so the values must come from the file and not from the writer's memory.
TEST_F(SettingsStoreTest, StringsRoundTripThroughTheFile)
{
    const std::vector<QString>& strings = trickyStrings();
    {
        SettingsStore writer(path());
        for (size_t i = 0; i < strings.size(); ++i)
            ASSERT_TRUE(
                writer.writeString(QStringLiteral("Options"), QStringLiteral("V%1").arg(i), strings[i]));
    }

    SettingsStore reader(path());
    // Equal counts show that no string was split into extra entries or merged, as a line break or
    // an embedded "=" could cause.
    ASSERT_EQ(reader.valueNames(QStringLiteral("Options")).size(), static_cast<qsizetype>(strings.size()));
    for (size_t i = 0; i < strings.size(); ++i) {
        const QString name = QStringLiteral("V%1").arg(i);
        SCOPED_TRACE(name.toStdString());
        // Strings that look like type tags, such as "int:12" and "str:nested tag", must still come
        // back typed as String.
        EXPECT_EQ(reader.valueType(QStringLiteral("Options"), name), SettingsStore::ValueType::String);
        EXPECT_EQ(reader.readString(QStringLiteral("Options"), name), strings[i]);
        // A String value never reads as an int, even when its text is a tagged number.
        EXPECT_EQ(reader.readInt(QStringLiteral("Options"), name), std::nullopt);
    }

    // The file itself stays clean text: valid UTF-8, one value per line, no
    // control characters that a text tool could choke on.
    const QByteArray bytes = readRaw();
    // A stateful decoder is used so hasError can report any invalid UTF-8 sequence after the whole
    // array is decoded.
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(bytes);
    EXPECT_FALSE(decoder.hasError());
    // Only the line feed is allowed below 0x20, so tabs, carriage returns, NUL and bell in the
    // values must reach the file in some other form. Lone surrogates would also break the UTF-8
    // check above.
    for (const QChar c : text)
        EXPECT_TRUE(c == QLatin1Char('\n') || c.unicode() >= 0x20)
            << "control character " << static_cast<int>(c.unicode());
}

TEST_F(SettingsStoreTest, NamesAndGroupPathsRoundTrip)
{
    // Each name is used both as a value name and as the last component of its group path, so
    // syntax characters are tested in both places.
    const std::vector<QString> names = {
        QStringLiteral("Idiotic"),      QStringLiteral("a=b"),          QStringLiteral("[not a group]"),
        QStringLiteral("; no comment"), QStringLiteral("# no comment"), QStringLiteral(" padded "),
        QStringLiteral("back\\slash"),  QStringLiteral("two\nlines"),   QString::fromUtf8("Größe"),
    };
    {
        SettingsStore writer(path());
        for (size_t i = 0; i < names.size(); ++i) {
            const QString group = QStringLiteral("Servers/") + names[i];
            // The value is the name's index, so a value read from the wrong group would not match.
            ASSERT_TRUE(writer.writeInt(group, names[i], static_cast<int>(i)));
        }
    }

    SettingsStore reader(path());
    QStringList expectedGroups;
    for (size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i].toStdString());
        const QString group = QStringLiteral("Servers/") + names[i];
        EXPECT_EQ(reader.readInt(group, names[i]), static_cast<int>(i));
        // Exactly one name per group shows that no name was split or merged into a sibling group.
        EXPECT_EQ(reader.valueNames(group), QStringList{names[i]});
        expectedGroups.append(names[i]);
    }
    // Sorted here because subgroups returns names in ascending order, whatever the order they were
    // written in.
    expectedGroups.sort();
    EXPECT_EQ(reader.subgroups(QStringLiteral("Servers")), expectedGroups);
}

TEST_F(SettingsStoreTest, IntsAndStringsKeepTheirType)
{
    struct Case
    {
        const char* name;
        int value;
    };
    // Includes both int limits, so text that holds a full 32-bit value must parse without overflow
    // in either direction.
    const Case ints[] = {
        {"Zero", 0},
        {"One", 1},
        {"MinusOne", -1},
        {"Port", 3306},
        {"Max", std::numeric_limits<int>::max()},
        {"Min", std::numeric_limits<int>::min()},
    };
    {
        SettingsStore writer(path());
        for (const Case& c : ints)
            ASSERT_TRUE(writer.writeInt(QStringLiteral("Options"), QString::fromLatin1(c.name), c.value));
        // Numeric text written as a string must keep its String type, so the test can tell it
        // apart from a real int.
        ASSERT_TRUE(writer.writeString(QStringLiteral("Options"), QStringLiteral("PortText"),
                                       QStringLiteral("3306")));
        ASSERT_TRUE(
            writer.writeString(QStringLiteral("Options"), QStringLiteral("MinusText"), QStringLiteral("-1")));
    }

    SettingsStore reader(path());
    for (const Case& c : ints) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromLatin1(c.name);
        EXPECT_EQ(reader.valueType(QStringLiteral("Options"), name), SettingsStore::ValueType::Int);
        EXPECT_EQ(reader.readInt(QStringLiteral("Options"), name), c.value);
        // An Int value never reads as a string.
        EXPECT_EQ(reader.readString(QStringLiteral("Options"), name), std::nullopt);
    }
    for (const char* name : {"PortText", "MinusText"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(reader.valueType(QStringLiteral("Options"), QString::fromLatin1(name)),
                  SettingsStore::ValueType::String);
        // No conversion from String to int, unlike the untagged Plain values in the damaged-file
        // test, where readInt does parse "42".
        EXPECT_EQ(reader.readInt(QStringLiteral("Options"), QString::fromLatin1(name)), std::nullopt);
    }
    EXPECT_EQ(reader.readString(QStringLiteral("Options"), QStringLiteral("PortText")),
              QStringLiteral("3306"));

    // Changing a value's type replaces it rather than adding a second entry.
    ASSERT_TRUE(reader.writeString(QStringLiteral("Options"), QStringLiteral("Port"), QStringLiteral("x")));
    EXPECT_EQ(reader.readInt(QStringLiteral("Options"), QStringLiteral("Port")), std::nullopt);
    // count, not contains: the list must hold Port once, showing that the new type did not add a
    // second entry.
    EXPECT_EQ(reader.valueNames(QStringLiteral("Options")).count(QStringLiteral("Port")), 1);
}

TEST_F(SettingsStoreTest, MissingFileReadsAsEmptyAndReadsCreateNothing)
{
    // Nothing exists yet under the temporary folder, not even the Penwick folder.
    SettingsStore store(path());
    EXPECT_FALSE(store.hasValue(QStringLiteral("Options"), QStringLiteral("Idiotic")));
    EXPECT_EQ(store.readInt(QStringLiteral("Options"), QStringLiteral("Idiotic")), std::nullopt);
    EXPECT_EQ(store.readString(QStringLiteral("Options"), QStringLiteral("SQLFolder")), std::nullopt);
    EXPECT_TRUE(store.subgroups(QStringLiteral("Servers")).isEmpty());
    EXPECT_TRUE(store.valueNames(QStringLiteral("Options")).isEmpty());
    // Removing from a file that does not exist still reports success, as there is nothing to
    // remove. The shadowed case in the failure test returns false instead.
    EXPECT_TRUE(store.removeValue(QStringLiteral("Options"), QStringLiteral("Idiotic")));
    EXPECT_TRUE(store.removeGroup(QStringLiteral("Servers/00001")));
    // The folder check shows that no read or remove created the folder or the file.
    EXPECT_FALSE(QFile::exists(m_dir.filePath(QStringLiteral("Penwick"))));

    // The first write creates the missing folder.
    ASSERT_TRUE(store.writeInt(QStringLiteral("Options"), QStringLiteral("Idiotic"), 0));
    EXPECT_TRUE(QFile::exists(path()));
}

TEST_F(SettingsStoreTest, TwoStoresOnOneFileSeeEachOthersWrites)
{
    // Both stores point at one path and nothing reloads them explicitly, so each read must reflect
    // the file as it is on disk now.
    SettingsStore program(path());
    SettingsStore observer(path());
    const QString group = QStringLiteral("Servers/00001");

    // Quick successive writes of values of the same size: a cache keyed on
    // modification time and size alone would miss these.
    for (int i = 0; i < 5; ++i) {
        // Values 0 to 4 each write the same number of bytes, so the file size stays the same
        // across the loop.
        ASSERT_TRUE(program.writeInt(group, QStringLiteral("HostPort"), i));
        EXPECT_EQ(observer.readInt(group, QStringLiteral("HostPort")), i);
    }

    ASSERT_TRUE(observer.writeString(group, QStringLiteral("HostName"), QStringLiteral("db1")));
    EXPECT_EQ(program.readString(group, QStringLiteral("HostName")), QStringLiteral("db1"));
    // A write through one object must not drop what the other one wrote.
    ASSERT_TRUE(program.writeInt(QStringLiteral("Options"), QStringLiteral("Idiotic"), 1));
    // The program store's write came after the observer's write, so it must have merged with the
    // file on disk rather than written out an older copy.
    EXPECT_EQ(observer.readString(group, QStringLiteral("HostName")), QStringLiteral("db1"));

    ASSERT_TRUE(program.removeValue(group, QStringLiteral("HostName")));
    // HostName is gone for the observer while HostPort, in the same group, remains.
    EXPECT_FALSE(observer.hasValue(group, QStringLiteral("HostName")));
    EXPECT_TRUE(observer.hasValue(group, QStringLiteral("HostPort")));
}

TEST_F(SettingsStoreTest, NamesMatchIgnoringCaseAndKeepFirstSpelling)
{
    SettingsStore store(path());
    ASSERT_TRUE(
        store.writeString(QStringLiteral("Servers/00001"), QStringLiteral("HostName"), QStringLiteral("a")));
    ASSERT_TRUE(
        store.writeString(QStringLiteral("servers/00001"), QStringLiteral("HOSTNAME"), QStringLiteral("b")));

    // Group and name match in any case, and the second write replaced the first value rather than
    // adding one.
    EXPECT_EQ(store.readString(QStringLiteral("SERVERS/00001"), QStringLiteral("hostname")),
              QStringLiteral("b"));
    // The listed name keeps the spelling of the first write, HostName, not the later HOSTNAME.
    EXPECT_EQ(store.valueNames(QStringLiteral("Servers/00001")), QStringList{QStringLiteral("HostName")});
    // Only one root group, so "servers" did not start a second group beside "Servers".
    EXPECT_EQ(store.subgroups(QString()), QStringList{QStringLiteral("Servers")});
}

TEST_F(SettingsStoreTest, SubgroupsAreDirectChildrenInAscendingOrder)
{
    SettingsStore store(path());
    // Written in scrambled order, with nested and deeper paths mixed in, to show that listing
    // sorts the names and keeps only one level.
    for (const char* group : {"Servers/00010", "Servers/00001", "Options", "Servers/00003",
                              "Servers/00003/Extra", "Tools/Deep/Below"}) {
        ASSERT_TRUE(store.writeInt(QString::fromLatin1(group), QStringLiteral("X"), 1));
    }

    // Zero-padded numbers sort as text, so 00010 comes after 00003.
    EXPECT_EQ(store.subgroups(QStringLiteral("Servers")),
              (QStringList{QStringLiteral("00001"), QStringLiteral("00003"), QStringLiteral("00010")}));
    // Leading and trailing slashes in the group path are ignored.
    EXPECT_EQ(store.subgroups(QStringLiteral("/Servers/")), store.subgroups(QStringLiteral("Servers")));
    EXPECT_EQ(store.subgroups(QString()),
              (QStringList{QStringLiteral("Options"), QStringLiteral("Servers"), QStringLiteral("Tools")}));
    EXPECT_EQ(store.subgroups(QStringLiteral("Servers/00003")), QStringList{QStringLiteral("Extra")});
    // A level that only exists as part of a deeper path still counts.
    EXPECT_EQ(store.subgroups(QStringLiteral("Tools")), QStringList{QStringLiteral("Deep")});
    // A partial component such as "Serv" matches no group: matching goes by whole path components.
    EXPECT_TRUE(store.subgroups(QStringLiteral("Serv")).isEmpty());
}

TEST_F(SettingsStoreTest, RemoveGroupTakesNestedGroupsButNotSiblingsWithTheSamePrefix)
{
    SettingsStore store(path());
    // "Servers/0001" is a text prefix of "Servers/00010", so a removal that matched plain prefixes
    // would take the sibling as well.
    ASSERT_TRUE(
        store.writeString(QStringLiteral("Servers/0001"), QStringLiteral("HostName"), QStringLiteral("a")));
    ASSERT_TRUE(store.writeInt(QStringLiteral("Servers/0001/Tunnel"), QStringLiteral("Port"), 22));
    ASSERT_TRUE(
        store.writeString(QStringLiteral("Servers/00010"), QStringLiteral("HostName"), QStringLiteral("b")));
    ASSERT_TRUE(store.writeInt(QStringLiteral("Options"), QStringLiteral("Idiotic"), 0));

    ASSERT_TRUE(store.removeGroup(QStringLiteral("Servers/0001")));

    // A fresh store reads the file, showing that the removal reached the disk.
    SettingsStore reader(path());
    EXPECT_FALSE(reader.hasValue(QStringLiteral("Servers/0001"), QStringLiteral("HostName")));
    EXPECT_FALSE(reader.hasValue(QStringLiteral("Servers/0001/Tunnel"), QStringLiteral("Port")));
    EXPECT_EQ(reader.readString(QStringLiteral("Servers/00010"), QStringLiteral("HostName")),
              QStringLiteral("b"));
    EXPECT_EQ(reader.readInt(QStringLiteral("Options"), QStringLiteral("Idiotic")), 0);
    EXPECT_EQ(reader.subgroups(QStringLiteral("Servers")), QStringList{QStringLiteral("00010")});

    // The whole tree cannot be removed through an empty group name.
    EXPECT_FALSE(store.removeGroup(QString()));
    // "/" reduces to the empty root path and is refused the same way.
    EXPECT_FALSE(store.removeGroup(QStringLiteral("/")));
    EXPECT_TRUE(reader.hasValue(QStringLiteral("Options"), QStringLiteral("Idiotic")));
}

TEST_F(SettingsStoreTest, HandEditedAndDamagedLinesAreReadAsFarAsTheyGoAndNeverDropped)
{
    const QByteArray head = "; hand-edited, with CRLF line ends\r\n"
                            "RootValue=int:9\r\n"
                            "[Options]\r\n"
                            "noequals\r\n"
                            "=str:no name\r\n"
                            "Untyped=plain text\r\n"
                            "UntypedNumber = 42 \r\n"
                            "BadInt=int:12abc\r\n"
                            "TooBig=int:99999999999\r\n"
                            "# a comment among the values\r\n"
                            "SQLFolder=str:/home/me/a\\qb/\r\n"
                            "ShortCode=str:\\u12\r\n"
                            "Dangling=str:ends in backslash\\\r\n"
                            "  Spaced  =  int: 7 \r\n"
                            "Good=str:kept\r\n"
                            "Latin1=str:caf\xe9 cr\xe8me\r\n";
    const QByteArray tail = "[Unclosed\r\n"
                            "Orphan=int:1\r\n"
                            "[Bad\\escape]\r\n"
                            "Orphan2=int:2\r\n"
                            "\x01\x02\x03\r\n"
                            "[Servers/00001]\r\n"
                            "HostPort=int:3306\r\n"
                            "; commented out\r\n"
                            "HostPort=int:3307\r\n";
    writeRaw(head + tail);

    using Type = SettingsStore::ValueType;
    // For each name, the expected type and what readInt and readString return. nullopt means the
    // read reports no value of that kind.
    const struct
    {
        const char* name;
        Type type;
        std::optional<int> asInt;
        std::optional<QString> asString;
    } cases[] = {
        {"Untyped", Type::Plain, std::nullopt, QStringLiteral("plain text")},
        {"UntypedNumber", Type::Plain, 42, QStringLiteral("42")},
        {"BadInt", Type::Damaged, std::nullopt, std::nullopt},
        {"TooBig", Type::Damaged, std::nullopt, std::nullopt},
        // A backslash that starts no escape stands for itself.
        {"SQLFolder", Type::String, std::nullopt, QStringLiteral("/home/me/a\\qb/")},
        {"ShortCode", Type::String, std::nullopt, QStringLiteral("\\u12")},
        {"Dangling", Type::String, std::nullopt, QStringLiteral("ends in backslash\\")},
        {"Spaced", Type::Int, 7, std::nullopt},
        {"Good", Type::String, std::nullopt, QStringLiteral("kept")},
        {"Latin1", Type::String, std::nullopt, QString::fromUtf8("caf\xef\xbf\xbd cr\xef\xbf\xbdme")},
        {"Orphan", Type::None, std::nullopt, std::nullopt},
        {"Orphan2", Type::None, std::nullopt, std::nullopt},
    };
    // A lambda, so the same expectations can be checked again against a fresh store after the
    // write below.
    auto expectValues = [&](const SettingsStore& store) {
        // A value above the first header belongs to the root group, named by the empty string.
        EXPECT_EQ(store.readInt(QString(), QStringLiteral("RootValue")), 9);
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            const QString name = QString::fromLatin1(c.name);
            // Spaced shows that blanks around the name and after the tag are trimmed, so it reads
            // as Int 7. TooBig is Damaged because 99999999999 is above the int maximum of
            // 2147483647.
            EXPECT_EQ(store.valueType(QStringLiteral("Options"), name), c.type);
            EXPECT_EQ(store.readInt(QStringLiteral("Options"), name), c.asInt);
            EXPECT_EQ(store.readString(QStringLiteral("Options"), name), c.asString);
        }
        // A later line for the same name wins.
        EXPECT_EQ(store.readInt(QStringLiteral("Servers/00001"), QStringLiteral("HostPort")), 3307);
        // "Unclosed" is not a group, but "Bad\escape" is, with its backslash kept as written.
        EXPECT_EQ(store.subgroups(QString()), (QStringList{QStringLiteral("Bad\\escape"), QStringLiteral("Options"),
                                                          QStringLiteral("Servers")}));
    };
    SettingsStore store(path());
    expectValues(store);

    // The lines that hold no readable value, by number, for the start-up report.
    std::vector<std::pair<int, QString>> unreadable;
    // Parsing gives each unreadable line its 1-based number and its text without the line end.
    for (const auto& line : store.unreadableLines())
        unreadable.emplace_back(line.number, line.text);
    // Lines that parse but are shadowed, such as the first HostPort, are not listed, and neither
    // are comments. Orphan2 is not listed because it belongs to a valid group.
    EXPECT_EQ(unreadable, (std::vector<std::pair<int, QString>>{
                              {4, QStringLiteral("noequals")},
                              {5, QStringLiteral("=str:no name")},
                              {8, QStringLiteral("BadInt=int:12abc")},
                              {9, QStringLiteral("TooBig=int:99999999999")},
                              {17, QStringLiteral("[Unclosed")},
                              {18, QStringLiteral("Orphan=int:1")},
                              {21, QStringLiteral("\x01\x02\x03")},
                          }));

    // A write adds its own line after the group's last value, in the file's
    // line ends, and leaves every other byte where it stood.
    ASSERT_TRUE(store.writeInt(QStringLiteral("Options"), QStringLiteral("Idiotic"), 1));
    EXPECT_EQ(readRaw(), head + "Idiotic=int:1\r\n" + tail);
    SettingsStore reader(path());
    expectValues(reader);
    EXPECT_EQ(reader.readInt(QStringLiteral("Options"), QStringLiteral("Idiotic")), 1);

    // Changing a value rewrites its line only; the earlier line of a name
    // given twice stays, shadowed as before.
    ASSERT_TRUE(store.writeInt(QStringLiteral("Servers/00001"), QStringLiteral("HostPort"), 3308));
    // tail is const, so the replacement works on a copy. Only the 3307 line changes, and the 3306
    // line stays byte for byte.
    EXPECT_EQ(readRaw(), head + "Idiotic=int:1\r\n" +
                             QByteArray(tail).replace("HostPort=int:3307", "HostPort=int:3308"));
    // Removing it takes every line of the name, so no older value comes back.
    ASSERT_TRUE(store.removeValue(QStringLiteral("Servers/00001"), QStringLiteral("HostPort")));
    EXPECT_FALSE(store.hasValue(QStringLiteral("Servers/00001"), QStringLiteral("HostPort")));
    // The comment line between the two HostPort lines survives the removal.
    EXPECT_TRUE(readRaw().contains("; commented out\r\n"));
}

TEST_F(SettingsStoreTest, WritesPlaceNewLinesInTheirGroupAndKeepTheRestByteForByte)
{
    // Each case gives the bytes before, the group written to and the exact bytes expected after
    // writing New=5.
    const struct
    {
        const char* name;
        QByteArray before;
        const char* group;
        QByteArray after;
    } cases[] = {
        {"root value before the first group and its blank line",
         "; note\n[Options]\nA=int:1\n", "", "; note\nNew=int:5\n[Options]\nA=int:1\n"},
        {"after the last value of a group given twice",
         "[Options]\nA=int:1\n\n[Servers/1]\nB=int:2\n\n[options]\nC=int:3\n# end\n", "Options",
         "[Options]\nA=int:1\n\n[Servers/1]\nB=int:2\n\n[options]\nC=int:3\nNew=int:5\n# end\n"},
        {"a new group at the end, after a blank line",
         "[Options]\nA=int:1", "Servers/00002", "[Options]\nA=int:1\n\n[Servers/00002]\nNew=int:5\n"},
        {"a group whose header is all it has", "[Options]\n; empty\n", "Options",
         "[Options]\nNew=int:5\n; empty\n"},
        {"bytes that are not UTF-8 and a byte order mark",
         "\xEF\xBB\xBF[Options]\nPath=str:\xff\xfe\x80\n", "Options",
         "\xEF\xBB\xBF[Options]\nPath=str:\xff\xfe\x80\nNew=int:5\n"},
        {"a value ending in a carriage return before CRLF", "[Options]\r\nA=str:x\r\r\n", "Options",
         "[Options]\r\nA=str:x\r\r\nNew=int:5\r\n"},
    };
    // writeRaw truncates, so every case starts from its own before bytes, and each case uses a
    // fresh store.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeRaw(c.before);
        SettingsStore store(path());
        ASSERT_TRUE(store.writeInt(QString::fromLatin1(c.group), QStringLiteral("New"), 5));
        // In the second case the group appears as both [Options] and [options], and New goes after
        // C, the last value in either header, before "# end". The file without a final line break
        // gets one before the blank line and the new header. A header with no values takes New
        // straight after the header line, above the comment. The byte order mark and the bytes
        // that are not UTF-8 come back unchanged.
        EXPECT_EQ(readRaw(), c.after);
        EXPECT_EQ(store.readInt(QString::fromLatin1(c.group), QStringLiteral("New")), 5);
    }
}

TEST_F(SettingsStoreTest, RemovingAServerGroupKeepsTheGroupsAroundItIntact)
{
    // Group 00002 holds a line with a control byte, and each group is followed by a blank line
    // except the last.
    writeRaw("[Servers/00001]\nHostName=str:one\n\n"
             "[Servers/00002]\nHostName=str:two\n\x01 damaged line\nHostPort=int:3306\n\n"
             "[Servers/00003]\nHostName=str:three\n");
    SettingsStore store(path());
    // One bad line does not cost its group: the server is still listed.
    EXPECT_EQ(store.subgroups(QStringLiteral("Servers")),
              (QStringList{QStringLiteral("00001"), QStringLiteral("00002"), QStringLiteral("00003")}));
    EXPECT_EQ(store.readInt(QStringLiteral("Servers/00002"), QStringLiteral("HostPort")), 3306);

    // The expected bytes show that the header, every line under it including the damaged one, and
    // one of the two blank lines between 00001 and 00003 are removed.
    ASSERT_TRUE(store.removeGroup(QStringLiteral("Servers/00002")));
    EXPECT_EQ(readRaw(), QByteArray("[Servers/00001]\nHostName=str:one\n\n[Servers/00003]\nHostName=str:three\n"));
}

TEST_F(SettingsStoreTest, WritesLeaveOnlyTheSettingsFileBehind)
{
    SettingsStore store(path());
    // Names run from 00000 to 00019, so 00004 and 00005 name existing groups.
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(store.writeInt(QStringLiteral("Servers/%1").arg(i, 5, 10, QLatin1Char('0')),
                                   QStringLiteral("HostPort"), i));
    ASSERT_TRUE(store.removeGroup(QStringLiteral("Servers/00004")));
    ASSERT_TRUE(store.removeValue(QStringLiteral("Servers/00005"), QStringLiteral("HostPort")));

    const QDir folder(m_dir.filePath(QStringLiteral("Penwick")));
    // Hidden and system entries are included, so no temporary, backup or lock file from any of
    // these writes may remain beside the settings file.
    EXPECT_EQ(folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("Ostrel.conf")});
}

TEST_F(SettingsStoreTest, WriteFailuresAreReported)
{
    // A path below a regular file cannot be created, even by root.
    const QString blocker = m_dir.filePath(QStringLiteral("not-a-folder"));
    {
        QFile file(blocker);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // The folder this path needs would have to be created below an ordinary file.
    SettingsStore store(blocker + QStringLiteral("/Penwick/Ostrel.conf"));
    EXPECT_FALSE(store.writeInt(QStringLiteral("Options"), QStringLiteral("Idiotic"), 1));
    EXPECT_FALSE(
        store.writeString(QStringLiteral("Options"), QStringLiteral("SQLFolder"), QStringLiteral("/tmp")));
    // A failed write leaves no value readable through the same store.
    EXPECT_FALSE(store.hasValue(QStringLiteral("Options"), QStringLiteral("Idiotic")));

    // A folder where the file should be: the file can neither be read nor replaced.
    ASSERT_TRUE(QDir().mkpath(path()));
    SettingsStore shadowed(path());
    EXPECT_FALSE(shadowed.writeInt(QStringLiteral("Options"), QStringLiteral("Idiotic"), 1));
    // Unlike removal on a missing file, removal on a path that is a folder reports failure.
    EXPECT_FALSE(shadowed.removeGroup(QStringLiteral("Options")));
}

TEST_F(SettingsStoreTest, DefaultPathFollowsTheConfigFolder)
{
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    // Points the XDG config folder at the temporary folder, so defaultPath must resolve to the
    // fixture's path.
    qputenv("XDG_CONFIG_HOME", m_dir.path().toUtf8());
    const QString defaultPath = SettingsStore::defaultPath();
    // Restored before the check, so a failing comparison does not leave the variable changed for
    // later tests.
    qputenv("XDG_CONFIG_HOME", saved);

    EXPECT_EQ(defaultPath, path());
}

} // namespace
