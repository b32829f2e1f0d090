// Deleting saved SQL (the file is kept as ".deleted") and bringing deleted or
// other databases' SQL files back through the undelete dialog. Real files in
// the test program's SQL folder; no server.
#include "admin/saved_sql_commands.h"
#include "admin/undelete_dialog.h"

#include "db/connection.h"
#include "store/options.h"
#include "store/table_activity.h"
#include "support/scripted_prompter.h"
#include "support/when_shown.h"
#include "tree/navigator.h"
#include "tree/node_objects.h"
#include "tree/object_tree.h"

#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QMap>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using tree::TreeNode;

// The exact text the delete command shows when the saved SQL's file cannot be renamed; the failure
// test expects this one message and nothing else.
const QString kCantDelete = "Can't delete SQL object!! Please send one nasty email to mr.Varle.";

// Reads a list widget's item texts from top to bottom, so both lists of the undelete dialog can be
// compared against expected orders, which carry meaning there.
QStringList itemTexts(const QListWidget* list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

// Leaves exactly the items with these texts selected and drops any earlier selection; each text
// must match one item exactly, and the ASSERT returns from this function on the first miss or
// duplicate, leaving the later texts unselected.
void select(QListWidget* list, const QStringList& texts)
{
    list->clearSelection();
    for (const QString& text : texts) {
        const QList<QListWidgetItem*> found = list->findItems(text, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << text.toStdString();
        found.first()->setSelected(true);
    }
}

// Saved-SQL files as the editor writes them: each line followed by CR LF.
QByteArray fileText(const QStringList& lines)
{
    // An empty list gives an empty file rather than a lone line break; {"select 1;", "select 2;"}
    // becomes "select 1;\r\nselect 2;\r\n", the bytes the delete test later finds in the
    // ".deleted" file.
    return lines.isEmpty() ? QByteArray() : (lines.join("\r\n") + "\r\n").toUtf8();
}

// Each test gets a freshly emptied SQL folder under the program folder, global options pointed at
// it and restored afterwards, and a tree with server "Srv" whose databases "shop" and "other" each
// hold an "sql" folder node; shop and other point at those folder nodes, not at the databases.
class SavedSqlCommandsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The options are shared global state, so the whole set is copied before any field changes
        // and TearDown assigns it back.
        saved_ = store::options();
        folder_ = store::programFolder() + "SQLsave/";
        // Emptying the folder first keeps files from an earlier run out of the folderContents
        // snapshots the tests compare.
        QDir(folder_).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(folder_));
        store::options().SQLFolder = folder_;
        store::options().Idiotic = 1; // deleting asks nothing, even in confirmation mode
        store::options().ExpandSql = 0;

        // addNode returns the new node and its object; only the node is needed here.
        TreeNode* server = tree.addNode<tree::TServerNode>(tree.root(), "Srv").first;
        shop = addSqlFolder(server, "shop");
        other = addSqlFolder(server, "other");
    }

    void TearDown() override
    {
        store::options() = saved_;
        QDir(folder_).removeRecursively();
    }

    TreeNode* addSqlFolder(TreeNode* server, const QString& database)
    {
        // The database object's Name is set to the same text as the node caption.
        auto [databaseNode, databaseObject] = tree.addNode<tree::TDatabaseNode>(server, database);
        databaseObject->Name = database;
        auto folder = std::make_unique<tree::TSQLsNode>();
        // The TreePath "Srv.<database>.sql" is the prefix of every saved-SQL file name of this
        // folder, so "prices" in shop is stored as "Srv.shop.sql.prices.sql".
        folder->TreePath = "Srv." + database + ".sql";
        // Marked as already listed; the restore tests show that restoring adds nodes to a folder
        // only when this flag is set.
        folder->InitDone = true;
        return tree.addNode(databaseNode, "sql", std::move(folder));
    }

    // Truncate makes a second write of the same name replace the old bytes; the size check fails
    // the test on a short write.
    void write(const QString& name, const QStringList& lines)
    {
        QFile file(folder_ + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(fileText(lines)), fileText(lines).size());
    }

    QByteArray contents(const QString& name) const
    {
        QFile file(folder_ + name);
        // A missing file reads as "<missing>", so a comparison against expected text fails visibly
        // instead of matching an empty file.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    // Every entry of the SQL folder with its contents (folders as "<dir>").
    QMap<QString, QByteArray> folderContents() const
    {
        // QMap keeps its keys sorted, so keys() and whole-map comparisons do not depend on the
        // order the directory lists its entries.
        QMap<QString, QByteArray> all;
        const QDir dir(folder_);
        // Hidden entries are included, so nothing the commands leave in the folder escapes the
        // comparison.
        for (const QString& name : dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
            all[name] = QFileInfo(dir.filePath(name)).isDir() ? QByteArray("<dir>") : contents(name);
        return all;
    }

    // A saved SQL with its file and its node, as the folder listing leaves it.
    TreeNode* addSaved(TreeNode* folder, const QString& name, const QStringList& lines)
    {
        // The file gets the name the folder listing would read, e.g. "Srv.shop.sql" + ".prices" +
        // ".sql".
        write(folder->objectAs<tree::TSQLsNode>()->TreePath + "." + name + ".sql", lines);
        EXPECT_TRUE(nav.AddSqlNode(folder, name, lines));
        // AddSqlNode appends, so the node just made is the folder's last child.
        return folder->child(folder->childCount() - 1);
    }

    // Names in child order, so tests check both which SQL nodes remain and where restored ones
    // landed.
    static QStringList sqlNames(const TreeNode* folder)
    {
        QStringList names;
        for (int i = 0; i < folder->childCount(); ++i)
            names << folder->child(i)->objectAs<tree::TSQLNode>()->Name;
        return names;
    }

    void deleteSql(TreeNode* node)
    {
        // The delete command acts on the tree's current node, so that node must be made current
        // first.
        tree.setCurrentNode(node);
        commands.acDeleteSqlExecute();
    }

    // Runs Undelete SQL on `folder`: moves `files` to the right list one at
    // a time (so they are restored in this order), then presses Ok or
    // Cancel. Returns what the left list offered.
    QStringList undelete(TreeNode* folder, const QStringList& files, bool ok = true)
    {
        QStringList offered;
        // The dialog is modal and opens inside acUndeleteSQLExecute, so the handler is registered
        // first and whenShown runs it once the dialog appears; moving one file per click matters
        // because the dialog appends each batch of selected items in reverse order.
        test::whenShown<admin::TfrmUndelete>([&](admin::TfrmUndelete* dialog) {
            offered = itemTexts(dialog->lbLeft());
            for (const QString& file : files) {
                select(dialog->lbLeft(), {file});
                dialog->btnToRight()->click();
            }
            // The right list must hold the files in the given order, which is the order they are
            // restored in.
            EXPECT_EQ(itemTexts(dialog->lbRight()), files);
            (ok ? dialog->btnOk() : dialog->btnCancel())->click();
        });
        // Undelete also works on the current node, the folder that receives the files.
        tree.setCurrentNode(folder);
        commands.acUndeleteSQLExecute();
        return offered;
    }

    test::ScriptedPrompter prompter;
    tree::ObjectTree tree;
    db::Connection scratch;
    store::TableActivity activity;
    // nav and commands keep references to tree, scratch, activity and nav, so those members must
    // stay declared above them to be constructed first.
    tree::TreeNavigator nav{tree, scratch, activity};
    QStringList closed; // the TreePaths of the saved SQL whose editor windows the commands closed
    // The callback receives each editor window the commands close; it records the SQL's TreePath
    // and fails the test if any window kind other than a saved-SQL one is asked for.
    admin::SavedSqlCommands commands{tree, nav, [this](TreeNode* node, tree::WindowKind kind) {
                                         EXPECT_EQ(kind, tree::WindowKind::SavedSql);
                                         closed << node->objectAs<tree::TSQLNode>()->TreePath;
                                     }};
    TreeNode* shop = nullptr;
    TreeNode* other = nullptr;

private:
    // The copy of the options taken in SetUp and put back in TearDown.
    store::Options saved_;
    QString folder_;
};

// ---- delete ---------------------------------------------------------------------------------

TEST_F(SavedSqlCommandsTest, DeleteKeepsTheFileUnderDeletedAndRemovesTheNode)
{
    // A second saved SQL shows that only the chosen one's file and node change.
    TreeNode* prices = addSaved(shop, "prices", {"select 1;", "select 2;"});
    addSaved(shop, "daily", {"select 3;"});

    deleteSql(prices);

    // The file is renamed, not copied: no "prices.sql" is left, and the ".deleted" file keeps the
    // bytes written.
    EXPECT_EQ(folderContents().keys(),
              (QStringList{"Srv.shop.sql.daily.sql", "Srv.shop.sql.prices.sql.deleted"}));
    EXPECT_EQ(contents("Srv.shop.sql.prices.sql.deleted"), "select 1;\r\nselect 2;\r\n");
    EXPECT_EQ(sqlNames(shop), QStringList{"daily"});
    EXPECT_TRUE(closed.isEmpty()) << "no editor window was open";
    // With Idiotic set to 1 in SetUp no confirmation is asked, so the prompter stays empty.
    EXPECT_TRUE(prompter.texts().isEmpty());
}

TEST_F(SavedSqlCommandsTest, DeleteClosesTheOpenEditorWindowOfTheSql)
{
    TreeNode* prices = addSaved(shop, "prices", {"select 1;"});
    // SQLShown marks the SQL as having an open editor window; deleting it then calls the close
    // callback once.
    prices->objectAs<tree::TSQLNode>()->SQLShown = true;

    deleteSql(prices);

    // The callback gets the node's TreePath "Srv.shop.prices", not the file name's prefix.
    EXPECT_EQ(closed, QStringList{"Srv.shop.prices"});
    EXPECT_TRUE(sqlNames(shop).isEmpty());
    EXPECT_EQ(folderContents().keys(), QStringList{"Srv.shop.sql.prices.sql.deleted"});
}

// Two ways the rename can fail: the ".deleted" name is already taken by an earlier delete of the
// same name, or the file to rename does not exist because the node was added without writing it.
TEST_F(SavedSqlCommandsTest, FailedDeleteLeavesFileNodeAndWindowAsTheyWere)
{
    const struct
    {
        QString name;
        std::function<void()> prepare;
    } cases[] = {
        {"prices", // deleted before, its ".deleted" file still there, then saved again
         [this] {
             // The first delete leaves "Srv.shop.sql.prices.sql.deleted" behind, so the second
             // delete finds its rename target taken.
             deleteSql(addSaved(shop, "prices", {"select 'first';"}));
             ASSERT_TRUE(sqlNames(shop).isEmpty());
             write("Srv.shop.sql.prices.sql", {"select 'second';"});
         }},
        {"missing", [] {}},
    };
    // Both cases run one after the other in one fixture, so the "missing" case starts with the
    // files the "prices" case left; the snapshots taken just before each delete keep the checks to
    // that delete alone.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        c.prepare();
        ASSERT_TRUE(nav.AddSqlNode(shop, c.name, {"select 'second';"}));
        TreeNode* node = shop->child(shop->childCount() - 1);
        node->objectAs<tree::TSQLNode>()->SQLShown = true;
        const QMap<QString, QByteArray> files = folderContents();
        const QStringList nodes = sqlNames(shop);
        // Messages from the preparation are dropped, so only the delete's own messages count.
        prompter.clear();

        deleteSql(node);

        // A failed delete shows exactly one message, keeps every file and node, and closes no
        // window even though SQLShown is set.
        EXPECT_EQ(prompter.messages(), QStringList{kCantDelete});
        EXPECT_EQ(folderContents(), files);
        EXPECT_EQ(sqlNames(shop), nodes);
        EXPECT_TRUE(closed.isEmpty());
    }
}

