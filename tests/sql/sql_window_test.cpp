// The SQL window without a server: saving with the saved-SQL file naming,
// opening saved SQL and new windows, the text commands through the window,
// the editor's keys, gutter and font controls, and the highlighting.
#include "sql/saved_sql.h"
#include "sql/sql_lexer.h"
#include "sql_window_support.h"
#include "support/scripted_prompter.h"

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>

namespace {

using Kind = test::Kind;
using test::Prompt;

// The text-input prompt that every save shows first; tests compare it with `prompter.prompts()` to
// show what the save asked.
const Prompt kAskName{Kind::TextInput, "Input SQL name"};
// Asked only when the target file already exists; OK overwrites and Cancel ends the whole save.
const Prompt kOverwrite{Kind::OkCancel, "Overwrite existing?"};

// Returns the raw bytes so line endings and encoding are compared exactly. A file that can't be
// opened gives "<missing>", so an absent file fails with a readable value instead of matching
// empty content.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Texts of the direct children in order, so a check covers both the names and their positions.
QStringList childTexts(const tree::TreeNode* node)
{
    QStringList texts;
    for (int i = 0; i < node->childCount(); ++i)
        texts << node->child(i)->text();
    return texts;
}

// Each test starts with "Srv", "shop" and an empty "sql" folder node. The option points the SQL
// folder into the temporary directory, but nothing creates that folder on disk.
class SqlWindowTest : public test::SqlWindowFixture
{
protected:
    // The base `SetUp` must run first: it sets the options that saving reads, and `buildTree`
    // needs nothing from the test itself.
    void SetUp() override
    {
        SqlWindowFixture::SetUp();
        buildTree();
    }
};

// ---- saving --------------------------------------------------------------------------

TEST_F(SqlWindowTest, ANewWindowOffersSqlnameAndSavesIntoTheFolderItWasOpenedFrom)
{
    // `newSql` triggers "New SQL" on the folder and returns the last sub-window. A fresh window
    // has no node yet, and its title is the generic "SQL".
    sql::TfrmSql* window = newSql();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), "SQL");
    EXPECT_EQ(window->TreeNode(), nullptr);
    EXPECT_EQ(window->DatabaseName(), "shop");
    // The accented text checks the UTF-8 encoding, and the blank line checks that empty lines
    // survive both the file and `SqlList`.
    window->editor()->setText("select 'ação' as a;\n\nselect 2;");

    // The answer is queued before the trigger because the save asks for the name while the action
    // runs.
    prompter.answerText("prices");
    trigger(window, "acSaveSql");

    EXPECT_EQ(prompter.prompts(), std::vector<Prompt>{kAskName});
    // An unsaved window offers "sqlname" as the initial name.
    EXPECT_EQ(prompter.offered, QStringList{"sqlname"});
    // The missing SQL folder was made; the file is UTF-8 with CR LF.
    EXPECT_EQ(fileBytes(sqlFile("prices")), "select 'a\xc3\xa7\xc3\xa3o' as a;\r\n\r\nselect 2;\r\n");
    // This is an ASSERT because `child(0)` below would be out of range if the node were missing.
    ASSERT_EQ(childTexts(sqls), QStringList{"prices"});
    tree::TreeNode* node = sqls->child(0);
    auto* object = node->objectAs<tree::TSQLNode>();
    EXPECT_EQ(window->TreeNode(), node);
    EXPECT_EQ(window->sqlObject(), object);
    EXPECT_EQ(object->Name, "prices");
    // `TreePath` skips the folder level, giving "Srv.shop.prices", while the file name keeps it:
    // `sqlFile` builds "Srv.shop.sql.prices.sql".
    EXPECT_EQ(object->TreePath, "Srv.shop.prices");
    EXPECT_EQ(object->SqlList, QStringList({"select 'ação' as a;", "", "select 2;"}));
    EXPECT_TRUE(object->SQLShown);
    // This is the same image index the opening test checks after `OpenSavedSql`.
    EXPECT_EQ(node->imageIndex(), 11);
    EXPECT_EQ(window->windowTitle(), "Srv.shop.prices");
    // Saving changes no Window-menu entry.
    EXPECT_TRUE(menuEntries.isEmpty());

    // Saving again offers the name and, the file being there, asks first.
    prompter.clear();
    // On the second save the window has a name, so it offers "prices" instead of "sqlname". The
    // file exists, so `answerOk` is consumed by the overwrite question.
    window->editor()->setText("select 3;");
    prompter.answerText("prices").answerOk();
    trigger(window, "acSaveSql");
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(prompter.prompts(), (std::vector<Prompt>{kAskName, kOverwrite}));
    EXPECT_EQ(prompter.offered.last(), "prices");
    EXPECT_EQ(fileBytes(sqlFile("prices")), "select 3;\r\n");
    // Overwriting updates the existing node; no duplicate "prices" is added.
    EXPECT_EQ(childTexts(sqls), QStringList{"prices"});
    EXPECT_EQ(object->SqlList, QStringList{"select 3;"});
}

