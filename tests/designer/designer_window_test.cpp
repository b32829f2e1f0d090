// The designer window driven offscreen against the sandbox server: tables
// dropped from a listed tree, new tables by name, saving, closing and opening
// a design again, and the main window's designer commands.
#include "admin/admin_tree.h"
#include "db/connection.h"
#include "designer/db_designer.h"
#include "designer/db_table.h"
#include "designer/design_canvas.h"
#include "designer/design_commands.h"
#include "designer/design_files.h"
#include "designer/design_passwords.h"
#include "store/ini_file.h"
#include "store/options.h"
#include "store/password_store.h"
#include "support/sandbox.h"
#include "support/scripted_prompter.h"
#include "tree/node_objects.h"

#include <QApplication>
#include <QDirIterator>
#include <QDropEvent>
#include <QFile>
#include <QGuiApplication>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QPrinter>
#include <QRegularExpression>
#include <QScreen>
#include <QTableWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using designer::DesignValues;
using designer::TfrmDBDesigner;
using designer::TfrmDBTable;
using test::childWithText;
using test::quoted;
using tree::TreeNode;

// Needs quoting everywhere it goes.
const QString kDatabase = QStringLiteral("tq design`s");
// A second database, filled only by the schema test below and dropped with the first once all
// tests have run.
const QString kSakila = QStringLiteral("tq sakila");

// tree, nav and area are used here without being declared, so they come from the TreeWithWindows
// base.
class DesignerWindowTest : public ::testing::Test, protected test::TreeWithWindows
{
protected:
    void SetUp() override
    {
        // The options are copied here and restored in TearDown, so a test's change to them never
        // leaks into the next test.
        saved_ = store::options();
        store::options().HideInactive = 0;
        admin = test::connectSandbox();
        // The databases stay for the whole program: other test programs list
        // the server's databases meanwhile.
        admin->execute("create database if not exists " + quoted(kDatabase));
        // The tables are rebuilt for each test, since the database itself stays. items is created
        // first because orders refers to it through its foreign key.
        admin->execute("drop table if exists " + qualified("orders") + ", " + qualified("items"));
        admin->execute("create table " + qualified("items") + " (id int primary key, label varchar(20))");
        admin->execute("create table " + qualified("orders") +
                       " (id int primary key, customer varchar(40) default 'anon', item_id int not null,"
                       " constraint fk_item foreign key (item_id) references items (id))");

        // Adds and opens the sandbox server node, then lists the design database's tables. The
        // test stops unless exactly items and orders show.
        serverNode = test::addSandboxServer(tree);
        nav.DoubleClick(serverNode);
        tablesNode = test::listTablesFolder(nav, serverNode, kDatabase);
        ASSERT_NE(tablesNode, nullptr);
        databaseNode = tablesNode->parent();
        ASSERT_EQ(test::tableNodeNames(tablesNode), (QStringList{"items", "orders"}));

        designer::DesignCommands::Hooks hooks;
        hooks.area = &area;
        // Records each window-menu entry as "caption (image)", with a parallel list of windows so
        // that a removal by window deletes the matching entry.
        hooks.addWindowMenuEntry = [this](QMdiSubWindow* window, const QString& caption, int image) {
            entries << QString("%1 (%2)").arg(caption).arg(image);
            entryWindows << window;
        };
        hooks.removeWindowMenuEntry = [this](QMdiSubWindow* window) {
            const qsizetype at = entryWindows.indexOf(window);
            if (at >= 0) {
                entries.removeAt(at);
                entryWindows.removeAt(at);
            }
        };
        // Tests set newDesign before the new-design command. An empty value makes the command open
        // no window.
        hooks.askNewDesign = [this] { return newDesign; };
        hooks.services.navigator = &nav;
        // dropNode sets `selected` before each drop, so the designer reads the dragged node from
        // here.
        hooks.services.selectedTreeNode = [this] { return selected; };
        // Records each design window that reports its close.
        hooks.services.onDesignWindowClose = [this](QMdiSubWindow* window) { closed << window; };
        // Records what the properties dialog was shown and answers with `properties`. While that
        // is empty, the design stays unchanged.
        hooks.services.editProperties = [this](const DesignValues& current) {
            shownProperties = current;
            return properties;
        };
        commands = std::make_unique<designer::DesignCommands>(std::move(hooks));
        // Shown, as in the program: a hidden box is told of its moves only when it shows.
        area.resize(1200, 900);
        area.show();
    }