// ---- undelete -------------------------------------------------------------------------------

TEST_F(SavedSqlCommandsTest, UndeleteOffersTheFoldersDeletedFilesFirstThenTheOtherSqlFiles)
{
    // Files of this folder and of "other", with and without ".deleted", plus names that are not
    // offered; all of them get the same one-line text.
    for (const char* name : {"plain.sql", "Srv.shop.sql.f.sql.old", "Srv.shop.sql.b.sql.deleted", "notes.txt",
                             "Srv.other.sql.d.sql", "Srv.shop.sql.e.sql", "Srv.shop.sqlite",
                             "Srv.other.sql.c.sql.deleted", "Srv.shop.sql.a.sql.deleted"})
        write(name, {"select 1;"});
    // A directory bearing a ".deleted" name, which is left out of the offer.
    ASSERT_TRUE(QDir(store::options().SQLFolder).mkdir("Srv.shop.sql.dir.sql.deleted"));

    // No file is moved and Cancel is pressed, so only the offered list is used.
    const QStringList offered = undelete(shop, {}, false);

    // Every ".deleted" file comes first, in name order across both databases, then the other
    // offered names in name order, with "plain.sql" last because capital letters sort first;
    // "notes.txt", "Srv.shop.sqlite" and the directory are not offered.
    EXPECT_EQ(offered, (QStringList{"Srv.shop.sql.a.sql.deleted", "Srv.shop.sql.b.sql.deleted",
                                    "Srv.other.sql.c.sql.deleted", "Srv.other.sql.d.sql",
                                    "Srv.shop.sql.e.sql", "Srv.shop.sql.f.sql.old", "plain.sql"}));
}

