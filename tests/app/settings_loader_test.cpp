/*
 * Tests app::LoadSettings against a real settings file kept in a temporary folder. Each test seeds
 * the Options group through a SettingsStore and runs the loader with a program folder inside that
 * temporary folder. It then checks the Options struct, the stored values and their types, the raw
 * file bytes and the prompts the ScriptedPrompter collected. The fixture's helpers treat a value
 * as a variant of int or QString, so one table of cases covers both kinds of setting. The expected
 * defaults are listed in load order, and the checks on name order, and on which names a failed
 * load leaves behind, depend on that list.
 */
#include "app/settings_loader.h"
#include "store/options.h"
#include "store/settings_store.h"
#include "support/scripted_prompter.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <variant>
#include <vector>

namespace {

using store::Options;
using store::SettingsStore;
using test::Kind;
using test::Prompt;
using Value = std::variant<int, QString>;

// All helpers below read and write only this group of the settings file, so any name checks see
// only the loader's settings.
const QString kGroup = QStringLiteral("Options");

// Takes the list by value and returns it sorted, so checks on which names exist don't depend on
// the order the store reports them in.
QStringList sorted(QStringList names)
{
    names.sort();
    return names;
}

// A fresh program folder and settings file per test.
class SettingsLoaderTest : public ::testing::Test
{
protected:
    // If the temporary folder failed to appear, every path below would point nowhere, so the test
    // stops here instead of failing in confusing ways later.
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    // The trailing slash matters: the loader's folder defaults are this string with a subfolder
    // appended, so "<tmp>/program/" must give "<tmp>/program/SQLsave/" as the tests expect.
    QString programFolder() const { return m_dir.filePath(QStringLiteral("program")) + QLatin1Char('/'); }
    // Nested under folders no test creates up front; one test turns part of this path into a
    // blocker so the file can't be opened.
    QString settingsPath() const { return m_dir.filePath(QStringLiteral("config/Penwick/Ostrel.conf")); }

    // Every test loads through this, with the fixture's store and the temporary program folder, so
    // none touches the user's real settings.
    void load(Options& options) { app::LoadSettings(m_settings, options, programFolder()); }

    // Writes an int or a string according to which alternative the variant holds, so the file
    // records the matching type; an ASSERT failure here ends only this helper, not the calling
    // test.
    void store(const QString& name, const Value& value)
    {
        if (const int* i = std::get_if<int>(&value))
            ASSERT_TRUE(m_settings.writeInt(kGroup, name, *i));
        else
            ASSERT_TRUE(m_settings.writeString(kGroup, name, std::get<QString>(value)));
    }

    // Reads a value back as the alternative that matches its stored type, so comparing it with an
    // expected optional also checks that ints stayed ints and strings stayed strings.
    std::optional<Value> stored(const QString& name) const
    {
        // The variant is built in place: moving a variant<int, QString> into
        // the optional makes GCC 12 warn (-Wmaybe-uninitialized) under the
        // sanitizers, where the warnings are errors.
        switch (m_settings.valueType(kGroup, name)) {
        case SettingsStore::ValueType::Int:
            return std::optional<Value>(std::in_place, *m_settings.readInt(kGroup, name));
        case SettingsStore::ValueType::String:
            return std::optional<Value>(std::in_place, *m_settings.readString(kGroup, name));
        // Plain, Damaged and None all give nullopt, so stored() only ever returns a value for the
        // two typed kinds.
        case SettingsStore::ValueType::Plain:
        case SettingsStore::ValueType::Damaged:
        case SettingsStore::ValueType::None:
            break;
        }
        return std::nullopt;
    }

    // Sorted, for set comparisons; the first test uses valueNames directly because there the order
    // counts.
    QStringList storedNames() const { return sorted(m_settings.valueNames(kGroup)); }

