// The table data window against the sandbox server: opening a table from its
// node, Reload with the node's count and the grid's filter, the check-result
// marking, Kill process, Repair, the blob viewer on a double-click, the edit
// switch and the record navigator.
#include "app/window_test_support.h"
#include "table_test_support.h"

#include "support/cancel_wait.h"

#include "tables/blob_window.h"
#include "tables/record_navigator.h"
#include "tables/table_grid.h"

#include <QAction>
#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {

using tables::TfrmTable;
using tabletest::qualified;
using tabletest::scalar;
using test::Kind;
using test::Prompt;

class TableWindow : public tabletest::TableWindowTest
{};

QStringList loggedStatements(db::Connection* connection, const QString& prefix)
{
    QStringList out;
    for (const QString& statement : test::generalLog(connection->threadId())) {
        if (statement.startsWith(prefix))
            out << statement;
    }
    return out;
}

// Opens four sample tables in turn: a plain one, one with a composite key, one with no key field
// and one whose name holds a space. Each window is checked against a count(*) that the sandbox
// runs on its own.
TEST_F(TableWindow, OpensATableFromItsNode)
{
    tabletest::copySampleTables({"customers", "order_items", "visit_log", "order archive"});
    // Each case pairs a table with the key field the model must report: the first column of the
    // composite key for order_items, and an empty string for visit_log.
    const struct
    {
        QString table;
        QString keyField;
    } cases[] = {
        {"customers", "id"},
        {"order_items", "order_id"}, // the first column of the composite key
        {"visit_log", ""},
        {"order archive", "id"},
    };
    // Collects the caption of every window that opening adds to the window menu. The callback also
    // asserts that each entry is added with image 2.
    std::vector<QString> menuEntries;
    services.addWindowMenuEntry = [&](QMdiSubWindow*, const QString& caption, int image) {
        EXPECT_EQ(image, 2);
        menuEntries.push_back(caption);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table.toStdString());
        // Set back by one second, so the EXPECT_GE on the visit time below still passes when the
        // visit is stamped in the same second as this line.
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        tree::TreeNode* node = addTableNode(c.table);
        auto* table = node->objectAs<tree::TTableNode>();
        ASSERT_TRUE(tables::OpenTableWindow(services, node));
        // The window is found by its caption, so its caption must equal the node's TreePath.
        TfrmTable* window = windowCaptioned(table->TreePath);
        ASSERT_NE(window, nullptr);

        // The expected count comes as text from a separate count(*) query. The status text must
        // equal that string exactly, e.g. "1000" for customers.
        const QString count = scalar("select count(*) from " + qualified(c.table));
        EXPECT_EQ(window->statusText(), count);
        EXPECT_EQ(window->model()->rowCount(), count.toInt());
        EXPECT_EQ(window->model()->keyField(), c.keyField);
        // Opening writes the fetched row count back into the node and marks the node as shown.
        EXPECT_EQ(table->RecNum, count.toInt());
        EXPECT_TRUE(table->TableShown);
        EXPECT_EQ(node->imageIndex(), 7);
        EXPECT_EQ(menuEntries.back(), table->TreePath);
        EXPECT_EQ(window->TreeNode, node);
        EXPECT_FALSE(window->isEditing());
        // The name goes into the statement quoted, with its database.
        EXPECT_EQ(loggedStatements(window->ZMySqlQuery.connection(), "select * from").last(),
                  "select * from " + qualified(c.table));
        // The activity key is "Ostrel.Main.", then the database, ".tables." and the raw table
        // name. The name is not quoted here, even for "order archive".
        const std::optional<QDateTime> visited =
            activity.lastShow("Ostrel.Main." + tabletest::databaseName() + ".tables." + c.table);
        ASSERT_TRUE(visited.has_value());
        EXPECT_GE(*visited, before);
    }
    // All four opens together must raise no prompt at all.
    EXPECT_TRUE(prompter.prompts().empty());
}

// Opening a node that already has a window brings back that window and opens no second one, even
// after the window's title has changed.
TEST_F(TableWindow, OpeningAgainBringsTheOpenWindowBack)
{
    tabletest::copySampleTables({"visit_log"});
    tree::TreeNode* node = addTableNode("visit_log");
    ASSERT_TRUE(tables::OpenTableWindow(services, node));
    // A QPointer becomes null when the sub-window is deleted, so `first` can still be read safely
    // after the explicit delete below.
    QPointer<QMdiSubWindow> first = area.subWindowList().value(0);
    ASSERT_NE(first, nullptr);
    // Minimized first, so the second open has to restore the existing window to pass the
    // isMinimized check.
    first->showMinimized();

    ASSERT_TRUE(tables::OpenTableWindow(services, node));
    EXPECT_EQ(area.subWindowList().size(), 1);
    EXPECT_FALSE(first->isMinimized());

    // The window is found by the node it shows, whatever its caption.
    first->setWindowTitle("renamed");
    ASSERT_TRUE(tables::OpenTableWindow(services, node));
    // Still exactly one sub-window, and it is the same object as before.
    EXPECT_EQ(area.subWindowList(), QList<QMdiSubWindow*>{first.data()});

    // Shown, but its window went without a word: a new window opens.
    delete first;
    // The node still has TableShown set, but no window shows it any more. Opening must detect this
    // and create a fresh window captioned with TreePath.
    ASSERT_TRUE(tables::OpenTableWindow(services, node));
    ASSERT_EQ(area.subWindowList().size(), 1);
    EXPECT_EQ(area.subWindowList()[0]->windowTitle(), node->objectAs<tree::TTableNode>()->TreePath);
}