TEST_F(SqlWindowTest, SavingUnderANewNameKeepsTheOldFileAsDeletedAndRenamesNodeAndCaption)
{
    // A second saved SQL after "daily" shows that the rename keeps the node in its place (first)
    // instead of moving it.
    tree::TreeNode* daily = addSaved("daily", {"select 1;"});
    addSaved("other", {"select 9;"});
    // The area was empty, so this window is sub-window 0.
    ASSERT_TRUE(windows.OpenSavedSql(daily));
    sql::TfrmSql* window = windowOf(area.subWindowList().value(0));
    ASSERT_NE(window, nullptr);
    window->editor()->setText("select 2;");

    prompter.answerText("weekly");
    trigger(window, "acSaveSql");

    EXPECT_EQ(prompter.prompts(), std::vector<Prompt>{kAskName});
    EXPECT_EQ(prompter.offered, QStringList{"daily"});
    // Renaming doesn't delete the old file: it becomes "<old file>.deleted", holding the text
    // saved before.
    EXPECT_FALSE(QFileInfo::exists(sqlFile("daily")));
    EXPECT_EQ(fileBytes(sqlFile("daily") + ".deleted"), "select 1;\r\n");
    EXPECT_EQ(fileBytes(sqlFile("weekly")), "select 2;\r\n");
    // The same node, renamed.
    EXPECT_EQ(childTexts(sqls), QStringList({"weekly", "other"}));
    // The window still refers to the same node object; only its name, path and caption change.
    EXPECT_EQ(window->TreeNode(), daily);
    EXPECT_EQ(daily->objectAs<tree::TSQLNode>()->TreePath, "Srv.shop.weekly");
    EXPECT_EQ(window->windowTitle(), "Srv.shop.weekly");

    // An older ".deleted" of the same name is never overwritten: the file of
    // the old name then stays.
    sql::WriteSqlFile(sqlFile("weekly") + ".deleted", {"older"});
    // "weekly.deleted" already exists here, so the old "weekly" file is left in place. The new
    // "monthly" file and the caption are still produced.
    prompter.answerText("monthly");
    trigger(window, "acSaveSql");
    EXPECT_EQ(fileBytes(sqlFile("weekly") + ".deleted"), "older\r\n");
    EXPECT_EQ(fileBytes(sqlFile("weekly")), "select 2;\r\n");
    EXPECT_EQ(fileBytes(sqlFile("monthly")), "select 2;\r\n");
    EXPECT_EQ(window->windowTitle(), "Srv.shop.monthly");
}

TEST_F(SqlWindowTest, AnExistingNameAsksOverwriteExistingAndUpdatesThatNode)
{
    // "a" is added first so that the updated "b" can be seen to keep its second position.
    addSaved("a", {"select 'a';"});
    tree::TreeNode* b = addSaved("b", {"select 'b';"});
    sql::TfrmSql* window = newSql();
    window->editor()->setText("select 'new';");

    // Cancelling the overwrite aborts everything: the file keeps its text, and the window stays
    // unnamed with an empty `Name`.
    prompter.answerText("b").answerCancel();
    trigger(window, "acSaveSql");
    EXPECT_EQ(prompter.prompts(), (std::vector<Prompt>{kAskName, kOverwrite}));
    EXPECT_EQ(fileBytes(sqlFile("b")), "select 'b';\r\n");
    EXPECT_EQ(window->windowTitle(), "SQL");
    EXPECT_EQ(window->sqlObject()->Name, "");

    // After OK, the existing node for "b" takes the new lines; no second "b" node appears.
    prompter.answerText("b").answerOk();
    trigger(window, "acSaveSql");
    EXPECT_EQ(fileBytes(sqlFile("b")), "select 'new';\r\n");
    EXPECT_EQ(childTexts(sqls), QStringList({"a", "b"}));
    EXPECT_EQ(b->objectAs<tree::TSQLNode>()->SqlList, QStringList{"select 'new';"});
    EXPECT_EQ(window->windowTitle(), "Srv.shop.b");
}