    // Used to prove that a load left the file byte-for-byte unchanged; a missing or unreadable
    // file gives an empty array rather than a failure.
    QByteArray fileBytes() const
    {
        QFile file(settingsPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Creates the parent folders and an empty file; used both to seed a file that is overwritten
    // afterwards and to put a regular file where a folder is expected. Opening WriteOnly truncates
    // any existing file.
    void makeFile(const QString& path) const
    {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }

    QTemporaryDir m_dir;
    // Declared after m_dir on purpose: members are initialised in declaration order, and
    // settingsPath() needs m_dir's path.
    SettingsStore m_settings{settingsPath()};
    // Tests read its prompts() to check which messages were shown, or that none were.
    test::ScriptedPrompter m_prompter;
};

// One expected setting: its name in the file and its value, in the type it must be stored as.
struct NamedValue
{
    const char* name;
    Value value;
};

// The defaults, written out by hand in the order they are loaded.
std::vector<NamedValue> expectedDefaults(const QString& programFolder)
{
    // The order here is checked against the file's name order in the first test. The SQL folder
    // default is derived from the program folder, e.g. "<tmp>/program/" gives
    // "<tmp>/program/SQLsave/".
    return {
        {"Idiotic", 0},
        {"SQLFolder", programFolder + QStringLiteral("SQLsave/")},
        {"SyntaxHighlight", 0},
        {"ExpandSql", 1},
        {"HideInactive", 1},
        {"HidePeriod", 1},
        {"SplashPeriod", 1500},
        {"KeyPrefix", QString()},
        {"ParamBegin", QStringLiteral("<P>")},
        {"ParamEnd", QStringLiteral("<\\P>")},
        {"FireReport", 1},
        {"ShowDesigner", 0},
    };
}

// On a first start, the loader writes all twelve defaults with their types, fills in the folder
// paths and creates only the Layouts folder; a second load must then change nothing.
TEST_F(SettingsLoaderTest, FirstStartWritesEveryDefaultAndCreatesLayouts)
{
    Options options;
    load(options);

    const std::vector<NamedValue> defaults = expectedDefaults(programFolder());
    QStringList namesInOrder;
    for (const NamedValue& expected : defaults) {
        SCOPED_TRACE(expected.name);
        const QString name = QString::fromLatin1(expected.name);
        namesInOrder << name;
        // Ints stay ints and strings strings in the file.
        EXPECT_EQ(stored(name), std::optional<Value>(expected.value));
    }
    // Compared unsorted: the names must appear in the file in load order.
    EXPECT_EQ(m_settings.valueNames(kGroup), namesInOrder);

    EXPECT_EQ(options.SQLFolder, programFolder() + QStringLiteral("SQLsave/"));
    EXPECT_EQ(options.ParamEnd, QStringLiteral("<\\P>"));
    EXPECT_EQ(options.LayoutsFolder, programFolder() + QStringLiteral("Layouts/"));
    EXPECT_EQ(options.ReportsFolder, programFolder() + QStringLiteral("Reports/"));
    EXPECT_EQ(options.DesignsFolder, programFolder() + QStringLiteral("Designs/"));
    EXPECT_TRUE(QFileInfo(options.LayoutsFolder).isDir());
    // The designs path is set, but unlike Layouts the folder itself is not created.
    EXPECT_FALSE(QFileInfo::exists(options.DesignsFolder));
    EXPECT_TRUE(m_prompter.prompts().empty());

    // The next start finds everything in place: same settings, file untouched.
    const QByteArray afterFirst = fileBytes();
    Options again;
    load(again);
    // Compared as a whole struct, so every field, the derived folder paths included, must come out
    // the same.
    EXPECT_EQ(again, options);
    // Identical bytes show that the second load wrote nothing, and did not even rewrite equal
    // values.
    EXPECT_EQ(fileBytes(), afterFirst);
    EXPECT_TRUE(m_prompter.prompts().empty());
}

// Stored values reach Options unchanged, even ones outside any sensible range such as a HidePeriod
// of -2 or a FireReport of 4, and the load writes nothing back.
TEST_F(SettingsLoaderTest, StoredValuesAreReadWithoutRangeTests)
{
    struct Case
    {
        const char* name;
        Value stored;
        // Pulls the matching field out of Options as a variant, so int and string settings are
        // checked by the same loop.
        Value (*field)(const Options&);
    };
    // Every value differs from its default; some are out of any sensible range.
    const std::vector<Case> cases = {
        {"Idiotic", 1, [](const Options& o) { return Value(o.Idiotic); }},
        {"SQLFolder", QStringLiteral("/srv/sql"), [](const Options& o) { return Value(o.SQLFolder); }},
        {"SyntaxHighlight", 1, [](const Options& o) { return Value(o.SyntaxHighlight); }},
        {"ExpandSql", 0, [](const Options& o) { return Value(o.ExpandSql); }},
        {"HideInactive", 0, [](const Options& o) { return Value(o.HideInactive); }},
        {"HidePeriod", -2, [](const Options& o) { return Value(o.HidePeriod); }},
        {"SplashPeriod", 0, [](const Options& o) { return Value(o.SplashPeriod); }},
        {"KeyPrefix", QStringLiteral("ix_"), [](const Options& o) { return Value(o.KeyPrefix); }},
        {"ParamBegin", QStringLiteral("[["), [](const Options& o) { return Value(o.ParamBegin); }},
        {"ParamEnd", QStringLiteral("]]"), [](const Options& o) { return Value(o.ParamEnd); }},
        {"FireReport", 4, [](const Options& o) { return Value(o.FireReport); }},
        {"ShowDesigner", 2, [](const Options& o) { return Value(o.ShowDesigner); }},
    };
    for (const Case& c : cases)
        store(QString::fromLatin1(c.name), c.stored);
    const QByteArray before = fileBytes();

    Options options;
    load(options);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.field(options), c.stored);
    }
    // The bytes are unchanged: nothing was missing, so nothing was written.
    EXPECT_EQ(fileBytes(), before);
}

// Hand-written lines without a type tag are read as the type of their setting: "KeyPrefix=7" gives
// the text "7", and "HidePeriod = -2" gives the number -2, with the spaces around the equals sign
// accepted.
TEST_F(SettingsLoaderTest, HandWrittenValuesWithoutATypeTagAreTakenAsTheSettingsType)
{
    struct Case
    {
        const char* line; // stays in the file as it stands
        Value expected;
        Value (*field)(const Options&);
    };
    const std::vector<Case> cases = {
        {"Idiotic=1", 1, [](const Options& o) { return Value(o.Idiotic); }},
        {"HidePeriod = -2", -2, [](const Options& o) { return Value(o.HidePeriod); }},
        {"SQLFolder=/srv/my sql/", QStringLiteral("/srv/my sql/"),
         [](const Options& o) { return Value(o.SQLFolder); }},
        {"KeyPrefix=7", QStringLiteral("7"),
         [](const Options& o) { return Value(o.KeyPrefix); }},
        {"ParamEnd=<\\P>", QStringLiteral("<\\P>"),
         [](const Options& o) { return Value(o.ParamEnd); }},
    };
    // Written through QFile rather than the store, so the lines carry no type tag.
    QByteArray file = "[Options]\n";
    for (const Case& c : cases)
        file += QByteArray(c.line) + '\n';
    // Only creates the folders and an empty file, which is overwritten right below.
    makeFile(settingsPath());
    {
        QFile out(settingsPath());
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(file);
    }

    Options options;
    load(options);

    // The missing settings were added; every hand-written line stays as it was.
    EXPECT_EQ(storedNames().size(), 12);
    // Checked line by line: the loader appended the missing settings, but each hand-written line,
    // backslash included, must still be there exactly.
    const QList<QByteArray> after = fileBytes().split('\n');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(c.field(options), c.expected);
        EXPECT_TRUE(after.contains(QByteArray(c.line))) << fileBytes().toStdString();
    }