// Closing a table window reports its tree node through `closed`. A result window opened with no
// node reports nullptr.
TEST_F(TableWindow, ClosingTellsTheMainWindowItsNode)
{
    tabletest::copySampleTables({"visit_log"});
    TfrmTable* table = openTable("visit_log");
    ASSERT_NE(table, nullptr);
    tree::TreeNode* node = table->TreeNode;
    tables::ResultWindowSpec spec;
    spec.caption = "Main status";
    spec.connection = &tabletest::otherClient();
    spec.statement = "show status;";
    // This listing is built from a spec with a bare connection and no tree node. That is why its
    // close reports nullptr.
    TfrmTable* listing = tables::OpenResultWindow(services, std::move(spec));
    ASSERT_NE(listing, nullptr);

    EXPECT_TRUE(table->subWindow()->close());
    EXPECT_TRUE(listing->subWindow()->close());
    // `closed` fills in close order: the table's node first, then nullptr for the listing.
    EXPECT_EQ(closed, (std::vector<tree::TreeNode*>{node, nullptr}));
}

TEST_F(TableWindow, FailuresWhileOpening)
{
    tabletest::copySampleTables({"visit_log"});
    // A connection that can't be made: both messages, the second with the
    // server's reason, and no empty window left behind.
    tree::TreeNode* node = addTableNode("visit_log");
    auto* database = tree::FindDatabaseNode(node)->objectAs<tree::TDatabaseNode>();
    // A wrong password on the database node's connection makes the connect fail.
    database->Database()->setPassword("wrong password");
    // OpenTableWindow still returns true when the open fails. The failure reaches the user only
    // through the two prompts checked next.
    ASSERT_TRUE(tables::OpenTableWindow(services, node));
    ASSERT_EQ(prompter.prompts().size(), 2u);
    EXPECT_EQ(prompter.prompts()[0], (Prompt{Kind::Error, "Can't connect to server!"}));
    // The second prompt is "Can't open table!", two CRLF pairs, then the server's own text. Only
    // the start is compared, because the rest comes from the server.
    EXPECT_TRUE(prompter.prompts()[1].text.startsWith("Can't open table!\r\n\r\nAccess denied for user"))
        << prompter.prompts()[1].text.toStdString();
    EXPECT_EQ(windowCaptioned(node->objectAs<tree::TTableNode>()->TreePath), nullptr);
    EXPECT_FALSE(node->objectAs<tree::TTableNode>()->TableShown);
    // Cleared so the next part counts only its own prompts.
    prompter.clear();

    // A check statement the server rejects: the command's message.
    tables::ResultWindowSpec spec;
    spec.caption = "Check tables - Main.empty";
    spec.connection = &tabletest::otherClient();
    // A bare "check table " with no table list is rejected by the server. The window still opens,
    // the failure message appears once with no server text added, and editing stays disabled.
    spec.statement = "check table ";
    spec.systemCheck = true;
    spec.fitAndReadOnly = true;
    spec.failureMessage = "Can't check tables!";
    TfrmTable* check = tables::OpenResultWindow(services, std::move(spec));
    EXPECT_EQ(prompter.texts(), QStringList{"Can't check tables!"});
    ASSERT_NE(check, nullptr);
    EXPECT_FALSE(check->btnEditEnable->isEnabled());
}

TEST_F(TableWindow, ReloadFollowsTheRowCountInTheNodeText)
{
    tabletest::copySampleTables({"visit_log"});
    TfrmTable* window = openTable("visit_log");
    ASSERT_NE(window, nullptr);
    tree::TreeNode* node = window->TreeNode;
    auto* table = node->objectAs<tree::TTableNode>();

    // The same count leaves the node's text alone.
    tree.setText(node, "visit_log  (as listed)");
    // The node's text was replaced with one that holds no count. The table still has 4 rows, so
    // reload must leave that text as it is.
    window->acReload->trigger();
    EXPECT_EQ(node->text(), "visit_log  (as listed)");
    EXPECT_EQ(table->RecNum, 4);

    // Two rows are inserted from another client, taking the table from 4 to 6 rows. Reload then
    // rewrites the node text as the name, two spaces and "(6)".
    tabletest::otherClient().execute("insert into " + qualified("visit_log") +
                                     " values ('2024-03-03 08:00:00', '/new', 2), ('2024-03-03 08:01:00', "
                                     "'/new', 3)");
    window->acReload->trigger();
    EXPECT_EQ(node->text(), "visit_log  (6)");
    EXPECT_EQ(table->RecNum, 6);
    EXPECT_EQ(window->statusText(), "6");
    EXPECT_EQ(window->model()->rowCount(), 6);
    EXPECT_TRUE(prompter.prompts().empty());
}