    void TearDown() override
    {
        // Sub-windows close before the options are restored, so nothing they do on close sees the
        // restored values.
        area.closeAllSubWindows();
        store::options() = saved_;
    }

    static void TearDownTestSuite()
    {
        auto admin = test::connectSandbox();
        admin->executeQuiet("drop database if exists " + quoted(kDatabase));
        admin->executeQuiet("drop database if exists " + quoted(kSakila));
    }

    static QString qualified(const QString& table) { return quoted(kDatabase) + '.' + quoted(table); }

    // Design values in General key order, pointing at the sandbox server and the design database.
    DesignValues sandboxDesign(const QString& name) const
    {
        const test::SandboxServer& s = test::sandbox();
        return {name, s.host, kDatabase, s.user, s.password, QString::number(s.port)};
    }

    // A drag from the tree that ends on the canvas at `pos`.
    void dropNode(TfrmDBDesigner* window, TreeNode* node, QPoint pos, bool dragStartedInTree = true)
    {
        // DragFlag records whether the drag began in the tree. Without it, dropping a table node
        // makes no box.
        nav.DragFlag = dragStartedInTree;
        selected = node;
        QMimeData mime;
        mime.setText(node ? node->text() : QString());
        // The enter event goes before the drop, as in a real drag. sendEvent delivers both at
        // once, so the box exists when this returns.
        QDragEnterEvent enter(pos, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window->canvas(), &enter);
        QDropEvent drop(QPointF(pos), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window->canvas(), &drop);
    }

    TreeNode* table(const QString& name) const { return test::tableNodeNamed(tablesNode, name); }

    // Reads grid columns 1 and 3 of each row. For orders they read as the name and True/False,
    // where only the primary key id reads True.
    static QStringList fieldsOf(const TfrmDBTable* box)
    {
        QStringList fields;
        for (int r = 0; r < box->grid()->rowCount(); ++r)
            fields << box->grid()->item(r, 1)->text() + ':' + box->grid()->item(r, 3)->text();
        return fields;
    }

    // Statements of the database node's connection that start with `prefix`.
    QStringList logged(const db::Connection& connection, const QString& prefix) const
    {
        // The prefix is used as a regular expression anchored at the start, so only statements
        // that begin with it are counted.
        return test::generalLog(connection.threadId()).filter(QRegularExpression("^" + prefix));
    }

    std::unique_ptr<db::Connection> admin;
    store::Options saved_;
    TreeNode* serverNode = nullptr;
    TreeNode* databaseNode = nullptr;
    TreeNode* tablesNode = nullptr;
    TreeNode* selected = nullptr;
    std::optional<DesignValues> newDesign;
    std::optional<DesignValues> properties;      // what the properties dialog answers
    std::optional<DesignValues> shownProperties; // what it was shown
    QStringList entries;
    QList<QMdiSubWindow*> entryWindows;
    QList<QMdiSubWindow*> closed;
    std::unique_ptr<designer::DesignCommands> commands;
    test::ScriptedPrompter prompter;
};