    // A text where a number belongs is reported, not replaced by the default.
    {
        QFile out(settingsPath());
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("[Options]\nIdiotic=yes\n");
    }
    Options again;
    // The load throws, and the file keeps exactly its bytes, so a failed conversion writes no
    // defaults either.
    EXPECT_THROW(load(again), app::SettingsError);
    EXPECT_EQ(fileBytes(), QByteArray("[Options]\nIdiotic=yes\n"));
}

// Only the two seeded settings keep their values; the other ten are stored with their defaults.
TEST_F(SettingsLoaderTest, StoredSqlFolderIsUsedAsItStandsAndOnlyMissingValuesAreWritten)
{
    store(QStringLiteral("SQLFolder"), QStringLiteral("/srv/sql"));
    store(QStringLiteral("ParamEnd"), QStringLiteral("}"));

    Options options;
    load(options);

    EXPECT_EQ(options.SQLFolder, QStringLiteral("/srv/sql"));
    EXPECT_EQ(options.ParamEnd, QStringLiteral("}"));
    for (const NamedValue& expected : expectedDefaults(programFolder())) {
        SCOPED_TRACE(expected.name);
        const QString name = QString::fromLatin1(expected.name);
        // The two seeded names must still hold what the test stored, and every other name must now
        // hold its default.
        if (name == QLatin1String("SQLFolder"))
            EXPECT_EQ(stored(name), std::optional<Value>(QStringLiteral("/srv/sql")));
        else if (name == QLatin1String("ParamEnd"))
            EXPECT_EQ(stored(name), std::optional<Value>(QStringLiteral("}")));
        else
            EXPECT_EQ(stored(name), std::optional<Value>(expected.value));
    }
}