TEST_F(SqlWindowTest, ABadNameIsRefusedBeforeAnythingIsWritten)
{
    sql::TfrmSql* window = newSql();
    window->editor()->setText("select 1;");
    const QString names[] = {"", "a\\b", "a/b", "a:b", "a*b", "a?b", "a\"b", "a<b", "a>b", "a|b"};
    for (const QString& name : names) {
        // Cleared on every pass so `messages()` holds only this name's message.
        prompter.clear();
        prompter.answerText(name);
        trigger(window, "acSaveSql");
        EXPECT_EQ(prompter.messages(), QStringList{"Empty name or illegal character in name!!"})
            << name.toStdString();
    }
    // Not even the SQL folder was made.
    EXPECT_FALSE(QFileInfo::exists(sqlFolder()));
    // No node was added for any refused name.
    EXPECT_EQ(sqls->childCount(), 0);
    EXPECT_EQ(window->windowTitle(), "SQL");

    // Cancel: nothing either.
    prompter.clear();
    // Cancelling the name input is silent: no message is shown and no folder is made.
    prompter.answerCancelInput();
    trigger(window, "acSaveSql");
    EXPECT_TRUE(prompter.messages().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(sqlFolder()));
}

TEST_F(SqlWindowTest, OnlyOneMissingLevelOfTheSqlFolderIsMade)
{
    // The folder option now ends in "SQLsave/deeper/", and "SQLsave" doesn't exist. The save makes
    // only the last level, so it fails, and "SQLsave" is not created either.
    store::options().SQLFolder = sqlFolder() + "deeper/";
    sql::TfrmSql* window = newSql();
    prompter.answerText("x");
    trigger(window, "acSaveSql");
    EXPECT_EQ(prompter.messages(), QStringList{"Can't create SQL save folder!!"});
    EXPECT_FALSE(QFileInfo::exists(sqlFolder()));
    EXPECT_EQ(sqls->childCount(), 0);
}

// ---- opening ------------------------------------------------------------------------

TEST_F(SqlWindowTest, OpeningASavedSqlTwiceGivesOneWindowAndClosingTellsTheMainWindow)
{
    // The area is shown so that minimizing and closing act on real, visible sub-windows.
    area.show();
    tree::TreeNode* node = addSaved("daily", {"select 1;", "select 2;"});
    auto* object = node->objectAs<tree::TSQLNode>();

    ASSERT_TRUE(windows.OpenSavedSql(node));
    ASSERT_EQ(area.subWindowList().size(), 1);
    QMdiSubWindow* frame = area.subWindowList().first();
    sql::TfrmSql* window = windowOf(frame);
    EXPECT_EQ(window->windowTitle(), "Srv.shop.daily");
    EXPECT_EQ(frame->windowTitle(), "Srv.shop.daily");
    EXPECT_EQ(window->editor()->lines(), QStringList({"select 1;", "select 2;"}));
    EXPECT_EQ(window->TreeNode(), node);
    EXPECT_EQ(window->sqlObject(), object);
    EXPECT_EQ(window->DatabaseName(), "shop");
    EXPECT_TRUE(object->SQLShown);
    EXPECT_EQ(node->imageIndex(), 11);
    // The Window-menu hook runs once per new window, with the caption and image index 4.
    EXPECT_EQ(menuEntries, QStringList{"Srv.shop.daily 4"});

    // Reopening a minimized window: no second window and no new menu entry, and the existing frame
    // is restored.
    frame->showMinimized();
    ASSERT_TRUE(windows.OpenSavedSql(node));
    EXPECT_EQ(area.subWindowList().size(), 1);
    EXPECT_FALSE(frame->isMinimized());
    EXPECT_EQ(menuEntries.size(), 1);

    // Closing the frame reports the window's node through `onSqlWindowClose`.
    frame->close();
    EXPECT_EQ(closedNodes, QList<tree::TreeNode*>{node});
}