TEST_F(SavedSqlCommandsTest, CancelChangesNothing)
{
    write("Srv.other.sql.prices.sql.deleted", {"select 1;"});
    write("Srv.other.sql.daily.sql", {"select 2;"});
    const QMap<QString, QByteArray> before = folderContents();

    // Both files are moved to the right list before Cancel, so nothing is restored although files
    // were chosen.
    undelete(shop, {"Srv.other.sql.prices.sql.deleted", "Srv.other.sql.daily.sql"}, false);

    EXPECT_EQ(folderContents(), before);
    EXPECT_TRUE(sqlNames(shop).isEmpty());
    EXPECT_TRUE(prompter.texts().isEmpty());
}

TEST_F(SavedSqlCommandsTest, RestoringIntoAListedFolderMovesDeletedFilesAndCopiesSavedOnes)
{
    write("Srv.other.sql.prices.sql.deleted", {"select 1;", "select 2;"});
    write("Srv.other.sql.daily.sql", {"select 3;"});

    // Files are restored in right-list order, which becomes the node order checked below.
    undelete(shop, {"Srv.other.sql.prices.sql.deleted", "Srv.other.sql.daily.sql"});

    // The ".deleted" file is moved and loses its suffix, while the saved file of "other" is copied
    // and stays where it was.
    EXPECT_EQ(folderContents(), (QMap<QString, QByteArray>{
                                    {"Srv.other.sql.daily.sql", "select 3;\r\n"},
                                    {"Srv.shop.sql.daily.sql", "select 3;\r\n"},
                                    {"Srv.shop.sql.prices.sql", "select 1;\r\nselect 2;\r\n"},
                                }));
    ASSERT_EQ(sqlNames(shop), (QStringList{"prices", "daily"}));
    const auto* prices = shop->child(0)->objectAs<tree::TSQLNode>();
    EXPECT_EQ(prices->SqlList, (QStringList{"select 1;", "select 2;"}));
    // The restored node's TreePath is built from the receiving folder and the name taken from the
    // file.
    EXPECT_EQ(prices->TreePath, "Srv.shop.prices");
    EXPECT_EQ(shop->child(1)->objectAs<tree::TSQLNode>()->SqlList, QStringList{"select 3;"});
    EXPECT_TRUE(shop->objectAs<tree::TSQLsNode>()->InitDone);
    // No node appears under "other", whose files were written directly and never listed.
    EXPECT_TRUE(sqlNames(other).isEmpty());
    EXPECT_TRUE(prompter.texts().isEmpty());
}

