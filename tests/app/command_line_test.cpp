// The command line: what each form asks for (--help, --version, SQL files,
// --layout, mistakes), then SQL files and a layout applied to a real main
// window offscreen. The layout test needs the sandbox server and a keyring.
#include "app/command_line.h"
#include "app/layout_files.h"
#include "app/main_window.h"
#include "app/window_menu.h"
#include "sql/saved_sql.h"
#include "sql/sql_editor.h"
#include "sql/sql_window.h"
#include "store/options.h"
#include "store/settings_store.h"
#include "support/sandbox.h"
#include "support/scripted_prompter.h"
#include "support/tree_child.h"
#include "tree/object_tree.h"
#include "window_test_support.h"

#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

// Gives GoogleTest a printer for QString, found by argument-dependent lookup since QString sits in
// the global namespace, so a failed EXPECT_EQ shows the text in quotes.
static void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

using app::CommandLine;
using app::TfrmMain;
using Answer = CommandLine::Answer;
using test::Kind;
using test::Prompt;
using tree::TreeNode;

// The path a relative argument is expected to become: made absolute against the current folder and
// cleaned, so "sub/../c.sql" run from /w gives "/w/c.sql".
QString here(const QString& name)
{
    return QDir::cleanPath(QDir::current().absoluteFilePath(name));
}

