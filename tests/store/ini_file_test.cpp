/*
 * Exercises store::IniFile. load() parses a file into sections and keys, the lookup methods query
 * them case-insensitively, setValue, removeKey and removeSection edit them, and save() writes them
 * back. The fixture gives each test a temporary folder with raw byte access, so tests can write
 * exact input and compare the saved bytes. kLayout packs the awkward cases: comments, keys outside
 * any section, lines without '=', duplicate keys, and headers that differ only in case. The
 * rewrite tests check that save keeps every untouched line byte for byte.
 */
#include "store/ini_file.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace {

using store::IniFile;

class IniFileTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    QString path(const QString& name = QStringLiteral("layout.ini")) const { return m_dir.filePath(name); }

    // Writes the bytes exactly, with no line-end translation, so CR and BOM cases reach load() as
    // given.
    void writeRaw(const QByteArray& bytes) const
    {
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    // A missing or unreadable file reads as empty bytes, which then fail any comparison with
    // expected content.
    QByteArray readRaw() const
    {
        QFile file(path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir m_dir;
};

// Section headers are trimmed ("[ Middle ]" is Middle), and keys are trimmed on both sides while
// values keep their spaces. Only the first '=' splits a line. Of two keys differing only in case,
// the first wins, and [ZETA] adds Depth to the earlier [Zeta].
const QByteArray kLayout = "; window layout\n"
                           "ignored=before any section\n"
                           "[Zeta]\n"
                           "Width=640\n"
                           "  Height  =480\n"
                           "\n"
                           "[alpha]\n"
                           "; a comment between keys\n"
                           "   ; an indented comment\n"
                           "Query=SELECT a=b FROM t\n"
                           "Padded=  spaced value  \n"
                           "Empty=\n"
                           "no equals sign here\n"
                           "[ Middle ]\n"
                           "C=3\n"
                           "A=1\n"
                           "B=2\n"
                           "a=duplicate, not taken\n"
                           "[ZETA]\n"
                           "Depth=24\n"
                           "[Unicode]\n"
                           "Title=Größe 日本\n";

TEST_F(IniFileTest, ReadsSectionsAndKeysInFileOrderWithEitherLineEnd)
{
    struct Case
    {
        const char* label;
        QByteArray bytes;
    };
    // The same text with CRLF must give identical sections, keys and values, so no value picks up
    // a trailing CR.
    QByteArray crlf = kLayout;
    crlf.replace("\n", "\r\n");
    const Case cases[] = {
        {"LF", kLayout},
        {"CRLF", crlf},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        writeRaw(c.bytes);
        bool ok = false;
        const IniFile ini = IniFile::load(path(), &ok);
        ASSERT_TRUE(ok);

        // Sections come in first-appearance order, spelled as in the first header seen.
        EXPECT_EQ(ini.sections(), (QStringList{QStringLiteral("Zeta"), QStringLiteral("alpha"),
                                               QStringLiteral("Middle"), QStringLiteral("Unicode")}));
        // The second [ZETA] is merged into the first.
        EXPECT_EQ(ini.keys(QStringLiteral("Zeta")),
                  (QStringList{QStringLiteral("Width"), QStringLiteral("Height"), QStringLiteral("Depth")}));
        EXPECT_EQ(ini.keys(QStringLiteral("alpha")),
                  (QStringList{QStringLiteral("Query"), QStringLiteral("Padded"), QStringLiteral("Empty")}));
        EXPECT_EQ(ini.keys(QStringLiteral("Middle")),
                  (QStringList{QStringLiteral("C"), QStringLiteral("A"), QStringLiteral("B")}));

        EXPECT_EQ(ini.value(QStringLiteral("alpha"), QStringLiteral("Query")),
                  QStringLiteral("SELECT a=b FROM t"));
        EXPECT_EQ(ini.value(QStringLiteral("alpha"), QStringLiteral("Padded")),
                  QStringLiteral("  spaced value  "));
        // An empty value is a present key with an empty string, not a reason to return the default
        // passed in.
        EXPECT_TRUE(ini.hasKey(QStringLiteral("alpha"), QStringLiteral("Empty")));
        EXPECT_EQ(ini.value(QStringLiteral("alpha"), QStringLiteral("Empty"), QStringLiteral("default")),
                  QString());
        EXPECT_EQ(ini.value(QStringLiteral("Middle"), QStringLiteral("A")), QStringLiteral("1"));
        EXPECT_EQ(ini.value(QStringLiteral("Zeta"), QStringLiteral("Height")), QStringLiteral("480"));
        EXPECT_EQ(ini.value(QStringLiteral("Unicode"), QStringLiteral("Title")),
                  QString::fromUtf8("Größe 日本"));
        // The key above the first header is not given to the section that follows it.
        EXPECT_FALSE(ini.hasKey(QStringLiteral("Zeta"), QStringLiteral("ignored")));
    }

    // A byte order mark right before the first section header.
    writeRaw("\xEF\xBB\xBF[First]\r\nk=v\r\n");
    // The BOM must be skipped and not become part of the first header's name.
    EXPECT_EQ(IniFile::load(path()).sections(), QStringList{QStringLiteral("First")});
}

TEST_F(IniFileTest, LookupIgnoresCaseAndKeepsSpelling)
{
    writeRaw(kLayout);
    IniFile ini = IniFile::load(path());

    EXPECT_TRUE(ini.hasSection(QStringLiteral("ALPHA")));
    EXPECT_TRUE(ini.hasKey(QStringLiteral("zeta"), QStringLiteral("WIDTH")));
    EXPECT_EQ(ini.value(QStringLiteral("MIDDLE"), QStringLiteral("b")), QStringLiteral("2"));
    EXPECT_EQ(ini.value(QStringLiteral("nosuch"), QStringLiteral("b"), QStringLiteral("fallback")),
              QStringLiteral("fallback"));
    EXPECT_EQ(ini.value(QStringLiteral("Middle"), QStringLiteral("nosuch"), QStringLiteral("fallback")),
              QStringLiteral("fallback"));
    EXPECT_TRUE(ini.keys(QStringLiteral("nosuch")).isEmpty());

    // Setting through a differently cased name updates the existing entry, so the stored spellings
    // "alpha" and "Query" remain.
    ini.setValue(QStringLiteral("ALPHA"), QStringLiteral("QUERY"), QStringLiteral("SELECT 1"));
    EXPECT_EQ(ini.sections().at(1), QStringLiteral("alpha"));
    EXPECT_EQ(ini.keys(QStringLiteral("alpha")).at(0), QStringLiteral("Query"));
}

TEST_F(IniFileTest, SetValueReplacesInPlaceAndAppendsNewEntries)
{
    writeRaw(kLayout);
    IniFile ini = IniFile::load(path());

    // middle/a hits Middle/A and replaces its value where it stands. D is new and goes last in
    // Middle. New becomes a section at the end. Removing names that do not exist changes nothing.
    ini.setValue(QStringLiteral("middle"), QStringLiteral("a"), QStringLiteral("one"));
    ini.setValue(QStringLiteral("Middle"), QStringLiteral("D"), QStringLiteral("4"));
    ini.setValue(QStringLiteral("New"), QStringLiteral("K"), QStringLiteral("v"));
    ini.removeKey(QStringLiteral("zeta"), QStringLiteral("height"));
    ini.removeSection(QStringLiteral("UNICODE"));
    ini.removeKey(QStringLiteral("nosuch"), QStringLiteral("x"));
    ini.removeSection(QStringLiteral("nosuch"));

    const auto check = [](const IniFile& f) {
        EXPECT_EQ(f.sections(), (QStringList{QStringLiteral("Zeta"), QStringLiteral("alpha"),
                                             QStringLiteral("Middle"), QStringLiteral("New")}));
        EXPECT_EQ(f.keys(QStringLiteral("Middle")), (QStringList{QStringLiteral("C"), QStringLiteral("A"),
                                                                 QStringLiteral("B"), QStringLiteral("D")}));
        EXPECT_EQ(f.value(QStringLiteral("Middle"), QStringLiteral("A")), QStringLiteral("one"));
        EXPECT_EQ(f.keys(QStringLiteral("Zeta")),
                  (QStringList{QStringLiteral("Width"), QStringLiteral("Depth")}));
        EXPECT_EQ(f.value(QStringLiteral("New"), QStringLiteral("K")), QStringLiteral("v"));
        EXPECT_EQ(f.value(QStringLiteral("alpha"), QStringLiteral("Padded")),
                  QStringLiteral("  spaced value  "));
        EXPECT_FALSE(f.hasSection(QStringLiteral("Unicode")));
    };
    // check runs on the edited object and again after a save and reload, so the file must hold the
    // same order and values.
    check(ini);

    ASSERT_TRUE(ini.save(path()));
    bool ok = false;
    const IniFile reread = IniFile::load(path(), &ok);
    ASSERT_TRUE(ok);
    check(reread);
    // The loaded file had LF line ends only, so the saved bytes must contain no CR.
    EXPECT_FALSE(readRaw().contains('\r'));
}

TEST_F(IniFileTest, RewritingKeepsEveryLineThatWasNotChanged)
{
    QByteArray layoutEdited = kLayout;
    // Only the edited line may change; every comment, sectionless key and ignored line of kLayout
    // must be saved exactly.
    layoutEdited.replace("\nA=1\n", "\nA=one\n");
    const struct
    {
        const char* name;
        QByteArray before;
        std::function<void(IniFile&)> edit;
        QByteArray after;
    } cases[] = {
        {"comments, lines without '=', keys before any section, a key given twice, header case", kLayout,
         [](IniFile& ini) { ini.setValue(QStringLiteral("middle"), QStringLiteral("a"), QStringLiteral("one")); },
         layoutEdited},
        {"a value ending in CR in a CRLF file, and a new key in the file's line ends",
         "[S]\r\nK=v\r\r\n", [](IniFile& ini) { ini.setValue(QStringLiteral("S"), QStringLiteral("N"), QStringLiteral("1")); },
         "[S]\r\nK=v\r\r\nN=1\r\n"},
        {"a changed value keeps its line end and the text before '='", "[S]\r\n  Key  = old\r\n; c\r\n",
         [](IniFile& ini) { ini.setValue(QStringLiteral("S"), QStringLiteral("key"), QStringLiteral("new")); },
         "[S]\r\n  Key  =new\r\n; c\r\n"},
        {"a new key goes after the section's last key, before the comment below it",
         "[S]\nA=1\n; about T\n[T]\nB=2\n", [](IniFile& ini) { ini.setValue(QStringLiteral("s"), QStringLiteral("C"), QStringLiteral("3")); },
         "[S]\nA=1\nC=3\n; about T\n[T]\nB=2\n"},
        {"a new section after a blank line", "[S]\nK=1",
         [](IniFile& ini) { ini.setValue(QStringLiteral("T"), QStringLiteral("X"), QStringLiteral("y")); },
         "[S]\nK=1\n\n[T]\nX=y\n"},
        {"removing a key given twice takes both lines", "[S]\nK=1\nk=2\nL=3\n",
         [](IniFile& ini) { ini.removeKey(QStringLiteral("S"), QStringLiteral("K")); }, "[S]\nL=3\n"},
        {"removing a section given twice takes both, and only them", "[S]\nK=1\n[T]\nL=2\n[s]\nM=3\n",
         [](IniFile& ini) { ini.removeSection(QStringLiteral("S")); }, "[T]\nL=2\n"},
    };
    // Each case loads its before bytes, applies one edit, and must save exactly its after bytes.
    // For example, "  Key  = old" becomes "  Key  =new": the text before '=' and the CRLF stay,
    // while the old value's leading blank goes with it. "K=1" with no final line end gains one
    // before the new section's blank line.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeRaw(c.before);
        IniFile ini = IniFile::load(path());
        c.edit(ini);
        ASSERT_TRUE(ini.save(path()));
        EXPECT_EQ(readRaw(), c.after);
    }

    // The value ending in CR reads back with it.
    writeRaw("[S]\nK=v\r\r\n");
    ASSERT_TRUE(IniFile::load(path()).save(path()));
    // In "K=v\r\r\n" only the final CR LF ends the line, so the value keeps the first CR, and a
    // save and reload preserve it.
    EXPECT_EQ(IniFile::load(path()).value(QStringLiteral("S"), QStringLiteral("K")), QStringLiteral("v\r"));
}

TEST_F(IniFileTest, LineBreaksInValuesBecomeSpaces)
{
    IniFile ini;
    // Each CR LF pair, lone LF and lone CR becomes one space, so "a\r\nb\nc\rd\n" turns into "a b
    // c d ". A stored value therefore never splits a line, which the reread confirms by still
    // finding After as its own key.
    ini.setValue(QStringLiteral("S"), QStringLiteral("Text"), QStringLiteral("a\r\nb\nc\rd\n"));
    ini.setValue(QStringLiteral("S"), QStringLiteral("After"), QStringLiteral("x"));
    EXPECT_EQ(ini.value(QStringLiteral("S"), QStringLiteral("Text")), QStringLiteral("a b c d "));

    ASSERT_TRUE(ini.save(path()));
    const IniFile reread = IniFile::load(path());
    EXPECT_EQ(reread.keys(QStringLiteral("S")),
              (QStringList{QStringLiteral("Text"), QStringLiteral("After")}));
    EXPECT_EQ(reread.value(QStringLiteral("S"), QStringLiteral("Text")), QStringLiteral("a b c d "));
}

TEST_F(IniFileTest, IntValueTakesTheLeadingNumber)
{
    struct Case
    {
        const char* text;
        int expected;
    };
    // Leading blanks and a sign are taken, then digits up to the first non-digit. The default
    // comes back when no digit follows or the number overflows int. So "12px" gives 12,
    // "2147483648" (one past the maximum) gives -1, and "0x10" stops after its 0.
    const Case cases[] = {
        {"42", 42},
        {" -7 ", -7},
        {"+5", 5},
        {"12px", 12},
        {"0", 0},
        {"2147483647", std::numeric_limits<int>::max()},
        {"-2147483648", std::numeric_limits<int>::min()},
        {"2147483648", -1},
        {"99999999999999999999", -1},
        {"", -1},
        {"abc", -1},
        {"-", -1},
        {"0x10", 0},
    };
    // The same key is overwritten for each case, so each intValue call sees only that case's text.
    IniFile ini;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ini.setValue(QStringLiteral("N"), QStringLiteral("v"), QString::fromLatin1(c.text));
        EXPECT_EQ(ini.intValue(QStringLiteral("N"), QStringLiteral("v"), -1), c.expected);
    }
    // A missing key gives back the default passed in.
    EXPECT_EQ(ini.intValue(QStringLiteral("N"), QStringLiteral("missing"), 77), 77);
}