TEST_F(TableWindow, TheFilterSurvivesReload)
{
    tabletest::copySampleTables({"customers"});
    TfrmTable* window = openTable("customers");
    ASSERT_NE(window, nullptr);
    grid::ResultModel* model = window->model();

    // Filtering on city = Porto keeps 200 of the 1000 rows. While the filter is set, the status
    // shows the filtered count.
    model->setFilter({"city", grid::FilterOp::Equals, "Porto"});
    EXPECT_EQ(window->statusText(), "200");
    // A descending sort on the id column puts a newly inserted higher id at row 0.
    model->sort(0, Qt::DescendingOrder);

    // Inserting id 5001 with city Porto makes the full count 1001 and the filtered count 201.
    tabletest::otherClient().execute(
        "insert into " + qualified("customers") +
        " (id, name, email, city) values (5001, 'New', 'new@example.org', 'Porto')");
    window->acReload->trigger();
    // The reload writes the full count; the filter is back on the new rows.
    EXPECT_EQ(window->statusText(), "1001");
    // The stored filter has four fields, the last one empty. The three-value setFilter call above
    // yields the same value.
    EXPECT_EQ(model->filters(),
              (std::vector<grid::ColumnFilter>{{"city", grid::FilterOp::Equals, "Porto", ""}}));
    EXPECT_EQ(model->rowCount(), 201);
    // The sort stays as well: the new row comes first.
    EXPECT_EQ(model->cellText(0, 0), "5001");
    // The filter file path comes from the window title. The reload must already have written the
    // file, ending in Layouts/Main.<database>.customers.filter.
    const QString filterFile = tables::FilterFilePath(window->windowTitle());
    EXPECT_TRUE(filterFile.endsWith("/Layouts/Main." + tabletest::databaseName() + ".customers.filter"));
    EXPECT_TRUE(QFile::exists(filterFile));

    // And the reload after a posted edit keeps it too.
    window->acEditEnable->trigger();
    // The row is found by its id, because the sort and the filter make row numbers differ from the
    // table's order.
    const int row = tabletest::rowWhere(*model, {{"id", "5001"}});
    ASSERT_GE(row, 0);
    const QModelIndex name = model->index(row, model->result().fieldIndex("name"));
    window->grid()->setCurrentIndex(name);
    ASSERT_TRUE(model->setData(name, "Renamed"));
    // Post reloads the window. The reloaded signal is awaited with waitFor, because it may arrive
    // after trigger() returns.
    QSignalSpy reloaded(window, &TfrmTable::reloaded);
    window->navigator()->action(tables::RecordNavigator::Post)->trigger();
    ASSERT_TRUE(tabletest::waitFor([&] { return reloaded.count() > 0; }));
    // Read through the other client, to prove that the edit reached the server.
    EXPECT_EQ(scalar("select name from " + qualified("customers") + " where id = 5001"), "Renamed");
    EXPECT_EQ(model->rowCount(), 201);
    EXPECT_EQ(window->statusText(), "1001");

    // Clearing it shows every row.
    window->grid()->clearAllFilters();
    // The status already showed the full count after the reload, so clearing the filter leaves it
    // at 1001. Setting the filter, by contrast, had written 200.
    EXPECT_EQ(window->statusText(), "1001");
    EXPECT_TRUE(prompter.prompts().empty());
}

// A Reload that fails leaves the grid empty; the next one that works brings
// the filter (and the sort) back, and writes it to the filter file.
TEST_F(TableWindow, TheFilterSurvivesAFailedReload)
{
    tabletest::copySampleTables({"customers"});
    TfrmTable* window = openTable("customers");
    ASSERT_NE(window, nullptr);
    grid::ResultModel* model = window->model();
    // The expected filter after everything below: one Porto equality with an empty fourth field.
    const std::vector<grid::ColumnFilter> porto{{"city", grid::FilterOp::Equals, "Porto", ""}};
    model->setFilter(porto.front());
    model->sort(0, Qt::DescendingOrder);
    // This first, successful reload writes the filter file. Its bytes must match the model's
    // serialized filterData exactly.
    window->acReload->trigger();
    const QString filterFile = tables::FilterFilePath(window->windowTitle());
    // Returns an empty array when the file cannot be opened, so a missing file fails the
    // comparisons below rather than stopping the test.
    const auto fileFilter = [&] {
        QFile file(filterFile);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray saved = fileFilter();
    ASSERT_EQ(saved, model->filterData());

    // Renaming the table away from another client makes the next reload fail. The server's message
    // says the table doesn't exist.
    tabletest::otherClient().execute("rename table " + qualified("customers") + " to " +
                                     qualified("customers_away"));
    window->acReload->trigger();
    // Exactly one message per failed reload: one here, two after the second reload.
    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_TRUE(prompter.messages().front().contains("doesn't exist"))
        << prompter.messages().front().toStdString();
    window->acReload->trigger(); // failing twice forgets nothing either
    EXPECT_EQ(prompter.messages().size(), 2);
    // Failed reloads never rewrite the filter file.
    EXPECT_EQ(fileFilter(), saved);

    tabletest::otherClient().execute("rename table " + qualified("customers_away") + " to " +
                                     qualified("customers"));
    // With the name restored, one reload brings back the Porto filter (200 rows) and the sort on
    // column 0. It raises no new message, and the file's bytes are unchanged.
    window->acReload->trigger();
    EXPECT_EQ(model->filters(), porto);
    EXPECT_EQ(model->rowCount(), 200);
    EXPECT_EQ(model->sortColumn(), 0);
    EXPECT_EQ(fileFilter(), saved);
    EXPECT_EQ(prompter.messages().size(), 2);
}

// Red pixels in a row of the grid as drawn.
int redPixels(TfrmTable* window, int row)
{
    // Grabs the viewport as actually painted. Then it takes the union of every cell rectangle in
    // the row and counts the pixels inside it.
    const QImage image = window->grid()->viewport()->grab().toImage();
    QRect rect;
    for (int column = 0; column < window->model()->columnCount(); ++column)
        rect |= window->grid()->visualRect(window->model()->index(row, column));
    int red = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // A pixel counts as red only if its red channel is above 180 and both green and blue
            // are below 90.
            red += c.red() > 180 && c.green() < 90 && c.blue() < 90 ? 1 : 0;
        }
    }
    return red;
}

// Each test gets three fresh tables, one each on InnoDB, MyISAM and MEMORY. Their check messages
// differ, which lets the marking and the Repair command be tested.
class CheckAndRepair : public TableWindow
{
protected:
    void SetUp() override
    {
        TableWindow::SetUp();
        db::Connection& c = tabletest::otherClient();
        // Dropped first so each test starts clean. m1 gets two rows and is checked once here, so
        // the CHANGED check in openCheckWindow reports it as already up to date.
        for (const QString& sql : {
                 "drop table if exists " + qualified("i1") + ", " + qualified("m1") + ", " +
                     qualified("mem1"),
                 "create table " + qualified("i1") + " (id int primary key) engine=InnoDB",
                 "create table " + qualified("m1") + " (id int primary key) engine=MyISAM",
                 "create table " + qualified("mem1") + " (id int) engine=MEMORY",
                 "insert into " + qualified("m1") + " values (1), (2)",
                 "check table " + qualified("m1"),
             })
            c.execute(sql);
    }