TEST_F(SqlWindowTest, ClosingANeverSavedWindowPassesNoNode)
{
    area.show();
    newSql();
    area.subWindowList().first()->close();
    // A window that was never saved reports a null node on close.
    EXPECT_EQ(closedNodes, QList<tree::TreeNode*>{nullptr});
}

TEST_F(SqlWindowTest, DeletingTheNodeOfAnOpenWindowClosesIt)
{
    area.show();
    // The test supplies the navigator's `closeWindow` hook itself. It looks up the frame
    // registered in `tree.windows()` for that node and kind, and closes it.
    nav.hooks().closeWindow = [this](tree::TreeNode* node, tree::WindowKind kind) {
        if (auto* frame = qobject_cast<QMdiSubWindow*>(tree.windows().find(node, kind)))
            frame->close();
    };
    tree::TreeNode* node = addSaved("daily", {"select 1;"});
    windows.OpenSavedSql(node);
    // Deleting the node goes through that hook, and the resulting close is reported exactly once.
    tree.deleteNode(node);
    EXPECT_EQ(closedNodes.size(), 1);
}

TEST_F(SqlWindowTest, TheEditorGrowsForALongText)
{
    area.show();
    // Sixty lines against one, so the taller editor must come from the text's length.
    QStringList many;
    for (int i = 0; i < 60; ++i)
        many << QStringLiteral("select %1;").arg(i);
    windows.OpenSavedSql(addSaved("short", {"select 1;"}));
    windows.OpenSavedSql(addSaved("long", many));
    const int shortHeight = windowOf(area.subWindowList().at(0))->editorHeight();
    const int longHeight = windowOf(area.subWindowList().at(1))->editorHeight();
    EXPECT_GT(longHeight, shortHeight);
}

// ---- the text commands -------------------------------------------------------------

TEST_F(SqlWindowTest, FindSelectsTheMatchThenStartsAgainFromTheTop)
{
    sql::TfrmSql* window = newSql();
    sql::SqlEditor* editor = window->editor();
    editor->setLines({"select a", "from t", "where", "x = 1", "", "and b = 'needle'"});
    window->cmbFind()->setEditText("needle");

    trigger(window, "acFindDown");
    EXPECT_EQ(editor->selectedText(), "needle");
    int line = -1;
    int index = -1;
    editor->getCursorPosition(&line, &index);
    // After the find, the cursor sits at the match's start, column 9, rather than after it.
    EXPECT_EQ(line, 5);
    EXPECT_EQ(index, 9);
    // The same match, given as an offset into the whole text joined together.
    EXPECT_EQ(editor->joinedSelectionStart(), editor->joinedText().indexOf("needle"));

    // With no further match, the selection is cleared and the cursor goes to 0,0, so the next find
    // starts again from the top.
    trigger(window, "acFindDown");
    EXPECT_FALSE(editor->hasSelectedText());
    editor->getCursorPosition(&line, &index);
    EXPECT_EQ(line, 0);
    EXPECT_EQ(index, 0);

    // Enter in the find box finds again.
    QTest::keyClick(window->cmbFind()->lineEdit(), Qt::Key_Return);
    // Return in the find box runs the search from the top again.
    EXPECT_EQ(editor->selectedText(), "needle");
}

TEST_F(SqlWindowTest, CtrlFPutsTheSelectionOnTopOfTheFindHistory)
{
    area.show();
    sql::TfrmSql* window = newSql();
    window->editor()->setLines({"select abc from abc"});
    // Columns 7 to 10 of "select abc from abc" select "abc", and 0 to 6 select "select".
    window->editor()->setSelection(0, 7, 0, 10);
    trigger(window, "acCtrlF");
    window->editor()->setSelection(0, 0, 0, 6);
    trigger(window, "acCtrlF");
    window->editor()->setSelection(0, 7, 0, 10);
    trigger(window, "acCtrlF");
    QComboBox* box = window->cmbFind();
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    // Newest entries go first, and repeats are kept: "abc", "select", "abc".
    EXPECT_EQ(items, QStringList({"abc", "select", "abc"}));
    EXPECT_EQ(box->currentText(), "abc");

    // Nothing selected: the history stays.
    window->editor()->setCursorPosition(0, 0);
    // With no selection, Ctrl+F adds nothing to the history.
    trigger(window, "acCtrlF");
    EXPECT_EQ(box->count(), 3);
}