TEST(CommandLineParse, EachFormAsksForWhatItSays)
{
    struct Case
    {
        // Only what follows the program's name; the loop puts "tornquil" in front before parsing.
        QStringList arguments; // after the program's name
        Answer answer;
        // Expected absolute, in the order the files were given.
        QStringList sqlFiles;
        // Empty when no layout was asked for.
        QString layoutFile;
    };
    // Help and version win over everything else on the line: "-v x.sql" answers Version with no
    // files, and "--bogus --help" answers Help although "--bogus" alone is an Error. A value may
    // follow "--layout" as the next word or after "=", and "--layout" with nothing after it is an
    // Error.
    const Case cases[] = {
        {{}, Answer::Run, {}, {}},
        {{"a.sql", "/data/b.sql", "sub/../c.sql"},
         Answer::Run,
         {here("a.sql"), "/data/b.sql", here("c.sql")},
         {}},
        {{"--layout", "work.lay", "x.sql"}, Answer::Run, {here("x.sql")}, here("work.lay")},
        {{"x.sql", "--layout=/l/work.lay"}, Answer::Run, {here("x.sql")}, "/l/work.lay"},
        // After "--" a file name may start with a dash.
        {{"--", "--odd.sql"}, Answer::Run, {here("--odd.sql")}, {}},
        {{"--version"}, Answer::Version, {}, {}},
        {{"-v", "x.sql"}, Answer::Version, {}, {}},
        {{"--help"}, Answer::Help, {}, {}},
        {{"x.sql", "-h"}, Answer::Help, {}, {}},
        // Before the GUI application has taken its own options out of the
        // line, --help and --version still answer.
        {{"-platform", "offscreen", "--version"}, Answer::Version, {}, {}},
        {{"--bogus", "--help"}, Answer::Help, {}, {}},
        {{"--bogus"}, Answer::Error, {}, {}},
        {{"--layout"}, Answer::Error, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        // The parser is given the whole line, program name first, as an application receives it.
        const CommandLine line = app::ParseCommandLine(QStringList("tornquil") + c.arguments);
        EXPECT_EQ(line.answer, c.answer);
        EXPECT_EQ(line.sqlFiles, c.sqlFiles);
        EXPECT_EQ(line.layoutFile, c.layoutFile);
    }
}

TEST(CommandLineParse, TextsOfTheAnswers)
{
    // The version text is "Tornquil ", the string literal the build defines as
    // TORNQUIL_TEST_VERSION, and a newline, joined by the compiler into one literal.
    EXPECT_EQ(app::ParseCommandLine({"tornquil", "--version"}).text, "Tornquil " TORNQUIL_TEST_VERSION "\n");

    const QString help = app::ParseCommandLine({"tornquil", "--help"}).text;
    // Only parts of the help are checked, so its wording and layout can change without breaking
    // this test.
    for (const char* part : {"Usage: ", "[FILE.sql...]", "--layout <file>", "--version", "--help"})
        EXPECT_TRUE(help.contains(QLatin1String(part))) << part << " in\n" << help.toStdString();

    const struct
    {
        QStringList arguments;
        const char* first;
    } errors[] = {
        {{"tornquil", "--bogus"}, "Unknown option 'bogus'."},
        {{"tornquil", "--layout"}, "Missing value after '--layout'."},
    };
    for (const auto& e : errors) {
        const QString text = app::ParseCommandLine(e.arguments).text;
        // What is wrong first, then the usage.
        EXPECT_EQ(text.section('\n', 0, 0), e.first);
        // The usage has to follow the error message, not replace it.
        EXPECT_TRUE(text.contains("Usage: ")) << text.toStdString();
    }
}

// A main window with no servers, and SQL files in a temporary folder.
class CommandLineWindow : public ::testing::Test
{
protected:
    // Each test starts from default options: the settings file is removed, the in-memory options
    // are reset, and SplashPeriod is written as 0 before any main window is built.
    void SetUp() override
    {
        ASSERT_TRUE(files.isValid());
        QFile::remove(store::SettingsStore::defaultPath());
        store::options() = store::Options{};
        store::SettingsStore settings(store::SettingsStore::defaultPath());
        ASSERT_TRUE(settings.writeInt(QStringLiteral("Options"), QStringLiteral("SplashPeriod"), 0));
    }

    // EXPECT and not ASSERT, because GoogleTest's ASSERT macros can only be used in functions that
    // return void.
    QString sqlFile(const QString& name, const QStringList& lines)
    {
        const QString path = files.filePath(name);
        EXPECT_TRUE(sql::WriteSqlFile(path, lines));
        return path;
    }

    // Creation order, so index 0 is the first file opened; frames whose widget is not an SQL
    // window are skipped.
    static std::vector<sql::TfrmSql*> sqlWindows(const TfrmMain& window)
    {
        std::vector<sql::TfrmSql*> out;
        for (QMdiSubWindow* frame : window.mdiArea()->subWindowList(QMdiArea::CreationOrder)) {
            if (auto* sql = qobject_cast<sql::TfrmSql*>(frame->widget()))
                out.push_back(sql);
        }
        return out;
    }

    // Removed together with its contents when the fixture is destroyed.
    QTemporaryDir files;
    test::ScriptedPrompter prompter;
};

TEST_F(CommandLineWindow, EachSqlFileOpensInANewWindowWithItsLines)
{
    const QString first = sqlFile("first.sql", {"select 1;", "", "select 'two';"});
    const QString second = sqlFile("second.sql", {"show tables;"});
    TfrmMain window;
    window.show();

    CommandLine line;
    line.sqlFiles = {first, second};
    app::ApplyCommandLine(window, line);

    const std::vector<sql::TfrmSql*> windows = sqlWindows(window);
    ASSERT_EQ(windows.size(), 2u);
    EXPECT_EQ(windows[0]->windowTitle(), "first.sql");
    EXPECT_EQ(windows[0]->editor()->lines(), QStringList({"select 1;", "", "select 'two';"}));
    EXPECT_EQ(windows[1]->windowTitle(), "second.sql");
    EXPECT_EQ(windows[1]->editor()->lines(), QStringList({"show tables;"}));
    // The file's text is where the window starts: Undo can't blank it.
    EXPECT_FALSE(windows[0]->editor()->isUndoAvailable());
    // The last file opened is left active; the frame is the SQL window's parent widget.
    EXPECT_EQ(window.mdiArea()->activeSubWindow(), windows[1]->parentWidget());
    EXPECT_TRUE(prompter.prompts().empty());
}

TEST_F(CommandLineWindow, FilesThatCantBeReadSayWhyAndOpenNoWindow)
{
    const QString good = sqlFile("good.sql", {"select 1;"});
    TfrmMain window;
    window.show();

    CommandLine line;
    // A missing file, a folder in place of a file, and a readable file, plus a layout that does
    // not exist.
    line.sqlFiles = {files.filePath("missing.sql"), files.path(), good};
    line.layoutFile = files.filePath("missing.lay");
    app::ApplyCommandLine(window, line);

    // The layout is reported first, before the SQL files, and a folder gives the same message as a
    // missing file; the readable file still opens.
    EXPECT_EQ(prompter.prompts(), std::vector<Prompt>({
                                      {Kind::Error, "Can't read the layout file " +
                                                        QDir::toNativeSeparators(line.layoutFile) + "."},
                                      {Kind::Error, "Can't load from file!"},
                                      {Kind::Error, "Can't load from file!"},
                                  }));
    const std::vector<sql::TfrmSql*> windows = sqlWindows(window);
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows[0]->windowTitle(), "good.sql");
}