TEST_F(DesignerWindowTest, OnlyATableNodeDroppedAfterATreeDragMakesABox)
{
    // Adds a saved-SQL node under the database's "sql" child, to show that a non-table node
    // dropped on the canvas is refused.
    auto [sqlNode, sql] = tree.addNode<tree::TSQLNode>(childWithText(databaseNode, "sql"), "daily");
    sql->Name = "daily";
    struct Case
    {
        const char* name;
        TreeNode* node;
        bool dragFromTree;
        size_t boxes;
    };
    const std::vector<Case> cases = {
        {"database node", databaseNode, true, 0},
        {"saved-SQL node", sqlNode, true, 0},
        {"tables folder", tablesNode, true, 0},
        {"nothing selected", nullptr, true, 0},
        {"table without a drag from the tree", table("orders"), false, 0},
        {"table", table("orders"), true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh window, closed at the end, so boxes from one case never count in
        // the next.
        TfrmDBDesigner* window = commands->OpenNewDesign(sandboxDesign("drops"));
        dropNode(window, c.node, {40, 50}, c.dragFromTree);
        EXPECT_EQ(window->canvas()->boxes().size(), qsizetype(c.boxes));
        EXPECT_EQ(window->boxes().size(), c.boxes);
        window->parentWidget()->close();
    }
    // Refused drops say nothing to the user.
    EXPECT_TRUE(prompter.prompts().empty());
}

TEST_F(DesignerWindowTest, DroppedTablesAreDescribedFromTheirOwnDatabaseAndJoinedByTheirForeignKey)
{
    TfrmDBDesigner* window = commands->OpenNewDesign(sandboxDesign("shop"));
    dropNode(window, table("orders"), {30, 40});
    // A drop that made a box clears DragFlag; compare the failed describe below, where it stays
    // set.
    EXPECT_FALSE(nav.DragFlag);
    dropNode(window, table("items"), {400, 60});
    // The same table dropped twice makes a second box, not a move of the first.
    dropNode(window, table("orders"), {30, 300});
    ASSERT_EQ(window->boxes().size(), 3u);
    EXPECT_TRUE(prompter.prompts().empty());

    const TfrmDBTable* orders = window->boxes()[0];
    EXPECT_EQ(orders->caption(), "orders");
    EXPECT_EQ(orders->geometry(), QRect(30, 40, TfrmDBTable::DefaultWidth, TfrmDBTable::DefaultHeight));
    EXPECT_EQ(fieldsOf(orders), (QStringList{"id:True", "customer:False", "item_id:False"}));
    EXPECT_EQ(orders->columns()[1].Default, "anon");
    EXPECT_EQ(orders->columns()[2].Null, "NO");
    // The box carries the design's connection values.
    EXPECT_EQ(orders->values().TableDatabase, kDatabase);
    EXPECT_EQ(orders->values().TableHost, test::sandbox().host);

    const db::Connection& connection = *databaseNode->objectAs<tree::TDatabaseNode>()->Database();
    // Each drop runs one describe on the database node's connection, qualified with the table's
    // own database and in drop order, so the second orders box is described again.
    EXPECT_EQ(logged(connection, "describe "),
              (QStringList{"describe " + qualified("orders"), "describe " + qualified("items"),
                           "describe " + qualified("orders")}));

    // Each orders box points at the items box.
    const auto lines = window->canvas()->foreignKeyLines();
    // Each of the two orders boxes draws its own line to the items box.
    EXPECT_EQ(lines.size(), 2);
    for (const auto& [from, to] : lines) {
        EXPECT_EQ(from->caption(), "orders");
        EXPECT_EQ(to, window->boxes()[1]);
    }

    // The canvas reaches as far as the boxes, and the lines follow a moved box.
    window->boxes()[2]->move(1500, 1200);
    // Lets the move be handled before the canvas size is checked.
    QApplication::processEvents();
    EXPECT_GE(window->canvas()->width(), 1500 + TfrmDBTable::DefaultWidth);
    EXPECT_GE(window->canvas()->height(), 1200 + TfrmDBTable::DefaultHeight);
    EXPECT_EQ(window->canvas()->foreignKeyLines().size(), 2);

    // Both orders boxes share one table file.
    window->acSaveExecute();
    EXPECT_TRUE(prompter.prompts().empty());
    const store::IniFile ini = store::IniFile::load(designer::DesignsFolder() + "shop.dbd");
    // Boxes 0 and 2 are both orders and share a table file; box 1, items, has its own.
    EXPECT_EQ(ini.value("Tables", "TableFile000000"), ini.value("Tables", "TableFile000002"));
    EXPECT_NE(ini.value("Tables", "TableFile000000"), ini.value("Tables", "TableFile000001"));
}

TEST_F(DesignerWindowTest, ADescribeThatFailsLeavesAnEmptyBoxOutsideTheDesign)
{
    TfrmDBDesigner* window = commands->OpenNewDesign(sandboxDesign("gone"));
    TreeNode* orders = table("orders");
    // The table is dropped on the server after the tree listed it, so its describe fails.
    admin->execute("drop table " + qualified("orders"));
    dropNode(window, orders, {10, 10});
    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_TRUE(prompter.messages()[0].contains("orders")) << prompter.messages()[0].toStdString();
    EXPECT_EQ(window->canvas()->boxes().size(), 1);
    EXPECT_TRUE(window->canvas()->boxes()[0]->columns().empty());
    // The canvas still shows an empty box, but the window keeps it out of the design it saves.
    // DragFlag stays set.
    EXPECT_TRUE(window->boxes().empty());
    EXPECT_TRUE(nav.DragFlag);
}

TEST_F(DesignerWindowTest, NewTableChecksTheNameExactlyOnTheDesignsServer)
{
    TfrmDBDesigner* window = commands->OpenNewDesign(sandboxDesign("names"));
    struct Case
    {
        QString name;
        bool exists;
    };
    // "_" and "%" would match "orders" as a pattern; the check compares names.
    const std::vector<Case> cases = {{"orders", true}, {"ord_rs", false}, {"ord%", false}, {"ORDERS", false}};
    // Running count of boxes made. Only names that do not exist add one, giving three in the end.
    size_t boxes = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        prompter.clear();
        prompter.answerText(c.name);
        window->acAddTableExecute();
        if (c.exists) {
            EXPECT_EQ(
                prompter.messages(),
                QStringList{QString("Table with name [%1] allready exists on host [%2] in database [%3]!")
                                .arg(c.name, test::sandbox().host, kDatabase)});
        } else {
            EXPECT_TRUE(prompter.messages().isEmpty()) << prompter.messages().join('|').toStdString();
            ++boxes;
        }
        // Checked after each case, so a refused name can never add a box unnoticed.
        ASSERT_EQ(window->boxes().size(), boxes);
    }
    EXPECT_EQ(prompter.prompts().front(), (test::Prompt{test::Kind::TextInput, "Input new table name"}));
    const TfrmDBTable* box = window->boxes().front();
    EXPECT_EQ(box->caption(), "ord_rs");
    EXPECT_TRUE(box->columns().empty());
    EXPECT_EQ(box->values().TableName, "ord_rs");
    EXPECT_EQ(box->values().TablePort, QString::number(test::sandbox().port));
    // One connection for the window, opened by the first check.
    EXPECT_EQ(logged(window->connection(), "show tables").size(), 4);
    EXPECT_TRUE(logged(window->connection(), "show tables")
                    .contains("show tables from " + quoted(kDatabase) + " like 'ord\\\\_rs'"));
    // The canvas holds the three new boxes too.
    EXPECT_EQ(window->canvas()->boxes().size(), 3);

    prompter.clear();
    prompter.answerCancelInput();
    window->acAddTableExecute();
    // Cancelling the name input adds no box.
    EXPECT_EQ(window->boxes().size(), 3u);
}