TEST_F(SqlWindowTest, QuoteUnQuoteAndFixChangeTheEditorLines)
{
    sql::TfrmSql* window = newSql();
    sql::SqlEditor* editor = window->editor();
    editor->setLines({"select *", "from t"});
    // A breakpoint is set before quoting to show that the command edits lines in place rather than
    // replacing them.
    window->setBreakpoint(1, true);

    // Each line is wrapped in quotes with a space added inside; every line but the last ends in
    // "+", and the last ends in ";".
    trigger(window, "acQuote");
    EXPECT_EQ(editor->lines(), QStringList({"'select * '+", "'from t ';"}));
    EXPECT_TRUE(editor->hasBreakpoint(1)); // the lines stay where they are
    trigger(window, "acUnQuote");
    // Unquoting removes the quotes and joiners but keeps the added trailing spaces.
    EXPECT_EQ(editor->lines(), QStringList({"select * ", "from t "}));

    // Fixing "'select a'#$D#$A'from t'" gives the four lines "", "select a", "", "from t".
    editor->setLines({"'select a'#$D#$A'from t'"});
    trigger(window, "acFix");
    EXPECT_EQ(editor->lines(), QStringList({"", "select a", "", "from t"}));

    // One undo reverts the whole fix, so the fix is a single undo step.
    editor->undo();
    EXPECT_EQ(editor->lines(), QStringList({"'select a'#$D#$A'from t'"}));
    // With `Idiotic` at 0, none of these commands asked anything.
    EXPECT_TRUE(prompter.prompts().empty());
}

TEST_F(SqlWindowTest, QuoteAsksAboutQuotedLinesOnlyInConfirmationMode)
{
    sql::TfrmSql* window = newSql();
    sql::SqlEditor* editor = window->editor();
    const QStringList quoted = {"'select 1 '+", "from t"};
    // The first line is already quoted, which triggers the question in confirmation mode.
    const Prompt ask{Kind::YesNo, "Some lines are already quoted! Continue anyway?"};

    // With `Idiotic` at 1, No leaves the lines unchanged and Yes quotes them again, doubling the
    // quotes.
    store::options().Idiotic = 1;
    editor->setLines(quoted);
    prompter.answerNo();
    trigger(window, "acQuote");
    EXPECT_EQ(editor->lines(), quoted);
    prompter.answerYes();
    trigger(window, "acQuote");
    EXPECT_EQ(editor->lines(), QStringList({"''select 1 '+ '+", "'from t ';"}));
    EXPECT_EQ(prompter.prompts(), (std::vector<Prompt>{ask, ask}));

    // With `Idiotic` at 0, the same lines are quoted again without a question.
    store::options().Idiotic = 0;
    prompter.clear();
    editor->setLines(quoted);
    trigger(window, "acQuote");
    EXPECT_TRUE(prompter.prompts().empty());
    EXPECT_EQ(editor->lines(), QStringList({"''select 1 '+ '+", "'from t ';"}));
}

TEST_F(SqlWindowTest, OpenSqlFileReplacesTheLinesButNotTheWindowsName)
{
    sql::TfrmSql* window = newSql();
    window->editor()->setText("old");
    // The file sits in the SQL folder but doesn't follow the saved-SQL naming.
    const QString path = sqlFolder() + "loaded.sql";
    QDir().mkpath(sqlFolder());
    sql::WriteSqlFile(path, {"select 'ü';", "select 2;"});

    // The open-file dialog returns this path. Loading replaces the lines but doesn't name the
    // window.
    prompter.answerFile(path);
    trigger(window, "acOpenSql");
    EXPECT_EQ(prompter.prompts(), std::vector<Prompt>{Prompt({Kind::OpenFile, "Open SQL file"})});
    EXPECT_EQ(window->editor()->lines(), QStringList({"select 'ü';", "select 2;"}));
    EXPECT_EQ(window->windowTitle(), "SQL");

    prompter.clear();
    // A missing file shows a message and leaves the loaded lines as they were.
    prompter.answerFile(sqlFolder() + "missing.sql");
    trigger(window, "acOpenSql");
    EXPECT_EQ(prompter.messages(), QStringList{"Can't load from file!"});
    EXPECT_EQ(window->editor()->lines(), QStringList({"select 'ü';", "select 2;"}));
}