TEST_F(SavedSqlCommandsTest, RestoringIntoAFolderNeverOpenedAddsNoNodeUntilItIsListed)
{
    auto* folder = shop->objectAs<tree::TSQLsNode>();
    // The folder now counts as never listed.
    folder->InitDone = false;
    write("Srv.other.sql.prices.sql.deleted", {"select 1;"});

    undelete(shop, {"Srv.other.sql.prices.sql.deleted"});

    // The file is still moved into place; only the node waits.
    EXPECT_EQ(folderContents().keys(), QStringList{"Srv.shop.sql.prices.sql"});
    EXPECT_TRUE(sqlNames(shop).isEmpty());
    EXPECT_FALSE(folder->InitDone);

    // Listing the folder later reads the restored file like any other.
    ASSERT_TRUE(nav.ListSqlFolder(shop));
    ASSERT_EQ(sqlNames(shop), QStringList{"prices"});
    EXPECT_EQ(shop->child(0)->objectAs<tree::TSQLNode>()->SqlList, QStringList{"select 1;"});
}

// "prices" already exists in shop: restoring another "prices" leaves every file as it was and
// reports nothing, yet adds a second "prices" node that reads the existing file's text.
TEST_F(SavedSqlCommandsTest, RestoringATakenNameKeepsTheDeletedFileAndShowsTheExistingOne)
{
    addSaved(shop, "prices", {"select 'kept';"});
    write("Srv.other.sql.prices.sql.deleted", {"select 'other';"});
    const QMap<QString, QByteArray> before = folderContents();

    undelete(shop, {"Srv.other.sql.prices.sql.deleted"});

    EXPECT_EQ(folderContents(), before);
    ASSERT_EQ(sqlNames(shop), (QStringList{"prices", "prices"}));
    EXPECT_EQ(shop->child(1)->objectAs<tree::TSQLNode>()->SqlList, QStringList{"select 'kept';"});
    EXPECT_TRUE(prompter.texts().isEmpty());
}