TEST_F(DesignerWindowTest, NewTableWithNoServerShowsTheErrorAndMakesTheBoxAllTheSame)
{
    // Port 1 of this machine: nothing listens there.
    DesignValues design = sandboxDesign("offline");
    design.Host = "127.0.0.1";
    design.Port = "1";
    TfrmDBDesigner* window = commands->OpenNewDesign(design);
    prompter.answerText("orders");
    window->acAddTableExecute();
    ASSERT_EQ(prompter.messages().size(), 1);
    // The message starts with "ERROR!" and a blank line, and the next check requires some detail
    // after that.
    EXPECT_TRUE(prompter.messages()[0].startsWith("ERROR!\r\n\r\n")) << prompter.messages()[0].toStdString();
    EXPECT_GT(prompter.messages()[0].size(), QString("ERROR!\r\n\r\n").size());
    // The box is made even though the name could not be checked.
    ASSERT_EQ(window->boxes().size(), 1u);
    EXPECT_EQ(window->boxes()[0]->caption(), "orders");
    EXPECT_TRUE(window->boxes()[0]->columns().empty());
}

TEST_F(DesignerWindowTest, SavedDesignOpensAgainWithItsBoxesAndNoPasswordInAnyFile)
{
    newDesign = sandboxDesign("roundtrip");
    commands->acNewDBDesignExecute();
    // The new-design command opens exactly one window and adds one menu entry under its title.
    ASSERT_EQ(area.subWindowList().size(), 1);
    auto* window = qobject_cast<TfrmDBDesigner*>(area.subWindowList()[0]->widget());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), "TornquilDesigner - roundtrip");
    EXPECT_EQ(entries, QStringList{"TornquilDesigner - roundtrip (3)"});
    EXPECT_EQ(window->parentWidget()->size(), QSize(870, 640));

    dropNode(window, table("orders"), {25, 35});
    dropNode(window, table("items"), {300, 200});
    prompter.answerText("planned");
    window->acAddTableExecute();
    ASSERT_EQ(window->boxes().size(), 3u);
    // The second box gets its own geometry, so the reload has to give back a changed place and
    // size.
    window->boxes()[1]->setGeometry(320, 210, 150, 120);
    window->acSaveExecute();
    // A snapshot of every box's values, compared with the reloaded design.
    const std::vector<designer::TableBoxValues> before = window->boxValues();

    QMdiSubWindow* frame = area.subWindowList()[0];
    // Closing the frame reports the window to the close hook and removes it from the area.
    frame->close();
    QApplication::processEvents();
    EXPECT_EQ(closed, QList<QMdiSubWindow*>{frame});
    EXPECT_TRUE(area.subWindowList().isEmpty());

    const QString path = designer::DesignsFolder() + "roundtrip.dbd";
    // The file dialog is answered with the saved design's path.
    prompter.answerFile(path);
    commands->acOpenDBDesignExecute();
    EXPECT_EQ(prompter.prompts().back(), (test::Prompt{test::Kind::OpenFile, "Load DB Design"}));
    ASSERT_EQ(area.subWindowList().size(), 1);
    window = qobject_cast<TfrmDBDesigner*>(area.subWindowList()[0]->widget());
    EXPECT_EQ(window->windowTitle(), "TornquilDesigner - roundtrip");
    EXPECT_EQ(window->boxValues(), before);
    EXPECT_EQ(fieldsOf(window->boxes()[0]), (QStringList{"id:True", "customer:False", "item_id:False"}));
    // The password came back from the keyring.
    EXPECT_EQ(window->design().Pass, test::sandbox().password);
    EXPECT_EQ(window->boxes()[2]->values().TablePassword, test::sandbox().password);
    EXPECT_EQ(prompter.messages(), QStringList());

    // No file under the program folder holds the password.
    const QByteArray password = test::sandbox().password.toUtf8();
    // An empty password would make the search below meaningless, so the test stops.
    ASSERT_FALSE(password.isEmpty());
    int files = 0;
    QDirIterator it(store::programFolder(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
        EXPECT_FALSE(file.readAll().contains(password)) << file.fileName().toStdString();
        ++files;
    }
    // The design file and its table files are among the files searched.
    EXPECT_GE(files, 3);
}