// A regular file named Layouts blocks the folder: one error is shown, and the four fields checked
// below keep Options' own defaults, neither read nor written, while the earlier settings were
// loaded.
TEST_F(SettingsLoaderTest, LayoutsFolderThatCannotBeCreatedLeavesTheLastFourAlone)
{
    // A file, not a folder, sits where the Layouts folder should go, so creating it fails.
    makeFile(programFolder() + QStringLiteral("Layouts"));
    store(QStringLiteral("KeyPrefix"), QStringLiteral("stored"));
    store(QStringLiteral("HidePeriod"), 9);

    Options options;
    load(options);

    EXPECT_EQ(m_prompter.prompts(),
              (std::vector<Prompt>{{Kind::Error, "Can't create Layout save folder!!"}}));
    // Settings before the folder step were still read: HidePeriod has the stored 9 and not its
    // default.
    EXPECT_EQ(options.HidePeriod, 9);
    EXPECT_EQ(options.LayoutsFolder, programFolder() + QStringLiteral("Layouts/"));
    EXPECT_EQ(options.ReportsFolder, programFolder() + QStringLiteral("Reports/"));

    // A default-constructed Options is the baseline for the fields the loader never reached.
    const Options defaults;
    EXPECT_EQ(options.KeyPrefix, defaults.KeyPrefix);
    EXPECT_EQ(options.ParamBegin, defaults.ParamBegin);
    EXPECT_EQ(options.ParamEnd, defaults.ParamEnd);
    EXPECT_EQ(options.FireReport, defaults.FireReport);
    // Defaults were written for the first seven only; KeyPrefix is present because this test
    // stored it, and it keeps its stored text.
    EXPECT_EQ(storedNames(), sorted({"Idiotic", "SQLFolder", "SyntaxHighlight", "ExpandSql", "HideInactive",
                                     "HidePeriod", "SplashPeriod", "KeyPrefix"}));
    EXPECT_EQ(stored(QStringLiteral("KeyPrefix")), std::optional<Value>(QStringLiteral("stored")));
}