TEST_F(IniFileTest, LoadAndSaveFailuresAreReported)
{
    bool ok = true;
    // A missing file sets ok to false and yields an IniFile with no sections.
    const IniFile missing = IniFile::load(path(QStringLiteral("missing.ini")), &ok);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(missing.sections().isEmpty());

    IniFile ini;
    ini.setValue(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("v"));
    // Below a regular file nothing can be created, even by root.
    writeRaw("not a folder");
    // The path runs through layout.ini, which writeRaw has just made a regular file, so no folder
    // can be created there.
    EXPECT_FALSE(ini.save(path() + QStringLiteral("/sub/out.ini")));
}

TEST_F(IniFileTest, SaveReplacesTheFileWithoutLeavingTemporaryFiles)
{
    writeRaw(kLayout);
    IniFile ini = IniFile::load(path());
    ini.setValue(QStringLiteral("Zeta"), QStringLiteral("Width"), QStringLiteral("800"));
    ASSERT_TRUE(ini.save(path()));
    ASSERT_TRUE(ini.save(path()));
    // Saving twice over the same file, and once into folders that do not exist yet, must all
    // succeed.
    ASSERT_TRUE(ini.save(path(QStringLiteral("new/folder/copy.ini"))));

    // Only layout.ini may remain among the folder's files, hidden ones included, so save leaves no
    // temporary or backup file beside its target. The new folder is a directory and is not listed.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
              QStringList{QStringLiteral("layout.ini")});
    EXPECT_EQ(IniFile::load(path()).value(QStringLiteral("zeta"), QStringLiteral("width")),
              QStringLiteral("800"));
    EXPECT_EQ(IniFile::load(path(QStringLiteral("new/folder/copy.ini"))).sections(), ini.sections());
}

} // namespace