TEST_F(DesignerWindowTest, ADesignWhosePasswordIsUnknownAsksForItAtTheFirstCheck)
{
    const QString path = designer::DesignsFolder() + "nopass.dbd";
    DesignValues design = sandboxDesign("nopass");
    ASSERT_TRUE(QDir().mkpath(designer::DesignsFolder()));
    // The design file is written without a password, and the stored one is removed, so the
    // password is unknown.
    ASSERT_TRUE(designer::WriteNewDesignFile(path, design));
    store::passwords().remove(designer::DesignPasswordKey("nopass"));

    TfrmDBDesigner* window = commands->OpenDesignFile(path);
    // Opening the design asks for nothing; the password is asked for only when the server is first
    // needed.
    EXPECT_TRUE(prompter.prompts().empty());
    // Answers are used in order: first the table name, then the password.
    prompter.answerText("planned").answerText(test::sandbox().password);
    window->acAddTableExecute();
    EXPECT_EQ(prompter.texts(),
              (QStringList{
                  "Input new table name",
                  QString("Password for %1@%2 (nopass)").arg(test::sandbox().user, test::sandbox().host)}));
    EXPECT_EQ(window->boxes().size(), 1u);
    EXPECT_TRUE(window->connection().isOpen());

    // Asked once for the window's life.
    prompter.clear();
    prompter.answerText("orders");
    window->acAddTableExecute();
    // Two prompts, the name input and the message that orders already exists, and no second
    // password request.
    EXPECT_EQ(prompter.prompts().size(), 2u);
}