// A setting stored with the wrong type throws SettingsError naming it in quotes, and the settings
// after it are never written. The cases place the folder step: a failure at Idiotic or SQLFolder
// leaves no Layouts folder, while a failure at KeyPrefix or later comes after the folder was made.
TEST_F(SettingsLoaderTest, WrongTypedValueStopsTheLaterSteps)
{
    struct Case
    {
        const char* name;
        Value stored; // of the other type than the setting's
        QStringList namesAfter;
        bool layoutsCreated;
    };
    // Sorted names of the seven settings loaded before the folder step.
    const QStringList firstSeven = {"ExpandSql",    "HideInactive", "HidePeriod",     "Idiotic",
                                    "SplashPeriod", "SQLFolder",    "SyntaxHighlight"};
    // E.g. the text "1" at Idiotic stops at the very first setting, so only Idiotic is in the
    // file, while the text "2" at FireReport lets KeyPrefix, ParamBegin and ParamEnd be written
    // before the error.
    const std::vector<Case> cases = {
        {"Idiotic", QStringLiteral("1"), {"Idiotic"}, false},
        {"SQLFolder", 5, {"Idiotic", "SQLFolder"}, false},
        {"KeyPrefix", 3, firstSeven + QStringList{"KeyPrefix"}, true},
        {"FireReport", QStringLiteral("2"),
         firstSeven + QStringList{"FireReport", "KeyPrefix", "ParamBegin", "ParamEnd"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty group and no program folder, so leftovers from the
        // previous case can't satisfy its checks.
        ASSERT_TRUE(m_settings.removeGroup(kGroup));
        QDir(programFolder()).removeRecursively();
        const QString name = QString::fromLatin1(c.name);
        store(name, c.stored);

        Options options;
        try {
            load(options);
            // Reached only if the load returned normally.
            ADD_FAILURE() << "no error";
        } catch (const app::SettingsError& e) {
            EXPECT_TRUE(e.text().contains(QLatin1Char('"') + name + QLatin1Char('"'))) << e.what();
            // what() carries the same text as text(), UTF-8 encoded.
            EXPECT_EQ(QString::fromUtf8(e.what()), e.text());
        }
        EXPECT_EQ(storedNames(), sorted(c.namesAfter));
        // The wrongly typed value stays as stored and is not replaced by a default.
        EXPECT_EQ(stored(name), std::optional<Value>(c.stored));
        EXPECT_EQ(QFileInfo(programFolder() + QStringLiteral("Layouts")).isDir(), c.layoutsCreated);
        // The caller shows the error; the loader itself says nothing.
        EXPECT_TRUE(m_prompter.prompts().empty());
    }
}

// When the settings file can be neither opened nor created, the load returns without error and
// leaves Options as constructed: no folder paths, no Layouts folder and no message.
TEST_F(SettingsLoaderTest, SettingsFileThatCanBeNeitherOpenedNorCreatedKeepsEveryDefault)
{
    struct Case
    {
        const char* what;
        QString blocker; // a path made into something that stops the settings file
        bool asFolder;
    };
    // Either a regular file where the settings folder belongs, or a folder at the settings file's
    // own path.
    const std::vector<Case> cases = {
        {"its folder is a regular file", m_dir.filePath(QStringLiteral("config/Penwick")), false},
        {"the file is a folder", settingsPath(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes the previous case's blocker before this one is made.
        QDir(m_dir.filePath(QStringLiteral("config"))).removeRecursively();
        if (c.asFolder)
            ASSERT_TRUE(QDir().mkpath(c.blocker));
        else
            makeFile(c.blocker);

        Options options;
        load(options);

        // Equal to a default-constructed Options, so even the derived folder paths stay empty.
        EXPECT_EQ(options, Options());
        EXPECT_TRUE(options.SQLFolder.isEmpty());
        EXPECT_TRUE(options.LayoutsFolder.isEmpty());
        EXPECT_FALSE(QFileInfo::exists(programFolder() + QStringLiteral("Layouts")));
        EXPECT_TRUE(m_prompter.prompts().empty());
    }
}

// Options written by store::writeOption, using each name in lower case, load back equal with their
// types, so writeOption accepts lower-case names.
TEST_F(SettingsLoaderTest, WrittenOptionsLoadBackWithTheirTypes)
{
    Options changed;
    changed.Idiotic = 1;
    changed.SQLFolder = QStringLiteral("/home/me/sql/");
    changed.HidePeriod = 30;
    changed.KeyPrefix = QStringLiteral("k_");
    changed.ParamEnd = QStringLiteral("</P>");
    for (const store::OptionSpec& spec : store::optionTable())
        ASSERT_TRUE(store::writeOption(m_settings, changed, QString(spec.name).toLower()));
    // A name that is not in the table is refused with false.
    EXPECT_FALSE(store::writeOption(m_settings, changed, u"NoSuchSetting"));

    EXPECT_EQ(stored(QStringLiteral("HidePeriod")), std::optional<Value>(30));
    EXPECT_EQ(stored(QStringLiteral("ParamEnd")), std::optional<Value>(QStringLiteral("</P>")));

    Options loaded;
    load(loaded);
    // The folder paths come from the load, not from writeOption, so they are copied over before
    // the whole-struct comparison.
    changed.LayoutsFolder = loaded.LayoutsFolder;
    changed.ReportsFolder = loaded.ReportsFolder;
    changed.DesignsFolder = loaded.DesignsFolder;
    EXPECT_EQ(loaded, changed);
}

// store::programFolder follows the home environment variable and ends the path with exactly one
// slash; with the variable unset, it falls back to a subfolder of the generic data location.
TEST(ProgramFolder, FollowsTornquilHome)
{
    // Saved so the variable can be set back after the cases.
    const QByteArray saved = qgetenv("TORNQUIL_HOME");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());

    struct Case
    {
        QString home; // empty: unset
        QString expected;
    };
    // E.g. a home of "<dir>//" gives "<dir>/", the same as a home of "<dir>".
    const std::vector<Case> cases = {
        {dir.path(), dir.path() + QLatin1Char('/')},
        {dir.path() + QStringLiteral("//"), dir.path() + QLatin1Char('/')},
        {QString(), QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                        QStringLiteral("/Tornquil/")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.home.toStdString());
        if (c.home.isEmpty())
            qunsetenv("TORNQUIL_HOME");
        else
            qputenv("TORNQUIL_HOME", c.home.toUtf8());
        EXPECT_EQ(store::programFolder(), c.expected);
    }
    qputenv("TORNQUIL_HOME", saved);
}

} // namespace