// ---- keys, gutter, fonts, highlighting ------------------------------------------------

TEST_F(SqlWindowTest, TheWindowsKeysReachItsCommandsFromTheEditor)
{
    // The area must be the active window so that key presses reach the editor and its shortcuts.
    area.show();
    area.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&area));
    sql::TfrmSql* window = newSql();
    window->editor()->setFocus();

    // Each key paired with the window action it must trigger while the editor has focus.
    const struct
    {
        QKeyCombination key;
        const char* action;
    } keys[] = {
        {Qt::CTRL | Qt::Key_Insert, "acExecuteSql"}, // the editor's own copy key otherwise
        {QKeyCombination(Qt::Key_F9), "acRunSql"},   {Qt::CTRL | Qt::Key_F2, "acStopSql"},
        {Qt::CTRL | Qt::Key_S, "acSaveSql"},         {QKeyCombination(Qt::Key_F3), "acFindDown"},
        {Qt::CTRL | Qt::Key_F3, "acFindUp"},         {Qt::CTRL | Qt::Key_F, "acCtrlF"},
        {Qt::CTRL | Qt::Key_A, "acSelectAll"},       {Qt::CTRL | Qt::Key_Z, "acUndo"},
        {Qt::ALT | Qt::Key_Backspace, "acUndo"},
    };
    for (const auto& k : keys) {
        QAction* action = window->findChild<QAction*>(QLatin1String(k.action));
        ASSERT_NE(action, nullptr) << k.action;
        QSignalSpy spy(action, &QAction::triggered);
        // Ctrl+S opens the name input, so a cancel is queued to end that save without writing.
        if (QLatin1String(k.action) == QLatin1String("acSaveSql"))
            prompter.answerCancelInput();
        // Focus is set again before each key in case a command moved it.
        window->editor()->setFocus();
        QTest::keyClick(window->editor(), k.key.key(), k.key.keyboardModifiers());
        // At least one trigger is enough; the check is only that the key reaches the action.
        EXPECT_GE(spy.count(), 1) << k.action;
    }
}

TEST_F(SqlWindowTest, F5AndTheGutterToggleTheBreakpointOfTheirLine)
{
    area.show();
    sql::TfrmSql* window = newSql();
    sql::SqlEditor* editor = window->editor();
    editor->setLines({"select 1;", "", "select 2;"});

    editor->setCursorPosition(2, 3);
    QTest::keyClick(editor, Qt::Key_F5);
    EXPECT_TRUE(editor->hasBreakpoint(2));
    QTest::keyClick(editor, Qt::Key_F5);
    EXPECT_FALSE(editor->hasBreakpoint(2));
    editor->setCursorPosition(1, 0);
    QTest::keyClick(editor, Qt::Key_F5);
    EXPECT_FALSE(editor->hasBreakpoint(1)); // an empty line gets none

    const int y =
        int(editor->SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0,
                                  editor->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, 0)));
    QTest::mouseClick(editor->viewport(), Qt::LeftButton, {}, QPoint(10, y + 3));
    EXPECT_TRUE(editor->hasBreakpoint(0));
    // The gutter click toggled a breakpoint without changing the text.
    EXPECT_EQ(window->editorLines().size(), 3);
}