TEST_F(DesignerWindowTest, NewDesignRefusesBadNamesAndExistingFiles)
{
    struct Case
    {
        QString name;
        QString message;
    };
    const QString illegal = "Empty name or illegal character in name!!";
    // The second "fresh" finds the file the first one made and is refused.
    const std::vector<Case> cases = {
        {"", illegal},
        {"../outside", illegal},
        {"sub/dir", illegal},
        {"fresh", ""},
        {"fresh", "Error! File allready exists!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        prompter.clear();
        const qsizetype windows = area.subWindowList().size();
        newDesign = sandboxDesign(c.name);
        commands->acNewDBDesignExecute();
        EXPECT_EQ(prompter.messages(), c.message.isEmpty() ? QStringList() : QStringList{c.message});
        EXPECT_EQ(area.subWindowList().size(), windows + (c.message.isEmpty() ? 1 : 0));
    }
    // "../outside" wrote no file above the Designs folder.
    EXPECT_FALSE(QFileInfo::exists(store::programFolder() + "outside.dbd"));
    const store::IniFile ini = store::IniFile::load(designer::DesignsFolder() + "fresh.dbd");
    // A new design file holds all General keys with an empty Pass, and no Tables section until
    // boxes are saved.
    EXPECT_EQ(ini.keys("General"), (QStringList{"Name", "Host", "Database", "User", "Pass", "Port"}));
    EXPECT_EQ(ini.value("General", "Pass"), "");
    EXPECT_EQ(ini.value("General", "Database"), kDatabase);
    EXPECT_FALSE(ini.hasSection("Tables"));

    newDesign.reset();
    commands->acNewDBDesignExecute();
    // With no design answered, no window opens, and only the "fresh" window remains.
    EXPECT_EQ(area.subWindowList().size(), 1);
}

TEST_F(DesignerWindowTest, OpeningAnIncompleteDesignShowsItsBoxesThenTheMessage)
{
    TfrmDBDesigner* first = commands->OpenNewDesign(sandboxDesign("elsewhere"));
    dropNode(first, table("items"), {5, 6});
    QTemporaryDir other;
    const QString path = other.path() + "/elsewhere.dbd";
    QString error;
    ASSERT_TRUE(
        designer::SaveDesign(path, first->design(), first->boxValues(), designer::DesignsFolder(), &error));
    store::IniFile ini = store::IniFile::load(path);
    // Removing Port makes the file an incomplete design.
    ini.removeKey("General", "Port");
    ASSERT_TRUE(ini.save(path));

    TfrmDBDesigner* window = commands->OpenDesignFile(path);
    // The message comes after the boxes are shown, and the box keeps its saved place.
    EXPECT_EQ(prompter.messages(), QStringList{"Error!\r\n\r\nCan't load TornquilDesign file!"});
    ASSERT_EQ(window->boxes().size(), 1u);
    EXPECT_EQ(window->boxes()[0]->geometry().topLeft(), QPoint(5, 6));
    // The missing key is read as the text "ERROR".
    EXPECT_EQ(window->design().Port, "ERROR");

    // Saving goes to the Designs folder under the design's name, not back to
    // the file it came from.
    QFile::remove(designer::DesignsFolder() + "elsewhere.dbd");
    window->acSaveExecute();
    EXPECT_TRUE(QFileInfo::exists(designer::DesignsFolder() + "elsewhere.dbd"));
    // The file the design came from is left untouched.
    EXPECT_FALSE(store::IniFile::load(path).hasKey("General", "Port"));
}

TEST_F(DesignerWindowTest, SaveAsWritesUnderTheNewNameAndRenamesTheWindow)
{
    newDesign = sandboxDesign("first");
    commands->acNewDBDesignExecute();
    auto* window = qobject_cast<TfrmDBDesigner*>(area.subWindowList().at(0)->widget());
    dropNode(window, table("items"), {12, 14});
    // Making a second design writes its file, so "taken" already exists when Save As is tried.
    newDesign = sandboxDesign("taken");
    commands->acNewDBDesignExecute();
    prompter.clear();

    struct Case
    {
        const char* name;
        std::function<void()> answers;
        QStringList prompts;
        QString caption;
    };
    // The cases run in order on one window, so the later ones start from the name the earlier ones
    // left.
    const std::vector<Case> cases = {
        {"cancelled",
         [&] { prompter.answerCancelInput(); },
         {"Save DB design as"},
         "TornquilDesigner - first"},
        {"path in the name",
         [&] { prompter.answerText("../first"); },
         {"Save DB design as", "Empty name or illegal character in name!!"},
         "TornquilDesigner - first"},
        {"another design's name, not replaced",
         [&] { prompter.answerText("taken").answerCancel(); },
         {"Save DB design as", "Overwrite existing?"},
         "TornquilDesigner - first"},
        {"another design's name, replaced",
         [&] { prompter.answerText("taken").answerOk(); },
         {"Save DB design as", "Overwrite existing?"},
         "TornquilDesigner - taken"},
        {"a new name",
         [&] { prompter.answerText("second"); },
         {"Save DB design as"},
         "TornquilDesigner - second"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompter.clear();
        c.answers();
        window->acSaveAsExecute();
        EXPECT_EQ(prompter.texts(), c.prompts);
        EXPECT_EQ(window->windowTitle(), c.caption);
        EXPECT_EQ(window->parentWidget()->windowTitle(), c.caption);
    }
    // Both names written by Save As hold the window's one box at the place it was dropped.
    for (const QString name : {"taken", "second"}) {
        const designer::LoadedDesign saved = designer::LoadDesign(designer::DesignsFolder() + name + ".dbd");
        EXPECT_EQ(saved.values.Name, name);
        ASSERT_EQ(saved.boxes.size(), 1u);
        EXPECT_EQ(saved.boxes[0].geometry.topLeft(), QPoint(12, 14));
    }
    // No temporary file is left beside the first design's file.
    EXPECT_FALSE(QFileInfo::exists(designer::DesignsFolder() + "first.dbd.tmp"));
    // A rename replaces the window's menu entry. The renamed window's entry ends up last, under
    // its final name, after the entry of the window opened as "taken".
    EXPECT_EQ(entries, (QStringList{"TornquilDesigner - taken (3)", "TornquilDesigner - second (3)"}));
}

TEST_F(DesignerWindowTest, PropertiesChangeTheDesignValuesTheNextCheckUses)
{
    TfrmDBDesigner* window = commands->OpenNewDesign(sandboxDesign("props"));
    prompter.answerText("fresh");
    window->acAddTableExecute();
    // The first add opens the window's connection, using the design's values.
    ASSERT_TRUE(window->connection().isOpen());
    EXPECT_TRUE(prompter.messages().isEmpty());

    // With `properties` empty, the dialog is shown the current values and the design keeps them.
    window->acPropertiesExecute();
    EXPECT_EQ(shownProperties, sandboxDesign("props"));
    EXPECT_EQ(window->design(), sandboxDesign("props"));

    properties = sandboxDesign("renamed");
    properties->Host = "127.0.0.1";
    properties->Port = "1";
    // New host and port. The next check fails with an error, and the new box takes port 1, so the
    // check used the changed values.
    window->acPropertiesExecute();
    EXPECT_EQ(window->design(), *properties);
    EXPECT_EQ(window->windowTitle(), "TornquilDesigner - renamed");
    EXPECT_EQ(entries.last(), "TornquilDesigner - renamed (3)");
    prompter.answerText("orders");
    window->acAddTableExecute();
    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_TRUE(prompter.messages()[0].startsWith("ERROR!\r\n\r\n"));
    EXPECT_EQ(window->boxes().back()->values().TablePort, "1");

    properties->Name = "a/b";
    // A name with a path in it is refused with a message, and the name stays as it was.
    window->acPropertiesExecute();
    EXPECT_EQ(prompter.messages().last(), "Empty name or illegal character in name!!");
    EXPECT_EQ(window->design().Name, "renamed");
}

TEST_F(DesignerWindowTest, PrintDrawsTheCanvasOnThePage)
{
    TfrmDBDesigner* window = commands->OpenNewDesign(sandboxDesign("print"));
    dropNode(window, table("orders"), {12, 14});
    QTemporaryDir dir;
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.path() + "/design.pdf");
    window->printTo(printer);
    // A PDF of more than 1000 bytes is taken as a page with the canvas drawn on it.
    EXPECT_GT(QFileInfo(dir.path() + "/design.pdf").size(), 1000);
}

// Sakila's film, actor and film_actor: film_actor refers to both others.
TEST_F(DesignerWindowTest, SakilaFilmActorDesignDrawsBothForeignKeyLines)
{
    // The schema file's path comes from a build-time macro.
    QFile file(QStringLiteral(TORNQUIL_SAKILA_SCHEMA));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString schema = QString::fromUtf8(file.readAll());
    const QString sakila = kSakila;
    admin->execute("create database if not exists " + quoted(sakila));
    // film_actor is dropped first because it refers to the others.
    admin->execute("drop table if exists " + quoted(sakila) + ".film_actor, " + quoted(sakila) + ".film, " +
                   quoted(sakila) + ".actor, " + quoted(sakila) + ".language");
    auto sakilaConnection = test::connectSandbox(sakila);
    // Only the four tables are created, with the referenced tables first. Each statement is cut
    // from "CREATE TABLE name (" up to the next semicolon.
    for (const QString name : {"language", "actor", "film", "film_actor"}) {
        const qsizetype start = schema.indexOf("CREATE TABLE " + name + " (");
        const qsizetype end = schema.indexOf(';', start);
        ASSERT_GE(start, 0) << name.toStdString();
        sakilaConnection->execute(schema.mid(start, end - start));
    }
    tree.setCurrentNode(serverNode);
    // The database list is refreshed so that the new database appears under the server node.
    nav.acRefreshDatabasesExecute();
    TreeNode* folder = test::listTablesFolder(nav, serverNode, sakila);
    ASSERT_NE(folder, nullptr);

    DesignValues design = sandboxDesign("sakila");
    design.Database = sakila;
    TfrmDBDesigner* window = commands->OpenNewDesign(design);
    area.subWindowList()[0]->showMaximized();
    dropNode(window, test::tableNodeNamed(folder, "film"), {20, 20});
    dropNode(window, test::tableNodeNamed(folder, "film_actor"), {360, 200});
    dropNode(window, test::tableNodeNamed(folder, "actor"), {680, 20});
    ASSERT_EQ(window->boxes().size(), 3u);
    window->boxes()[0]->resize(290, 300);
    window->boxes()[1]->resize(270, 120);
    window->boxes()[2]->resize(280, 130);
    EXPECT_TRUE(prompter.prompts().empty());

    QStringList lines;
    for (const auto& [from, to] : window->canvas()->foreignKeyLines())
        lines << from->caption() + " -> " + to->caption();
    // Sorted, since the order of the lines is not part of the check.
    lines.sort();
    EXPECT_EQ(lines, (QStringList{"film_actor -> actor", "film_actor -> film"}));

    // Under a real display (xvfb-run), TORNQUIL_DESIGNER_SCREENSHOT names a
    // picture file for the documentation.
    const QString shot = qEnvironmentVariable("TORNQUIL_DESIGNER_SCREENSHOT");
    if (!shot.isEmpty()) {
        area.resize(1000, 640);
        area.show();
        // Several rounds of events let the area finish painting before it is grabbed.
        for (int i = 0; i < 20; ++i)
            QApplication::processEvents();
        EXPECT_TRUE(QGuiApplication::primaryScreen()->grabWindow(0).copy(area.geometry()).save(shot));
    }
    area.closeAllSubWindows();
}

} // namespace