    // A check result with the messages OK, "Table is already up to date" and a third.
    TfrmTable* openCheckWindow()
    {
        // The connection comes from the database node above tablesNode. A window built from it
        // therefore reports serverNode as its ServerNode, as a later test checks.
        tables::ResultWindowSpec spec;
        spec.caption = "Check tables - Main." + tabletest::databaseName();
        spec.connection = tree::FindDatabaseNode(tablesNode)->objectAs<tree::TDatabaseNode>()->Database();
        // The trailing "changed" applies to the whole statement, so all three tables are checked
        // with it.
        spec.statement =
            "check table " + qualified("i1") + ", " + qualified("m1") + ", " + qualified("mem1") + " changed";
        spec.systemCheck = true;
        spec.fitAndReadOnly = true;
        spec.failureMessage = "Can't check tables!";
        return tables::OpenResultWindow(services, std::move(spec));
    }
};

TEST_F(CheckAndRepair, OnlyRowsWithAProblemAreRed)
{
    TfrmTable* window = openCheckWindow();
    ASSERT_NE(window, nullptr);
    grid::ResultModel* model = window->model();
    // There is one result row per table, in statement order (i1, m1, mem1). Column 3 holds the
    // message text.
    ASSERT_EQ(model->rowCount(), 3);
    EXPECT_EQ(model->cellText(0, 3), "OK");
    EXPECT_EQ(model->cellText(1, 3), "Table is already up to date");
    EXPECT_EQ(window->statusText(), "3");
    EXPECT_FALSE(window->btnEditEnable->isEnabled());

    // Resized so the message column is drawn. The selection and current index are cleared so that
    // their highlight colours don't count as red pixels.
    window->subWindow()->resize(900, 300);
    window->grid()->clearSelection();
    window->grid()->setCurrentIndex({});
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        // Only row 2 (mem1) is marked, both by the model's flag and by the red drawn in its cells.
        EXPECT_EQ(window->isRowMarked(row), row == 2);
        EXPECT_EQ(redPixels(window, row) > 0, row == 2);
    }

    // gridMenu() is built before the two visibility checks. The processlist test follows the same
    // order.
    QMenu* menu = window->gridMenu();
    EXPECT_FALSE(window->acKillProcess->isVisible());
    EXPECT_TRUE(window->acRepairTable->isVisible());
    QList<QAction*> shown;
    for (QAction* action : menu->actions()) {
        if (action->isVisible())
            shown << action;
    }
    // Of all the actions in the grid menu, only Repair is visible for a check result.
    EXPECT_EQ(shown, QList<QAction*>{window->acRepairTable});
}