TEST_F(SavedSqlCommandsTest, FilesThatCannotBeRestoredAreNamedOnceTheOthersAreDone)
{
    write("notes.sql", {"select 1;"});                         // no ".sql." to take a name from
    write("Srv.other.sql.blocked.sql.deleted", {"select 2;"}); // its target name is a folder
    // A directory at the target name makes the move fail.
    ASSERT_TRUE(QDir(store::options().SQLFolder).mkdir("Srv.shop.sql.blocked.sql"));
    write("Srv.other.sql.fine.sql.deleted", {"select 3;"});

    // The failing files are chosen before "fine", which is still restored.
    undelete(shop, {"notes.sql", "Srv.other.sql.blocked.sql.deleted", "Srv.other.sql.fine.sql.deleted"});

    // One message after all files are done, naming the failures in restore order, each on its own
    // CR LF line.
    EXPECT_EQ(prompter.messages(),
              QStringList{"Can't restore these files:\r\nnotes.sql\r\nSrv.other.sql.blocked.sql.deleted"});
    // Failed files stay where they were; only "fine" moved.
    EXPECT_EQ(folderContents(), (QMap<QString, QByteArray>{
                                    {"Srv.other.sql.blocked.sql.deleted", "select 2;\r\n"},
                                    {"Srv.shop.sql.blocked.sql", "<dir>"},
                                    {"Srv.shop.sql.fine.sql", "select 3;\r\n"},
                                    {"notes.sql", "select 1;\r\n"},
                                }));
    EXPECT_EQ(sqlNames(shop), QStringList{"fine"});
}

// ---- restore plan ---------------------------------------------------------------------------

TEST(SqlRestorePlan, TheFolderPathBeforeTheFirstSqlInfixIsReplaced)
{
    // The receiving folder's TreePath replaces everything up to the first ".sql." of the file
    // name; e.g. "Srv.other.sql.prices.sql.deleted" becomes target "Srv.shop.sql.prices.sql" with
    // deleted true and name "prices".
    const QString folder = "Srv.shop.sql";
    const struct
    {
        QString file;
        bool restorable;
        bool deleted;
        QString target;
        QString name;
    } cases[] = {
        {"Srv.other.sql.prices.sql.deleted", true, true, "Srv.shop.sql.prices.sql", "prices"},
        {"Srv.other.sql.prices.sql", true, false, "Srv.shop.sql.prices.sql", "prices"},
        {"Srv.shop.sql.prices.sql.deleted", true, true, "Srv.shop.sql.prices.sql", "prices"},
        {"10.0.0.1.db.sql.a b.sql", true, false, "Srv.shop.sql.a b.sql", "a b"},
        // Only the first infix counts; a name without a final ".sql" keeps all of it.
        {"Srv.x.sql.y.sql.z.sql", true, false, "Srv.shop.sql.y.sql.z.sql", "y.sql.z"},
        {"Srv.other.sql.prices.sql.old", true, false, "Srv.shop.sql.prices.sql.old", "prices.sql.old"},
        {"notes.sql", false, false, {}, {}},
        {"Srv.other.sql.deleted", false, false, {}, {}},
        {"Srv.other.sql..sql", false, false, {}, {}},
    };
    // "notes.sql" has no ".sql." infix, and the last two names are also expected to give no plan;
    // for those three, has_value is the only check.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        const std::optional<admin::SqlRestore> plan = admin::PlanSqlRestore(c.file, folder);
        ASSERT_EQ(plan.has_value(), c.restorable);
        if (!plan)
            continue;
        // deleted tells whether the file carried ".deleted", a suffix the target never keeps.
        EXPECT_EQ(plan->deleted, c.deleted);
        EXPECT_EQ(plan->target, c.target);
        EXPECT_EQ(plan->name, c.name);
    }
}