// ---- a layout on the sandbox server ------------------------------------------

const QString kServerSubkey = QStringLiteral("57419");
// Kept apart from the databases of other test programs on the same server.
const QString kDatabase = QStringLiteral("command_line_db");
const QString kDaily = QStringLiteral("Main.command_line_db.daily");

using test::child;

TEST_F(CommandLineWindow, LayoutLoadsFirstThenTheSqlFilesOpenBesideIt)
{
    test::startWithSandboxServer(kServerSubkey);
    // A fatal failure inside a helper does not return from the test by itself, so it is checked
    // here.
    ASSERT_FALSE(HasFatalFailure());
    auto admin = test::connectSandbox();
    // Recreated empty, so nothing left by an earlier run shows in the tree.
    admin->execute("drop database if exists " + kDatabase);
    admin->execute("create database " + kDatabase);
    const QString sqlFolder = store::programFolder() + "SQLsave/";
    QDir().mkpath(sqlFolder);
    // Creates the saved SQL "daily" that the tree lists under the database's "sql" folder.
    ASSERT_TRUE(sql::WriteSqlFile(sqlFolder + "Main." + kDatabase + ".sql.daily.sql", {"select 1;"}));
    const QString layout = files.filePath("work.lay");
    {
        TfrmMain window;
        window.show();
        TreeNode* server = child(window.objectTree().root(), "Main");
        test::doubleClickNode(window, server);
        TreeNode* database = child(server, kDatabase);
        test::doubleClickNode(window, database);
        test::doubleClickNode(window, child(child(database, "sql"), "daily"));
        ASSERT_NE(test::windowCaptioned(window, kDaily), nullptr);
        // Queued before the trigger, so Save layout's file prompt returns this path.
        prompter.answerFile(layout);
        window.windowMenu().acLayoutSave()->trigger();
    }
    // Drops the first window's prompts so the check further down sees only those of the second
    // window.
    prompter.clear();

    TfrmMain window;
    window.show();
    CommandLine line;
    line.layoutFile = files.filePath("work"); // as Load layout takes it: ".lay" added
    line.sqlFiles = {sqlFile("extra.sql", {"select 2;"})};
    // Both the layout file and an SQL file are given on one command line.
    app::ApplyCommandLine(window, line);

    // Loading the layout over the file's window would have asked to close it.
    EXPECT_TRUE(prompter.prompts().empty());
    QStringList captions;
    for (const QMdiSubWindow* frame : window.mdiArea()->subWindowList(QMdiArea::CreationOrder))
        captions << frame->windowTitle();
    // Creation order: the layout's window first, then the SQL file's window.
    EXPECT_EQ(captions, QStringList({kDaily, "extra.sql"}));
}

} // namespace