TEST_F(CheckAndRepair, RepairOfTwoSelectedRowsIsOneStatement)
{
    TfrmTable* check = openCheckWindow();
    ASSERT_NE(check, nullptr);
    tree.setCurrentNode(tablesNode);

    // No row selected: nothing to repair.
    check->grid()->clearSelection();
    check->acRepairTable->trigger();
    // With no row selected, Repair opens nothing, so the check window stays the only sub-window.
    EXPECT_EQ(area.subWindowList().size(), 1);

    auto* selection = check->grid()->selectionModel();
    // Rows 1 and 2 (m1 and mem1) are selected as whole rows.
    for (int row : {1, 2})
        selection->select(check->model()->index(row, 0),
                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
    check->acRepairTable->trigger();

    const QString caption = "Repair tables - Main." + tabletest::databaseName();
    TfrmTable* repair = windowCaptioned(caption);
    ASSERT_NE(repair, nullptr);
    // Both selected tables end up in one repair statement, comma-separated in row order. This is
    // read from the server log for the repair window's connection.
    EXPECT_EQ(loggedStatements(repair->ZMySqlQuery.connection(), "repair"),
              QStringList{"repair table " + qualified("m1") + ", " + qualified("mem1")});
    EXPECT_EQ(repair->model()->rowCount(), 2);
    EXPECT_FALSE(repair->btnEditEnable->isEnabled());
    // The repair window is not a system check and has no tree node. The check window that opened
    // it keeps track of it.
    EXPECT_FALSE(repair->SystemCheck);
    EXPECT_EQ(repair->TreeNode, nullptr);
    EXPECT_EQ(check->repairWindows(), QList<TfrmTable*>{repair});
    EXPECT_TRUE(prompter.prompts().empty());

    // Closing the check window closes the repair windows opened from it.
    EXPECT_TRUE(check->subWindow()->close());
    // close() schedules deletion. Flushing DeferredDelete events makes the repair window really go
    // before the caption lookup.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(windowCaptioned(caption), nullptr);
}

// With Idiotic at 0 the kill runs without asking. With 1 a Yes/No question comes first: No keeps
// the process, Yes kills it.
TEST_F(TableWindow, KillProcess)
{
    const struct
    {
        int idiotic;
        bool answerYes;
        bool killed;
    } cases[] = {{0, false, true}, {1, false, false}, {1, true, true}};
    for (const auto& c : cases) {
        // Traces as 0, 10 and 11, one value for each case.
        SCOPED_TRACE(c.idiotic * 10 + c.answerYes);
        store::options().Idiotic = c.idiotic;
        // A new connection per case, whose thread id is the Id column in the process list.
        std::unique_ptr<db::Connection> victim = test::connectSandbox();
        const QString id = QString::number(victim->threadId());

        // The listing connection is moved into the spec, so the window owns it from here on.
        std::unique_ptr<tree::TDatabaseNode> listing =
            tables::OpenListingConnection(*serverNode->objectAs<tree::TServerNode>());
        ASSERT_NE(listing, nullptr);
        tables::ResultWindowSpec spec;
        spec.caption = "Main processlist";
        spec.listing = std::move(listing);
        spec.statement = "show processlist;";
        spec.systemProcesslist = true;
        TfrmTable* window = tables::OpenResultWindow(services, std::move(spec));
        ASSERT_NE(window, nullptr);
        // Unlike a check result, a processlist window keeps the edit switch enabled.
        EXPECT_TRUE(window->btnEditEnable->isEnabled());
        window->gridMenu();
        EXPECT_TRUE(window->acKillProcess->isVisible());
        EXPECT_FALSE(window->acRepairTable->isVisible());

        const int row = tabletest::rowWhere(*window->model(), {{"Id", id}});
        ASSERT_GE(row, 0);
        window->grid()->setCurrentIndex(window->model()->index(row, 0));
        // The answer is queued before the command runs, because the question is asked inside
        // trigger().
        if (c.idiotic == 1)
            c.answerYes ? prompter.answerYes() : prompter.answerNo();
        prompter.clear();
        window->acKillProcess->trigger();

        // Expected prompts: the confirmation naming the id, only when Idiotic is 1, then the
        // notice, only when the kill happened.
        std::vector<Prompt> expected;
        if (c.idiotic == 1)
            expected.push_back(
                {Kind::YesNo, "You are going to kill process with ID = " + id + "!!\r\n\r\nAre you sure?"});
        if (c.killed)
            expected.push_back({Kind::Information, "Process with ID = " + id + " terminated!"});
        EXPECT_EQ(prompter.prompts(), expected);
        // The server lets a killed connection go a moment later.
        const QString gone = "select count(*) from information_schema.processlist where id = " + id;
        // waitFor polls for up to 3000 ms. When nothing was killed it uses the whole time and
        // returns false, which matches c.killed.
        EXPECT_EQ(tabletest::waitFor([&] { return scalar(gone) == "0"; }, 3000), c.killed);
        // A killed connection is opened again at its next statement.
        EXPECT_EQ(victim->query("select connection_id()").text(0, 0) != id, c.killed);
        // After a reload the killed id is gone from the list, while a process that was kept is
        // still there.
        window->acReload->trigger();
        EXPECT_EQ(tabletest::rowWhere(*window->model(), {{"Id", id}}) < 0, c.killed);
        // Closed each round, so the next case opens its own processlist window.
        window->subWindow()->close();
    }
}

// A process list and a check result act on the server they were opened
// on, whatever server the tree has current when the command runs.
TEST_F(CheckAndRepair, KillAndRepairActOnTheWindowsOwnServer)
{
    // At 0 the kill asks nothing, so the only expected prompt is the termination notice.
    store::options().Idiotic = 0;
    // A second server that can't be reached, made current after the windows open.
    auto [otherNode, other] = tree.addNode<tree::TServerNode>(tree.root(), QStringLiteral("Other"));
    other->HostName = QStringLiteral("Other");
    other->HostIP = QStringLiteral("127.0.0.1");
    other->HostPort = QStringLiteral("1");
    other->HostUser = QStringLiteral("nobody");
    other->HostPass = QStringLiteral("nothing");

    std::unique_ptr<db::Connection> victim = test::connectSandbox();
    const QString id = QString::number(victim->threadId());
    tables::ResultWindowSpec spec;
    spec.caption = "Main processlist";
    spec.listing = tables::OpenListingConnection(*serverNode->objectAs<tree::TServerNode>());
    ASSERT_NE(spec.listing, nullptr);
    spec.statement = "show processlist;";
    spec.systemProcesslist = true;
    TfrmTable* processes = tables::OpenResultWindow(services, std::move(spec));
    ASSERT_NE(processes, nullptr);
    TfrmTable* check = openCheckWindow();
    ASSERT_NE(check, nullptr);
    // Both windows record the server they were opened on, before the current node changes.
    EXPECT_EQ(processes->ServerNode, serverNode);
    EXPECT_EQ(check->ServerNode, serverNode);
    tree.setCurrentNode(otherNode);

    const int row = tabletest::rowWhere(*processes->model(), {{"Id", id}});
    ASSERT_GE(row, 0);
    processes->grid()->setCurrentIndex(processes->model()->index(row, 0));
    processes->acKillProcess->trigger();
    // Only the termination notice appears, with no connection error from the unreachable server.
    EXPECT_EQ(prompter.prompts(),
              (std::vector<Prompt>{{Kind::Information, "Process with ID = " + id + " terminated!"}}));
    EXPECT_TRUE(tabletest::waitFor(
        [&] { return scalar("select count(*) from information_schema.processlist where id = " + id) == "0"; },
        3000));

    // Only row 1 (m1) is selected, so the repair names a single table.
    check->grid()->selectionModel()->select(check->model()->index(1, 0),
                                            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    check->acRepairTable->trigger();
    TfrmTable* repair = windowCaptioned("Repair tables - Main." + tabletest::databaseName());
    ASSERT_NE(repair, nullptr);
    EXPECT_GE(repair->model()->rowCount(), 1);
    EXPECT_EQ(repair->ServerNode, serverNode);
    // Still one prompt in total, the kill's notice. The repair added none.
    EXPECT_EQ(prompter.prompts().size(), 1u);
}

TEST_F(TableWindow, DoubleClickShowsTheFieldInTheBlobViewer)
{
    tabletest::copySampleTables({"product_media"});
    TfrmTable* window = openTable("product_media");
    ASSERT_NE(window, nullptr);
    // The window is enlarged and scrolled so the description cell is on screen. Clicks land at its
    // centre.
    window->subWindow()->resize(900, 400);
    const int column = window->model()->result().fieldIndex("description");
    const QModelIndex cell = window->model()->index(1, column);
    window->grid()->scrollTo(cell);
    const QPoint at = window->grid()->visualRect(cell).center();

    QString memo;
    // When the blob window shows, the handler reads its memo text and rejects it, so the
    // double-click returns to the test.
    test::whenShown<tables::TfrmBlob>([&](tables::TfrmBlob* blob) {
        memo = blob->cxBlobMemo()->memo()->toPlainText();
        blob->reject();
    });
    // A single click and then a double-click at the same point. The double-click must open the
    // viewer on the field under the cursor.
    QTest::mouseClick(window->grid()->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(window->grid()->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(window->BlobFieldName, "description");
    // Row 1 is the second product, so its description begins with "Product 2" and a newline.
    EXPECT_TRUE(memo.startsWith("Product 2\n")) << memo.left(40).toStdString();
}

TEST_F(TableWindow, EditSwitchAndRecordNavigator)
{
    tabletest::copySampleTables({"customers"});
    TfrmTable* window = openTable("customers");
    ASSERT_NE(window, nullptr);
    tables::RecordNavigator* navigator = window->navigator();

    // The navigator's tooltips in action order, fifteen in all, from First to Filter.
    QStringList hints;
    for (QAction* action : navigator->actions())
        hints << action->toolTip();
    EXPECT_EQ(hints,
              QStringList({"First", "Prior page", "Prior", "Next", "Next page", "Last", "Insert", "Delete",
                           "Edit", "Post", "Cancel", "Refresh", "Save bookmark", "Goto bookmark", "Filter"}));
    EXPECT_EQ(window->btnEditEnable->toolTip(), "Start/Stop Edit");
    EXPECT_EQ(window->acEditEnable->shortcut(), QKeySequence("Ctrl+E"));

    // Ctrl+E switches editing on and off.
    const auto insert = navigator->action(tables::RecordNavigator::Insert);
    EXPECT_FALSE(insert->isEnabled());
    // The window is activated and the grid focused, so the Ctrl+E key click reaches the window's
    // shortcut.
    window->subWindow()->activateWindow();
    window->grid()->setFocus();
    QAction* setNull = window->grid()->setNullAction();
    // When not editing, Set to NULL is either missing from the grid menu or hidden.
    EXPECT_FALSE(window->gridMenu()->actions().contains(setNull) && setNull->isVisible());
    QTest::keyClick(window->grid(), Qt::Key_E, Qt::ControlModifier);
    EXPECT_TRUE(window->isEditing());
    EXPECT_TRUE(window->btnEditEnable->isChecked());
    EXPECT_TRUE(insert->isEnabled());
    // The grid's context menu offers "Set to NULL" while editing.
    EXPECT_TRUE(window->gridMenu()->actions().contains(setNull));
    EXPECT_TRUE(setNull->isVisible() && setNull->isEnabled());
    QTest::keyClick(window->grid(), Qt::Key_E, Qt::ControlModifier);
    EXPECT_FALSE(window->isEditing());
    EXPECT_FALSE(insert->isEnabled());

    // Moving through the rows, and a bookmark.
    navigator->action(tables::RecordNavigator::Last)->trigger();
    // customers has 1000 rows, so Last lands on row 999, which the bookmark then saves.
    EXPECT_EQ(window->grid()->currentIndex().row(), 999);
    navigator->action(tables::RecordNavigator::SaveBookmark)->trigger();
    navigator->action(tables::RecordNavigator::First)->trigger();
    EXPECT_EQ(window->grid()->currentIndex().row(), 0);
    navigator->action(tables::RecordNavigator::Next)->trigger();
    EXPECT_EQ(window->grid()->currentIndex().row(), 1);
    // The size of a page depends on how many rows are visible, so the test only checks that
    // NextPage moved more than one row from row 1.
    navigator->action(tables::RecordNavigator::NextPage)->trigger();
    EXPECT_GT(window->grid()->currentIndex().row(), 2);
    // Goto bookmark returns to row 999, and Prior then steps back to 998.
    navigator->action(tables::RecordNavigator::GotoBookmark)->trigger();
    EXPECT_EQ(window->grid()->currentIndex().row(), 999);
    navigator->action(tables::RecordNavigator::Prior)->trigger();
    EXPECT_EQ(window->grid()->currentIndex().row(), 998);
    EXPECT_TRUE(prompter.prompts().empty());
}

} // namespace

// Another client holds a write lock on orders, so the select for that window blocks. The user
// cancels while waiting, and a second table then opens on the same session.
TEST_F(TableWindow, CancelWhileAnotherClientLocksTheTableThenOpenAnotherOnTheSameConnection)
{
    tabletest::copySampleTables({"orders", "customers"});
    tree::TreeNode* locked = addTableNode("orders");
    tree::TreeNode* other = addTableNode("customers");
    db::Connection& connection = *tree::FindDatabaseNode(locked)->objectAs<tree::TDatabaseNode>()->Database();
    // Opened up front so its thread id can prove later that the cancel caused no reconnect.
    connection.open();
    const unsigned long thread = connection.threadId();
    // The customers count is read before the lock, for comparison after the second open.
    const QString customers = scalar("select count(*) from " + tabletest::qualified("customers"));

    const std::unique_ptr<db::Connection> holder = test::connectSandbox();
    // A write lock taken by another session blocks reads of orders from the window's connection
    // until "unlock tables".
    holder->execute("lock tables " + tabletest::qualified("orders") + " write");
    {
        // While this object is in scope it presses cancel on the wait dialog. It records the
        // number of clicks and the text the dialog showed.
        test::CancelWhenWaiting user;
        ASSERT_TRUE(tables::OpenTableWindow(services, locked));
        // Exactly one cancel click, on a dialog that showed the select statement.
        EXPECT_EQ(user.clicks, 1);
        EXPECT_TRUE(user.shown.startsWith("select * from")) << user.shown.toStdString();
    }
    // The cancel comes back as the server's interruption error under "Can't open table!".
    EXPECT_EQ(
        prompter.prompts(),
        (std::vector<Prompt>{{Kind::Error, "Can't open table!\r\n\r\nQuery execution was interrupted"}}));
    // A cancelled open leaves no window, and the node is not marked as shown.
    EXPECT_EQ(windowCaptioned(locked->objectAs<tree::TTableNode>()->TreePath), nullptr);
    EXPECT_FALSE(locked->objectAs<tree::TTableNode>()->TableShown);

    // The same connection goes on, while the lock still holds the other table.
    prompter.clear();
    TfrmTable* window = nullptr;
    // customers is not locked, so it opens on the same connection while orders stays locked.
    ASSERT_TRUE(tables::OpenTableWindow(services, other));
    window = windowCaptioned(other->objectAs<tree::TTableNode>()->TreePath);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(QString::number(window->model()->rowCount()), customers);
    // An unchanged thread id means the interrupted query did not cost the session.
    EXPECT_EQ(connection.threadId(), thread);
    EXPECT_TRUE(prompter.prompts().empty());
    // Releases the lock so other tests are not blocked by it.
    holder->execute("unlock tables");
}

// ---- rows streaming in -----------------------------------------------------------------

namespace {

// The views here make the server send rows slowly, so a test can act on a table window while its
// fetch is still running.
class StreamingTableWindow : public tabletest::TableWindowTest
{
protected:
    // A view of `rows` numbered rows (seq) with a second column `pause`, an
    // expression of seq that holds some rows back; the rows before them
    // reach the grid meanwhile. Its node says it has 7 rows.
    tree::TreeNode* addView(const QString& name, int rows, const QString& pause)
    {
        // Creates or replaces the view over the qualified seq_1_to_<rows> table. `pause` is
        // written into the select list as given, so each row may delay the fetch.
        tabletest::otherClient().execute(
            QStringLiteral("create or replace view %1 as select seq, %2 as pause from %3")
                .arg(qualified(name), pause, qualified(QStringLiteral("seq_1_to_%1").arg(rows))));
        // The node claims 7 rows whatever the view really holds. A later RecNum of 7 therefore
        // shows that the fetch wrote no count back.
        auto [node, table] = tree.addNode<tree::TTableNode>(tablesNode, name + QStringLiteral("  (7)"));
        table->Name = name;
        table->RecNum = 7;
        table->TreePath = tree::MakeTreePath(tablesNode, name);
        return node;
    }

    // The database connection above tablesNode, the one a window opened from these nodes uses.
    db::Connection& windowConnection()
    {
        return *tree::FindDatabaseNode(tablesNode)->objectAs<tree::TDatabaseNode>()->Database();
    }
};

// Rows above 5000 each sleep for a second, so the last 100 rows would take 100 seconds. The cancel
// during the wait stops the fetch partway, and the window keeps the rows that had arrived.
TEST_F(StreamingTableWindow, CancelStopsALongFetchKeepingTheRowsThatArrived)
{
    // After the first few thousand rows each row takes a second.
    tree::TreeNode* node =
        addView(QStringLiteral("slow"), 5100, QStringLiteral("if(seq > 5000, sleep(1), 0)"));
    db::Connection& connection = windowConnection();
    connection.open();
    const unsigned long thread = connection.threadId();
    {
        test::CancelWhenWaiting user;
        ASSERT_TRUE(tables::OpenTableWindow(services, node));
        // One cancel click, shown over the running select.
        EXPECT_EQ(user.clicks, 1);
        EXPECT_TRUE(user.shown.startsWith("select * from")) << user.shown.toStdString();
    }
    TfrmTable* window = windowCaptioned(node->objectAs<tree::TTableNode>()->TreePath);
    ASSERT_NE(window, nullptr);
    // Cancelling a fetch that already has rows is not an error, unlike the locked-table case. No
    // prompt appears and the window opens.
    EXPECT_TRUE(prompter.prompts().empty());

    // The rows that arrived stay, in order, and the status says they are not all.
    grid::ResultModel* model = window->model();
    // Between 1 and 5000 rows arrived. The first, middle and last of them hold seq = row + 1: with
    // 3000 rows, row 1499 holds "1500".
    const int rows = model->rowCount();
    ASSERT_GT(rows, 0);
    EXPECT_LE(rows, 5000);
    for (const int row : {0, rows / 2, rows - 1})
        EXPECT_EQ(model->cellText(row, 0), QString::number(row + 1));
    EXPECT_TRUE(window->fetchStopped());
    EXPECT_FALSE(window->isFetching());
    // The status shows the partial count with "(stopped)", e.g. "3000 rows (stopped)".
    EXPECT_EQ(window->statusText(), QStringLiteral("%1 rows (stopped)").arg(rows));
    // The node keeps the count it had: only a complete fetch counts the rows.
    EXPECT_EQ(node->objectAs<tree::TTableNode>()->RecNum, 7);
    EXPECT_EQ(node->text(), QStringLiteral("slow  (7)"));
    // The window works on what it has.
    EXPECT_TRUE(window->acBestFit->isEnabled());
    model->sort(0, Qt::DescendingOrder);
    // A descending sort puts the highest arrived seq, equal to the row count, at the top. So the
    // whole partial set is present and sortable once the fetch has stopped.
    EXPECT_EQ(model->cellText(0, 0), QString::number(rows));

    // The connection, the same session, serves the next statement.
    EXPECT_EQ(connection.select("select 42").text(0, 0), QStringLiteral("42"));
    // The same thread id and no reconnections: the cancel interrupted only the fetch, not the
    // session.
    EXPECT_EQ(connection.threadId(), thread);
    EXPECT_EQ(connection.reconnections(), 0u);
}

// The commands that wait until the last row has come.
QList<QAction*> waitingForTheLastRow(TfrmTable* window)
{
    // Two of these are found by object name. The callers check every one of them both during and
    // after a fetch.
    return {window->acBestFit,
            window->acReload,
            window->acEditEnable,
            window->acPrint,
            window->acExportExcel,
            window->acExportText,
            window->findChild<QAction*>(QStringLiteral("nbFilter")),
            window->findChild<QAction*>(QStringLiteral("nbRefresh"))};
}

TEST_F(StreamingTableWindow, SortingAndFilteringWaitForTheLastRow)
{
    // Row 5000 waits for a lock this test holds, so the fetch is surely
    // running while the test looks at the window.
    const QString lock = QStringLiteral("tw gate %1").arg(QCoreApplication::applicationPid());
    const QString quotedLock = tabletest::otherClient().quoteString(lock);
    // Row 5000 waits up to 60 seconds for the named lock, then releases it. While `holder` keeps
    // the lock, the fetch stalls there with rows 1 to 4999 already sent.
    tree::TreeNode* node =
        addView(QStringLiteral("gated"), 6000,
                QStringLiteral("if(seq = 5000, get_lock(%1, 60) + release_lock(%1), 0)").arg(quotedLock));
    const std::unique_ptr<db::Connection> holder = test::connectSandbox();
    // A zero timeout returns 1 only if the lock was free. This makes sure the gate is closed
    // before the window opens.
    ASSERT_EQ(holder->select("select get_lock(" + quotedLock + ", 0)").text(0, 0), QStringLiteral("1"));

    // The timer's checks run once, on the first tick after the window has any rows.
    bool looked = false;
    // The timer fires only while OpenTableWindow processes events during its fetch. The ASSERT on
    // `looked` afterwards proves that it did.
    QTimer look;
    look.setInterval(20);
    QObject::connect(&look, &QTimer::timeout, [&] {
        QMdiSubWindow* sub = area.subWindowList().value(0);
        auto* window = sub ? qobject_cast<TfrmTable*>(sub->widget()) : nullptr;
        // Skips ticks until the sub-window exists and at least one row has arrived.
        if (looked || !window || window->model()->rowCount() == 0)
            return;
        looked = true;
        grid::ResultModel* model = window->model();
        EXPECT_TRUE(window->isFetching());
        const int rows = model->rowCount();
        // While fetching, the status is the plain row count, without "(stopped)".
        EXPECT_EQ(window->statusText(), QString::number(rows));
        for (QAction* action : waitingForTheLastRow(window))
            EXPECT_FALSE(action->isEnabled()) << action->objectName().toStdString();
        EXPECT_FALSE(window->findChild<QToolButton*>(QStringLiteral("btnExport"))->isEnabled());
        // Row navigation stays enabled while the rows come in.
        EXPECT_TRUE(window->findChild<QAction*>(QStringLiteral("nbNext"))->isEnabled());
        // The grid takes the user's clicks, which come through its window.
        QTableView* grid = window->grid();
        // A point 5 pixels inside column 0 of row 2, mapped into the area's coordinates for the
        // click.
        const QPoint cell(grid->columnViewportPosition(0) + 5, grid->rowViewportPosition(2) + 5);
        QTest::mouseClick(area.windowHandle(), Qt::LeftButton, {},
                          grid->viewport()->mapTo(&area, cell));
        EXPECT_EQ(grid->currentIndex().row(), 2);
        // A click on a header, a sort and a filter change nothing.
        QHeaderView* header = window->grid()->horizontalHeader();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(0) + 5, header->height() / 2));
        model->sort(0, Qt::DescendingOrder);
        model->setFilter({QStringLiteral("seq"), grid::FilterOp::Equals, QStringLiteral("7")});
        // The sort, filter and header click were all ignored: no sort column, no filter, the same
        // row count, and seq 1 still on top.
        EXPECT_EQ(model->sortColumn(), -1);
        EXPECT_FALSE(model->isFiltered());
        EXPECT_EQ(model->rowCount(), rows);
        EXPECT_EQ(model->cellText(0, 0), QStringLiteral("1"));
        const std::unique_ptr<QMenu> menu(window->grid()->createHeaderMenu(0));
        EXPECT_FALSE(menu->findChild<QAction*>(QStringLiteral("filter"))->isEnabled());
        // The window stays while rows come in.
        EXPECT_FALSE(sub->close());
        // Releasing the lock lets row 5000 through and the fetch finishes. Without it, get_lock
        // would hold the fetch for its full 60 seconds.
        holder->execute("do release_lock(" + quotedLock + ")");
    });
    look.start();
    // Returns only after the last row has arrived: right after it the window no longer reports
    // fetching.
    ASSERT_TRUE(tables::OpenTableWindow(services, node));
    look.stop();
    ASSERT_TRUE(looked);
    EXPECT_TRUE(prompter.prompts().empty());

    TfrmTable* window = windowCaptioned(node->objectAs<tree::TTableNode>()->TreePath);
    ASSERT_NE(window, nullptr);
    grid::ResultModel* model = window->model();
    EXPECT_FALSE(window->isFetching());
    EXPECT_FALSE(window->fetchStopped());
    EXPECT_EQ(model->rowCount(), 6000);
    EXPECT_EQ(window->statusText(), QStringLiteral("6000"));
    // A complete fetch writes the real count into the node, replacing the 7 that the fixture set.
    EXPECT_EQ(node->objectAs<tree::TTableNode>()->RecNum, 6000);
    for (QAction* action : waitingForTheLastRow(window))
        EXPECT_TRUE(action->isEnabled()) << action->objectName().toStdString();
    EXPECT_TRUE(window->findChild<QToolButton*>(QStringLiteral("btnExport"))->isEnabled());

    QHeaderView* header = window->grid()->horizontalHeader();
    // With all rows in, the same header click now sorts on column 0.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(0) + 5, header->height() / 2));
    EXPECT_EQ(model->sortColumn(), 0);
    // Descending order puts 6000 on top. Filtering on seq = 7 then leaves one row, and the status
    // shows "1".
    model->sort(0, Qt::DescendingOrder);
    EXPECT_EQ(model->cellText(0, 0), QStringLiteral("6000"));
    model->setFilter({QStringLiteral("seq"), grid::FilterOp::Equals, QStringLiteral("7")});
    EXPECT_EQ(model->rowCount(), 1);
    EXPECT_EQ(window->statusText(), QStringLiteral("1"));
}

} // namespace