// ---- the dialog -----------------------------------------------------------------------------

TEST(UndeleteDialog, ButtonsMoveTheSelectedItemsToTheEndInReverse)
{
    // The constructor fills the left list with these names in order; chosen() reads the right
    // list.
    admin::TfrmUndelete dialog({"a", "b", "c", "d"});

    // Selected items go to the end of the other list in reverse list order: b and d arrive as d,
    // b.
    select(dialog.lbLeft(), {"b", "d"});
    dialog.btnToRight()->click();
    EXPECT_EQ(itemTexts(dialog.lbLeft()), (QStringList{"a", "c"}));
    EXPECT_EQ(dialog.chosen(), (QStringList{"d", "b"}));

    select(dialog.lbLeft(), {"a"});
    dialog.btnToRight()->click();
    EXPECT_EQ(dialog.chosen(), (QStringList{"d", "b", "a"}));

    // Moving d and a back appends them reversed, a then d, after the remaining c.
    select(dialog.lbRight(), {"d", "a"});
    dialog.btnToLeft()->click();
    EXPECT_EQ(itemTexts(dialog.lbLeft()), (QStringList{"c", "a", "d"}));
    EXPECT_EQ(dialog.chosen(), QStringList{"b"});
}

TEST(UndeleteDialog, DoubleClickOnAListDoesWhatItsButtonDoes)
{
    admin::TfrmUndelete dialog({"a", "b", "c", "d"});
    // The dialog must be shown and exposed before item rectangles and mouse events mean anything.
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // Double-clicks the viewport at the centre of the item's rectangle, where the list takes its
    // mouse events.
    const auto doubleClick = [](QListWidget* list, const QString& text) {
        const QRect rect = list->visualItemRect(list->findItems(text, Qt::MatchExactly).first());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    };

    // With b and c selected, a double-click on c moves both, as the button would, and they arrive
    // as c, b.
    select(dialog.lbLeft(), {"b", "c"});
    doubleClick(dialog.lbLeft(), "c");
    EXPECT_EQ(itemTexts(dialog.lbLeft()), (QStringList{"a", "d"}));
    EXPECT_EQ(dialog.chosen(), (QStringList{"c", "b"}));

    select(dialog.lbRight(), {"c", "b"});
    doubleClick(dialog.lbRight(), "b");
    // Back on the left, b and c follow a and d, reversed from the right list's c, b.
    EXPECT_EQ(itemTexts(dialog.lbLeft()), (QStringList{"a", "d", "b", "c"}));
    EXPECT_TRUE(dialog.chosen().isEmpty());
}

// layoutFor computes the geometry from the client size and the button size alone, so it is checked
// without showing the dialog.
TEST(UndeleteDialog, ListsShareTheWidthAndTheButtonsSitBetweenThem)
{
    // Halves round to the even number: 531 / 2 -> 266, 533 / 2 -> 266.
    const struct
    {
        int width;
        int listWidth;
        int rightLeft;
        int buttonLeft; // for a button 33 wide
    } cases[] = {
        {603, 265, 322, 281},
        {604, 266, 322, 282},
        {606, 266, 324, 282},
        {800, 364, 420, 380},
    };
    // In every row the right list ends 16 short of the width, e.g. 322 + 265 = 587 = 603 − 16, and
    // widths 604 and 606 share a list width of 266 through the even rounding.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        const auto g = admin::TfrmUndelete::layoutFor(QSize(c.width, 300), QSize(33, 25), 25);
        EXPECT_EQ(g.left.width(), c.listWidth);
        EXPECT_EQ(g.right.width(), c.listWidth);
        EXPECT_EQ(g.right.x(), c.rightLeft);
        EXPECT_EQ(g.toRight.x(), c.buttonLeft);
        EXPECT_EQ(g.toLeft.x(), c.buttonLeft);
        EXPECT_LT(g.left.right(), g.toRight.x()) << "the buttons sit between the lists";
        EXPECT_LT(g.toRight.right(), g.right.x());
        EXPECT_FALSE(g.toRight.intersects(g.toLeft));
    }
}

} // namespace