TEST_F(SqlWindowTest, FontNameAndSizeControlsSetTheEditorFont)
{
    // Both modes are run because the font goes to a different place in each: the default style
    // without a lexer, and the lexer's styles with one.
    for (int highlight : {0, 1}) {
        store::options().SyntaxHighlight = highlight;
        sql::TfrmSql* window = newSql();
        sql::SqlEditor* editor = window->editor();
        EXPECT_EQ(window->cbFont()->currentText(), "Courier New");
        EXPECT_EQ(window->edFontSize()->value(), 9);
        EXPECT_EQ(editor->fontFamily(), "Courier New");

        // Picks a family other than the default: the first item, unless that item is "Courier
        // New".
        const QString other = window->cbFont()->itemText(0) == "Courier New" ? window->cbFont()->itemText(1)
                                                                             : window->cbFont()->itemText(0);
        window->cbFont()->setCurrentText(other);
        window->edFontSize()->setValue(14);
        EXPECT_EQ(editor->fontFamily(), other) << highlight;
        // What the editor control draws with.
        const int style = highlight ? int(QsciLexerSQL::Keyword) : int(QsciScintillaBase::STYLE_DEFAULT);
        EXPECT_EQ(editor->SendScintilla(QsciScintillaBase::SCI_STYLEGETSIZE, style), 14) << highlight;
        if (highlight) {
            // Changing the family keeps each style's own italic and bold.
            EXPECT_TRUE(editor->sqlLexer()->font(QsciLexerSQL::CommentLineHash).italic());
            EXPECT_TRUE(editor->sqlLexer()->font(QsciLexerSQL::Number).bold());
            EXPECT_EQ(editor->sqlLexer()->font(QsciLexerSQL::Number).family(), other);
        }
    }
}

TEST_F(SqlWindowTest, HighlightingFollowsTheSettingAndTheKeywordList)
{
    // Pins the size of the keyword list used for highlighting.
    EXPECT_EQ(sql::SqlLexer::keywordList().size(), 229);

    store::options().SyntaxHighlight = 0;
    // When the option is off, the editor has no lexer at all.
    EXPECT_EQ(newSql()->editor()->sqlLexer(), nullptr);

    store::options().SyntaxHighlight = 1;
    sql::SqlEditor* editor = newSql()->editor();
    ASSERT_NE(editor->sqlLexer(), nullptr);
    // The text holds mixed-case keywords, both kinds of strings, a "#" comment and a function-like
    // name. `sleep` must not be styled as a keyword.
    editor->setText("SeLeCt 42, \"txt\", 'txt' frOM t # note\nzerofill sleep(1)");
    // Styling is forced now so that the styles read below are present.
    editor->recolor();
    const QByteArray text = editor->text().toUtf8();
    // Looks up the first occurrence of each piece; the quotes around "txt" pick the double-quoted
    // string. The text is ASCII, so these offsets are also Scintilla's byte positions.
    auto styleOf = [&](const char* piece) {
        return int(editor->SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT,
                                         static_cast<unsigned long>(text.indexOf(piece))));
    };
    const struct
    {
        const char* piece;
        int style;
    } cases[] = {
        {"SeLeCt", QsciLexerSQL::Keyword},
        {"frOM", QsciLexerSQL::Keyword},
        {"zerofill", QsciLexerSQL::Keyword},
        {"42", QsciLexerSQL::Number},
        {"\"txt\"", QsciLexerSQL::DoubleQuotedString},
        {",", QsciLexerSQL::Operator},
        {"# note", QsciLexerSQL::CommentLineHash},
        {"sleep", QsciLexerSQL::Identifier},
    };
    // Each piece must carry the lexer style listed in the table.
    for (const auto& c : cases)
        EXPECT_EQ(styleOf(c.piece), c.style) << c.piece;
    sql::SqlLexer* lexer = editor->sqlLexer();
    // Single-quoted strings stay black while double-quoted ones are red.
    EXPECT_EQ(lexer->color(QsciLexerSQL::Keyword), QColor(Qt::blue));
    EXPECT_EQ(lexer->color(QsciLexerSQL::Number), QColor(Qt::magenta));
    EXPECT_EQ(lexer->color(QsciLexerSQL::DoubleQuotedString), QColor(Qt::red));
    EXPECT_EQ(lexer->color(QsciLexerSQL::SingleQuotedString), QColor(Qt::black));
    EXPECT_EQ(lexer->color(QsciLexerSQL::CommentLineHash), QColor(0, 0x80, 0));
    EXPECT_EQ(lexer->color(QsciLexerSQL::Operator), QColor(0, 0x80, 0x80));
}

} // namespace
