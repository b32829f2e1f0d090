// The accounts window against the sandbox server: the statements it builds,
// and what the server holds after each of its commands.
#include "admin/admin_tree.h"
#include "db/connection.h"
#include "db/db_error.h"
#include "grid/result_model.h"
#include "store/options.h"
#include "support/sandbox.h"
#include "support/scripted_prompter.h"
#include "support/when_shown.h"
#include "users/account_statements.h"
#include "users/new_user_dialog.h"
#include "users/users_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <ostream>

// Lets googletest print QString values in failed comparisons as quoted text instead of raw bytes.
// The text goes through toStdString, so non-ASCII characters appear as UTF-8.
static void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

using test::Kind;
using test::Prompt;

// Prefix the window puts before the validator's or the server's reason when a privilege change or
// a new account fails. Tests join it to the reason, or use startsWith when the server's wording
// continues past it.
const QString kCantSet = "ERROR!\r\n\r\nCan't set user privileges!\r\n\r\n";
// Prefix of the error raised when the account list cannot be loaded. The server's reason follows
// it, for example "SELECT command denied" or "Access denied".
const QString kCantRead = "Can't read the user accounts!\r\n\r\n";

// Index of a privilege in the window's panel.
enum Privilege
{
    // These values index both the window's privilegeBoxes and PrivilegeRecord::privileges. Select
    // and Insert are the first two boxes and Grant is box 10; box 2 is used unnamed only to check
    // that it stays unchecked.
    Select = 0,
    Insert = 1,
    Grant = 10,
};

// Each test gets a root connection to the sandbox, a tree holding the sandbox server, and the
// window area from TreeWithWindows. Every account the tests make is named with the tq_ prefix, so
// dropTestAccounts can remove leftovers both before and after a test.
class UserAccountsTest : public ::testing::Test, protected test::TreeWithWindows
{
protected:
    // The admin connection must exist before dropTestAccounts runs, and the server node must be in
    // the tree before any test opens the window on it.
    void SetUp() override
    {
        admin = test::connectSandbox();
        dropTestAccounts();
        server = test::addSandboxServer(tree);
    }

    void TearDown() override
    {
        // Windows are closed first, so none of them holds a connection for an account that is
        // about to be dropped.
        area.closeAllSubWindows();
        // Some tests turn this confirmation setting on. Resetting it to 0 keeps that from reaching
        // the next test.
        store::options().Idiotic = 0;
        dropTestAccounts();
    }

    void dropTestAccounts()
    {
        // In C++ the pattern is tq\_% in SQL. The backslash makes LIKE match a literal underscore,
        // so "tqx" names are not caught. Column 2 is is_role: roles are dropped by name alone, and
        // users by user@host.
        const db::ResultSet rows =
            admin->query("select User, Host, is_role from mysql.user where User like 'tq\\_%'");
        for (qsizetype r = 0; r < rows.rowCount(); ++r)
            admin->executeQuiet(rows.text(r, 2) == "Y"
                                    ? "drop role " + admin->quoteString(rows.text(r, 0))
                                    : "drop user " + account(rows.text(r, 0), rows.text(r, 1)));
    }

    // Quotes both parts with the server's own quoting. The host defaults to "%", the host
    // createAccount always uses.
    QString account(const QString& user, const QString& host = "%")
    {
        return admin->quoteString(user) + "@" + admin->quoteString(host);
    }

    void createAccount(const QString& user, const QString& grants = {}, const QString& password = {})
    {
        // When no password is passed, the account gets an empty password, because an empty QString
        // is quoted as ''.
        admin->execute("create user " + account(user) + " identified by " + admin->quoteString(password));
        // The grants are a raw SQL privilege list applied on *.*. With none, the account holds
        // only USAGE.
        if (!grants.isEmpty())
            admin->execute("grant " + grants + " on *.* to " + account(user));
    }

    // SHOW GRANTS of the account, one line each; empty when it is gone.
    QStringList grantsOf(const QString& user, const QString& host = "%")
    {
        QStringList lines;
        // Each result row has one GRANT line in its first column, in the order the server returns
        // them.
        const db::ResultSet rows = admin->query("show grants for " + account(user, host));
        for (qsizetype r = 0; r < rows.rowCount(); ++r)
            lines << rows.text(r, 0);
        return lines;
    }

    bool exists(const QString& user, const QString& host = "%")
    {
        // Reads mysql.user directly. The answer therefore does not depend on SHOW GRANTS, which
        // fails for a missing account.
        return !admin
                    ->query("select 1 from mysql.user where User = " + admin->quoteString(user) +
                            " and Host = " + admin->quoteString(host))
                    .isEmpty();
    }

    // Whether `user` can log in with `password`.
    static bool canLogIn(const QString& user, const QString& password)
    {
        // Opens a separate connection on the sandbox's host and port. Any DbError during open
        // counts as "cannot log in", whether the password is wrong or the account is missing.
        db::Connection c;
        c.setHostName(test::sandbox().host);
        c.setPort(test::sandbox().port);
        c.setUser(user);
        c.setPassword(password);
        try {
            c.open();
            return true;
        } catch (const db::DbError&) {
            return false;
        }
    }

    users::TfrmUsers* open()
    {
        // EXPECT_NE only records the failure and still returns the pointer. Each test follows with
        // its own ASSERT_NE before using the window.
        users::TfrmUsers* window = users::OpenUserAccounts(services, server);
        EXPECT_NE(window, nullptr);
        return window;
    }

    void loginAs(const QString& user, const QString& password)
    {
        // Changes the credentials stored on the server node. A window opened afterwards connects
        // with them, so call this before open().
        auto* object = server->objectAs<tree::TServerNode>();
        object->HostUser = user;
        object->HostPass = password;
    }

    // The Type column of the account's row; "<none>" when it is not listed.
    static QString typeOf(const users::TfrmUsers* window, const QString& user, const QString& host = "%")
    {
        const grid::ResultModel* model = window->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            if (model->cellText(row, 0) == user && model->cellText(row, 1) == host)
                return model->cellText(row, 2);
        }
        return "<none>";
    }

    users::StringQuoter quoter()
    {
        // Statement builders escape values exactly as the sandbox connection does. The lambda
        // captures this, so it must not outlive the fixture.
        return [this](const QString& value) { return admin->quoteString(value); };
    }

    // Records every prompt the window raises and gives back answers queued with answerYes,
    // answerNo or answerText. Tests clear it between steps so each check sees only its own
    // prompts.
    test::ScriptedPrompter prompter;
    // Root connection used to set up accounts and to check the server's state, apart from the
    // window's own connection.
    std::unique_ptr<db::Connection> admin;
    // Stays null until SetUp adds the sandbox server to the tree.
    tree::TreeNode* server = nullptr;
};

// Checks newUserStatements as a pure function: it builds strings and sends nothing to the server.
TEST_F(UserAccountsTest, NewUserStatements)
{
    // A request for 'bob'@'%' with `change` made to it.
    const auto bob = [](auto change) {
        // Each case starts from user "bob" with every other field at its default, and changes only
        // what the lambda sets.
        users::NewUserRequest r;
        r.user = "bob";
        change(r);
        return r;
    };
    // First statement of every case that has no password.
    const QString create = "CREATE USER 'bob'@'%'";
    const struct
    {
        const char* name;
        users::NewUserRequest request;
        QStringList statements;
    } cases[] = {
        {"All ignores the checked boxes",
         bob([](auto& r) {
             // With allPrivileges set, the checked boxes are ignored and the grant is "All".
             r.allPrivileges = true;
             r.checkedPrivileges = {"Select", "Insert"};
         }),
         {create, "GRANT All ON *.* TO 'bob'@'%'"}},
        {"Usage alone", bob([](auto&) {}), {create, "GRANT Usage ON *.* TO 'bob'@'%'"}},
        {"database only, checked boxes in order, one limit",
         bob([](auto& r) {
             r.database = "shop";
             r.checkedPrivileges = {"Select", "Insert"};
             // Each limit becomes " NAME value " after "WITH ", which gives the doubled spaces.
             // With all three limits the fragments are simply joined in the order queries,
             // updates, connections.
             r.maxQueries = "100";
         }),
         {create, "GRANT Usage, Select, Insert ON `shop`.* TO 'bob'@'%' WITH  MAX_QUERIES_PER_HOUR 100 "}},
        {"wildcard characters in a database name are escaped",
         bob([](auto& r) { r.database = "shop_1%\\"; }),
         {create, "GRANT Usage ON `shop\\_1\\%\\\\`.* TO 'bob'@'%'"}},
        {"database and table: names as they are",
         bob([](auto& r) {
             // When a table is named, the grant is table-level and the names go out unescaped
             // inside backticks.
             r.database = "shop_1";
             r.table = "it%ems";
         }),
         {create, "GRANT Usage ON `shop_1`.`it%ems` TO 'bob'@'%'"}},
        {"table without a database",
         bob([](auto& r) { r.table = "items"; }),
         {create, "GRANT Usage ON *.* TO 'bob'@'%'"}},
        {"only max connections",
         bob([](auto& r) { r.maxConnections = "5"; }),
         {create, "GRANT Usage ON *.* TO 'bob'@'%' WITH  MAX_CONNECTIONS_PER_HOUR 5 "}},
        {"all three limits",
         bob([](auto& r) {
             r.maxQueries = "1";
             r.maxUpdates = "2";
             r.maxConnections = "3";
         }),
         {create, "GRANT Usage ON *.* TO 'bob'@'%' WITH  MAX_QUERIES_PER_HOUR 1  MAX_UPDATES_PER_HOUR 2 "
                  " MAX_CONNECTIONS_PER_HOUR 3 "}},
        {"the account is created with its password",
         bob([](auto& r) { r.password = "secret"; }),
         {"CREATE USER 'bob'@'%' IDENTIFIED BY 'secret'",
          "GRANT Usage ON *.* TO 'bob'@'%' IDENTIFIED BY 'secret' "}},
        {"grant option",
         bob([](auto& r) { r.grantOption = true; }),
         {create, "GRANT Usage ON *.* TO 'bob'@'%'", "GRANT USAGE ON *.* TO 'bob'@'%' WITH GRANT OPTION"}},
        {"hostile names",
         bob([](auto& r) {
             // Inside quoted strings, single quotes and backslashes are backslash-escaped. Inside
             // identifiers, backticks are doubled, and the table's single quote stays as it is
             // inside its backticks.
             r.user = "o'ha`ra";
             r.password = "p'w\\";
             r.host = "10.%'--";
             r.database = "we`ird";
             r.table = "t'b";
         }),
         {"CREATE USER 'o\\'ha`ra'@'10.%\\'--' IDENTIFIED BY 'p\\'w\\\\'",
          "GRANT Usage ON `we``ird`.`t'b` TO 'o\\'ha`ra'@'10.%\\'--' IDENTIFIED BY 'p\\'w\\\\' "}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // SCOPED_TRACE above attaches the case name to any failure inside this loop.
        const users::Statements result = users::newUserStatements(c.request, quoter());
        EXPECT_EQ(result.error, "");
        EXPECT_EQ(result.statements, c.statements);
    }

    // Every refused request must come back with an error and no statements, so nothing is ever
    // partly executed.
    const struct
    {
        const char* name;
        users::NewUserRequest request;
    } refused[] = {
        {"empty user name", bob([](auto& r) {
             // An empty user is refused even when the limit given with it is valid.
             r.user.clear();
             r.maxQueries = "1";
         })},
        {"a fraction", bob([](auto& r) { r.maxQueries = "1.5"; })},
        {"a negative number", bob([](auto& r) { r.maxUpdates = "-1"; })},
        {"a statement", bob([](auto& r) { r.maxConnections = "1 ; drop user bob"; })},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        const users::Statements result = users::newUserStatements(c.request, quoter());
        EXPECT_NE(result.error, "");
        EXPECT_EQ(result.statements, QStringList{});
    }
    // A default-constructed request refuses with exactly this message.
    EXPECT_EQ(users::newUserStatements({}, quoter()).error, "Empty user name!");
}

TEST_F(UserAccountsTest, PrivilegeChangeStatements)
{
    // The account as read from the server: SELECT granted and every limit "0". Each case edits a
    // copy of it.
    users::PrivilegeRecord before;
    before.user = "o'hara";
    before.host = "%";
    before.privileges[Select] = true;
    // "0" is the server's value for "no limit". privilegeChanges treats "" the same way.
    before.maxQuestions = before.maxUpdates = before.maxConnections = "0";
    // How the quoter renders 'o'hara'@'%'; every expected statement uses it.
    const QString who = "'o\\'hara'@'%'";

    const auto changed = [&before](auto change) {
        users::PrivilegeRecord after = before;
        change(after);
        return after;
    };
    const struct
    {
        const char* name;
        users::PrivilegeRecord after;
        QStringList statements;
    } cases[] = {
        {"nothing changed", before, {}},
        {"an emptied limit is no limit", changed([](auto& r) { r.maxUpdates = ""; }), {}},
        {"boxes in panel order",
         changed([](auto& r) {
             // An unticked box gives a REVOKE and a newly ticked one gives a GRANT, in box-index
             // order 0, 1, 10. The Grant box becomes GRANT GRANT OPTION.
             r.privileges[Select] = false;
             r.privileges[Insert] = true;
             r.privileges[Grant] = true;
         }),
         {"REVOKE SELECT ON *.* FROM " + who, "GRANT INSERT ON *.* TO " + who,
          "GRANT GRANT OPTION ON *.* TO " + who}},
        {"limits",
         changed([](auto& r) {
             r.maxQuestions = "10";
             // The value is trimmed, so " 3 " goes out as 3. All changed limits share one ALTER
             // USER, in a fixed order.
             r.maxConnections = " 3 ";
         }),
         {"ALTER USER " + who + " WITH MAX_QUERIES_PER_HOUR 10 MAX_CONNECTIONS_PER_HOUR 3"}},
        {"any SSL", changed([](auto& r) { r.sslType = "ANY"; }), {"ALTER USER " + who + " REQUIRE SSL"}},
        {"specified SSL and a limit",
         changed([](auto& r) {
             // SPECIFIED lists each given requirement, joined by AND and quoted by the quoter. A
             // changed limit follows in the same ALTER USER.
             r.sslType = "SPECIFIED";
             r.sslCipher = "c'1";
             r.x509Subject = "CN=x";
             r.maxUpdates = "4";
         }),
         {"ALTER USER " + who + " REQUIRE CIPHER 'c\\'1' AND SUBJECT 'CN=x' WITH MAX_UPDATES_PER_HOUR 4"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // before and after are compared field by field, and only differences produce statements.
        const users::Statements result = users::privilegeChanges(before, c.after, quoter());
        EXPECT_EQ(result.error, "");
        EXPECT_EQ(result.statements, c.statements);
    }

    const struct
    {
        const char* name;
        users::PrivilegeRecord after;
    } refused[] = {
        {"a limit that is no whole number", changed([](auto& r) {
             r.privileges[Insert] = true;
             // "1e3" is numeric but not a whole number. Its refusal also holds back the Insert
             // grant made in the same edit.
             r.maxQuestions = "1e3";
         })},
        {"SPECIFIED with nothing specified", changed([](auto& r) { r.sslType = "SPECIFIED"; })},
        {"a cipher without SPECIFIED", changed([](auto& r) { r.sslCipher = "c"; })},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        const users::Statements result = users::privilegeChanges(before, c.after, quoter());
        EXPECT_NE(result.error, "");
        EXPECT_EQ(result.statements, QStringList{});
    }
}

TEST_F(UserAccountsTest, WindowListsTheAccountsAndShowsTheFocusedOne)
{
    // tq_boss gets the grant option, which the list shows as "Administrator". tq_plain gets an
    // X509 requirement and an update limit, which the panel must show.
    createAccount("tq_boss", "select, insert");
    admin->execute("grant usage on *.* to " + account("tq_boss") + " with grant option");
    createAccount("tq_plain");
    admin->execute("alter user " + account("tq_plain") + " require x509 with max_updates_per_hour 9");

    users::TfrmUsers* window = open();
    ASSERT_NE(window, nullptr);
    // The title joins the window's name with the server node's name.
    EXPECT_EQ(area.subWindowList().value(0)->windowTitle(), "User Accounts - Sbx");
    EXPECT_EQ(window->model()->result().fieldNames(), (QStringList{"User", "Host", "Type"}));
    EXPECT_EQ(typeOf(window, "tq_boss"), "Administrator");
    EXPECT_EQ(typeOf(window, "tq_plain"), "");
    EXPECT_EQ(prompter.prompts(), std::vector<Prompt>{});
    // Logged in as root, every editing button is enabled.
    for (QPushButton* button : {window->btnNew, window->btnEdit, window->btnDel, window->btnPass})
        EXPECT_TRUE(button->isEnabled());

    // focusAccount returns true only when it finds the row. The panel then shows the record
    // read-only until Edit.
    ASSERT_TRUE(window->focusAccount("tq_boss", "%"));
    EXPECT_FALSE(window->gbProperties->isEnabled());
    EXPECT_TRUE(window->privilegeBoxes[Select]->isChecked());
    EXPECT_TRUE(window->privilegeBoxes[Insert]->isChecked());
    EXPECT_TRUE(window->privilegeBoxes[Grant]->isChecked());
    // Box 2 stays unchecked: each box reflects only its own privilege.
    EXPECT_FALSE(window->privilegeBoxes[2]->isChecked());

    ASSERT_TRUE(window->focusAccount("tq_plain", "%"));
    EXPECT_FALSE(window->privilegeBoxes[Select]->isChecked());
    // REQUIRE X509 on the server shows as "X509" in the SSL combo.
    EXPECT_EQ(window->cbSslType->currentText(), "X509");
    EXPECT_EQ(window->edMaxUpdates->text(), "9");
}

TEST_F(UserAccountsTest, NewCreatesTheAccountWithTheChosenPrivileges)
{
    users::TfrmUsers* window = open();
    ASSERT_NE(window, nullptr);

    // The handler is registered before the click that shows the dialog. It fills the fields and
    // accepts, and btnNewClick then continues with those values.
    test::whenShown<users::TfrmNewUser>([](users::TfrmNewUser* dialog) {
        EXPECT_EQ(dialog->windowTitle(), "New user");
        EXPECT_EQ(dialog->edHost->text(), "%");
        EXPECT_TRUE(dialog->rbUsage->isChecked());
        // For a new account the "old password" box is both off and disabled.
        EXPECT_FALSE(dialog->cbOldPass->isChecked());
        EXPECT_FALSE(dialog->cbOldPass->isEnabled());
        dialog->edUser->setText("tq_new");
        // The space and quotes in the password check the quoting end to end, through canLogIn
        // below.
        dialog->edPass1->setText("pw 'x'");
        dialog->edPass2->setText("pw 'x'");
        dialog->edDb->setText("tq_shop");
        dialog->findChild<QCheckBox*>("cbSelect")->setChecked(true);
        dialog->findChild<QCheckBox*>("cbInsert")->setChecked(true);
        dialog->edMaxQueries->setText("100");
        dialog->accept();
    });
    window->btnNewClick();
    EXPECT_EQ(prompter.prompts(), std::vector<Prompt>{});
    // Removes any IDENTIFIED BY PASSWORD '...' clause, so the check does not depend on hash text.
    // The database shows as `tq\_shop` because the builder escaped its underscore.
    EXPECT_EQ(grantsOf("tq_new").join("\n").remove(QRegularExpression(" IDENTIFIED BY PASSWORD '[^']*'")),
              "GRANT USAGE ON *.* TO `tq_new`@`%` WITH MAX_QUERIES_PER_HOUR 100\n"
              "GRANT SELECT, INSERT ON `tq\\_shop`.* TO `tq_new`@`%`");
    EXPECT_TRUE(canLogIn("tq_new", "pw 'x'"));
    // The list is reloaded after the dialog, so the new account appears with an empty Type.
    EXPECT_EQ(typeOf(window, "tq_new"), "");

    // All privileges and the grant option, without a password.
    test::whenShown<users::TfrmNewUser>([](users::TfrmNewUser* dialog) {
        dialog->edUser->setText("tq_chief");
        dialog->edHost->setText("localhost");
        // Choosing All disables the panel of single privileges.
        dialog->rbAll->click();
        EXPECT_FALSE(dialog->privilegePanel->isEnabled());
        dialog->cbGrant->setChecked(true);
        dialog->accept();
    });
    window->btnNewClick();
    EXPECT_EQ(prompter.prompts(), std::vector<Prompt>{});
    EXPECT_EQ(grantsOf("tq_chief", "localhost"),
              QStringList{"GRANT ALL PRIVILEGES ON *.* TO `tq_chief`@`localhost` WITH GRANT OPTION"});
    // ALL PRIVILEGES with the grant option shows as Administrator.
    EXPECT_EQ(typeOf(window, "tq_chief", "localhost"), "Administrator");
}

TEST_F(UserAccountsTest, NewRefusesBadInputAndReloadsAfterCancel)
{
    users::TfrmUsers* window = open();
    ASSERT_NE(window, nullptr);
    const struct
    {
        const char* name;
        std::function<void(users::TfrmNewUser*)> fill;
        QString message;
    } cases[] = {
        {"passwords differ",
         [](users::TfrmNewUser* d) {
             d->edUser->setText("tq_bad");
             d->edPass1->setText("one");
             d->edPass2->setText("two");
         },
         "ERROR!\r\n\r\nPasswords entered in both password fields must be the same!!"},
        {"empty user name",
         [](users::TfrmNewUser* d) { d->findChild<QCheckBox*>("cbSelect")->setChecked(true); },
         kCantSet + "Empty user name!"},
        {"limit that is no number",
         [](users::TfrmNewUser* d) {
             d->edUser->setText("tq_bad");
             d->edMaxUpdates->setText("10 or more");
         },
         kCantSet + "Max updates must be a whole number, not \"10 or more\"!"},
    };
    // Each case expects exactly one Error prompt with the exact text. Neither tq_bad nor an
    // empty-named account, which would be the anonymous account, may exist afterwards.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        prompter.clear();
        test::whenShown<users::TfrmNewUser>([&c](users::TfrmNewUser* dialog) {
            c.fill(dialog);
            dialog->accept();
        });
        window->btnNewClick();
        EXPECT_EQ(prompter.prompts(), (std::vector<Prompt>{{Kind::Error, c.message}}));
        EXPECT_FALSE(exists("tq_bad"));
        EXPECT_FALSE(exists(""));
    }

    // Cancel still reloads the list.
    prompter.clear();
    // tq_late is created behind the window's back. It cannot be listed until the window reloads.
    createAccount("tq_late");
    EXPECT_EQ(typeOf(window, "tq_late"), "<none>");
    test::whenShown<users::TfrmNewUser>([](users::TfrmNewUser* dialog) {
        dialog->edUser->setText("tq_cancelled");
        dialog->reject();
    });
    window->btnNewClick();
    // It is listed now, so cancelling the dialog also reloaded the list.
    EXPECT_EQ(typeOf(window, "tq_late"), "");
    EXPECT_FALSE(exists("tq_cancelled"));
    EXPECT_EQ(prompter.prompts(), std::vector<Prompt>{});
}

TEST_F(UserAccountsTest, EnterInTheDialogMovesOnOrSaysThePasswordsDiffer)
{
    // The dialog is built directly, without the window. It must be the active window before key
    // clicks reach its fields.
    users::TfrmNewUser dialog;
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    dialog.edUser->setFocus();
    // Return in the user field moves focus to the first password field instead of pressing OK.
    QTest::keyClick(dialog.edUser, Qt::Key_Return);
    EXPECT_EQ(dialog.focusWidget(), dialog.edPass1);
    dialog.edPass1->setText("a");
    QTest::keyClick(dialog.edPass1, Qt::Key_Return);
    EXPECT_EQ(dialog.focusWidget(), dialog.edPass2);

    dialog.edPass2->setText("b");
    // With differing passwords, Return keeps focus on the retype field and raises the error prompt
    // once.
    QTest::keyClick(dialog.edPass2, Qt::Key_Return);
    EXPECT_EQ(dialog.focusWidget(), dialog.edPass2);
    EXPECT_EQ(prompter.prompts(),
              (std::vector<Prompt>{{Kind::Error, "ERROR!\r\n\r\nPasswords entered in both password fields "
                                                 "must be the same!!"}}));
    EXPECT_TRUE(dialog.isVisible()); // Enter did not press OK

    dialog.edPass2->setText("a");
    // Once the passwords match, Return moves on and raises no further prompt.
    QTest::keyClick(dialog.edPass2, Qt::Key_Return);
    EXPECT_EQ(dialog.focusWidget(), dialog.edHost); // the disabled "Old password" is passed over
    EXPECT_EQ(prompter.prompts().size(), 1u);
}

TEST_F(UserAccountsTest, EditAndApplyChangeOnlyTheFocusedAccount)
{
    createAccount("tq_acct", "select");
    createAccount("tq_other", "select");
    users::TfrmUsers* window = open();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->focusAccount("tq_acct", "%"));

    // Edit makes the properties panel editable.
    window->btnEditClick();
    EXPECT_TRUE(window->gbProperties->isEnabled());
    window->privilegeBoxes[Select]->setChecked(false);
    window->privilegeBoxes[Insert]->setChecked(true);
    window->edMaxQuestions->setText("7");
    // The server now has INSERT instead of SELECT, with the query limit 7, and tq_other is
    // untouched.
    window->btnApplyClick();
    EXPECT_EQ(prompter.prompts(), std::vector<Prompt>{});
    EXPECT_EQ(grantsOf("tq_acct").join("\n").remove(QRegularExpression(" IDENTIFIED BY PASSWORD '[^']*'")),
              "GRANT INSERT ON *.* TO `tq_acct`@`%` WITH MAX_QUERIES_PER_HOUR 7");
    EXPECT_EQ(grantsOf("tq_other").join("\n").remove(QRegularExpression(" IDENTIFIED BY PASSWORD '[^']*'")),
              "GRANT SELECT ON *.* TO `tq_other`@`%`");
    // A successful Apply leaves the window in edit mode.
    EXPECT_TRUE(window->editMode());
    EXPECT_TRUE(window->gbProperties->isEnabled());

    // A limit that is no number: the message, and nothing changes.
    window->privilegeBoxes[Select]->setChecked(true);
    // "seven" is refused. The message names the field "MAX Questions" and quotes the rejected
    // text.
    window->edMaxQuestions->setText("seven");
    window->btnApplyClick();
    EXPECT_EQ(prompter.prompts(),
              (std::vector<Prompt>{
                  {Kind::Error, kCantSet + "MAX Questions must be a whole number, not \"seven\"!"}}));
    // The query fetches two columns, but text(0, 0) reads max_questions, still "7".
    EXPECT_EQ(
        admin->query("select max_questions, Select_priv from mysql.user where User = 'tq_acct'").text(0, 0),
        "7");
    // Select_priv is still "N", so the rechecked Select box was not sent either.
    EXPECT_EQ(admin->query("select Select_priv from mysql.user where User = 'tq_acct'").text(0, 0), "N");
    // The panel shows the server's record again.
    EXPECT_EQ(window->edMaxQuestions->text(), "7");
    EXPECT_FALSE(window->privilegeBoxes[Select]->isChecked());

    // Moving to another row drops the edit mode and an unapplied edit.
    window->privilegeBoxes[Grant]->setChecked(true);
    ASSERT_TRUE(window->focusAccount("tq_other", "%"));
    EXPECT_FALSE(window->editMode());
    EXPECT_FALSE(window->gbProperties->isEnabled());
    EXPECT_FALSE(window->privilegeBoxes[Grant]->isChecked());

    // The server refuses: its message is shown, and the panel reads the record again.
    prompter.clear();
    // Edit is entered before the account is dropped, so Apply runs against a missing account.
    window->btnEditClick();
    admin->execute("drop user " + account("tq_other"));
    window->privilegeBoxes[Insert]->setChecked(true);
    window->btnApplyClick();
    ASSERT_EQ(prompter.prompts().size(), 1u);
    // The server's reason follows the kCantSet prefix. The panel is then re-read, which clears the
    // Insert box.
    EXPECT_TRUE(prompter.prompts()[0].text.startsWith(kCantSet + "Can't find any matching row"))
        << prompter.prompts()[0].text.toStdString();
    EXPECT_FALSE(window->privilegeBoxes[Insert]->isChecked());
    EXPECT_FALSE(exists("tq_other"));

    // With the account gone nothing goes out: its empty names would be the
    // anonymous account.
    const unsigned long thread = window->accounts().connection().threadId();
    const qsizetype logged = test::generalLog(thread).size();
    window->privilegeBoxes[Insert]->setChecked(true);
    window->btnApplyClick();
    EXPECT_EQ(test::generalLog(thread).mid(logged), QStringList{});
    EXPECT_EQ(prompter.prompts().size(), 1u);
}

TEST_F(UserAccountsTest, NewUndoesTheAccountItCreatedWhenTheGrantFails)
{
    createAccount("tq_kept", {}, "old");
    users::TfrmUsers* window = open();
    ASSERT_NE(window, nullptr);
    // tq_half does not exist yet. tq_kept exists with the password "old", and the same failing
    // grant is tried on both.
    for (const QString user : {"tq_half", "tq_kept"}) {
        SCOPED_TRACE(user.toStdString());
        prompter.clear();
        test::whenShown<users::TfrmNewUser>([&user](users::TfrmNewUser* dialog) {
            dialog->edUser->setText(user);
            dialog->edPass1->setText("new");
            dialog->edPass2->setText("new");
            dialog->edDb->setText("tq_nowhere");
            dialog->edTable->setText("nothing"); // the GRANT fails: no such table
            dialog->accept();
        });
        window->btnNewClick();
        // Exactly one prompt: the server's reason behind kCantSet.
        ASSERT_EQ(prompter.prompts().size(), 1u);
        EXPECT_TRUE(
            prompter.prompts()[0].text.startsWith(kCantSet + "Table 'tq_nowhere.nothing' doesn't exist"))
            << prompter.prompts()[0].text.toStdString();
    }
    // The new account is gone again; the one that was there is as it was.
    EXPECT_FALSE(exists("tq_half"));
    // After the failure the list does not show tq_half.
    EXPECT_EQ(typeOf(window, "tq_half"), "<none>");
    // tq_kept still accepts "old". The undo neither dropped nor changed an account that existed
    // before.
    EXPECT_TRUE(canLogIn("tq_kept", "old"));
}

TEST_F(UserAccountsTest, RolesAreLeftOutOfTheList)
{
    // MariaDB lists the role with an empty host; 'tq_r'@'' would name the account 'tq_r'@'%'.
    createAccount("tq_r", "select");
    admin->execute("create role tq_r");
    admin->execute("grant insert on *.* to tq_r");
    users::TfrmUsers* window = open();
    ASSERT_NE(window, nullptr);
    // The user tq_r@% is listed like any ordinary account.
    EXPECT_EQ(typeOf(window, "tq_r", "%"), "");
    // The role row, with its empty host, is neither listed nor focusable.
    EXPECT_EQ(typeOf(window, "tq_r", ""), "<none>");
    EXPECT_FALSE(window->focusAccount("tq_r", ""));
}

TEST_F(UserAccountsTest, LockingItselfOutIsAskedWhateverTheSetting)
{
    // The window will run as tq_me, which holds all privileges and the grant option, so every
    // action below touches its own login.
    createAccount("tq_me", "all privileges", "pw");
    admin->execute("grant usage on *.* to " + account("tq_me") + " with grant option");
    loginAs("tq_me", "pw");
    users::TfrmUsers* window = open();
    ASSERT_NE(window, nullptr);
    // Snapshot compared after each case answered No: nothing may have changed on the server.
    const QStringList grants = grantsOf("tq_me");
    const QString own = "the account this program is logged in with ('tq_me'@'%')!\r\n\r\n";

    // Builds a closure that enters Edit, applies the change to the panel, and presses Apply, so
    // the check runs when the case acts.
    const auto editAndApply = [window](auto change) {
        return [window, change] {
            window->btnEditClick();
            change(window);
            window->btnApplyClick();
        };
    };
    const struct
    {
        const char* name;
        // Value for the Idiotic setting. Even with 1, the delete raises only the lock-out
        // question, not a second, generic one.
        int confirmation;
        std::function<void()> act;
        QString question;
    } cases[] = {
        {"take the grant privilege", 0,
         editAndApply([](users::TfrmUsers* w) { w->privilegeBoxes[Grant]->setChecked(false); }),
         "You are going to take the grant privilege from " + own +
             "It will no longer be able to change user accounts.\r\n\r\nAre you sure?"},
        {"take every privilege", 0, editAndApply([](users::TfrmUsers* w) {
             // Every box is unchecked, including Grant, yet only the every-privilege question is
             // asked.
             for (QCheckBox* box : w->privilegeBoxes)
                 box->setChecked(false);
         }),
         "You are going to take every global privilege from " + own +
             "It may no longer be able to administer this server or change its accounts.\r\n\r\nAre you "
             "sure?"},
        {"delete", 0, [window] { window->btnDelClick(); },
         "You are going to delete " + own +
             "The program will not be able to log in to this server with it again.\r\n\r\nAre you sure?"},
        {"delete, asked once with the setting on", 1, [window] { window->btnDelClick(); },
         "You are going to delete " + own +
             "The program will not be able to log in to this server with it again.\r\n\r\nAre you sure?"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        store::options().Idiotic = c.confirmation;
        // Refocusing reloads the panel from the server, undoing the previous case's unapplied
        // edit.
        ASSERT_TRUE(window->focusAccount("tq_me", "%"));
        prompter.clear();
        prompter.answerNo();
        c.act();
        EXPECT_EQ(prompter.prompts(), (std::vector<Prompt>{{Kind::YesNo, c.question}}));
        EXPECT_EQ(grantsOf("tq_me"), grants);
    }

    // Taking a privilege that locks nothing out asks nothing; Yes goes ahead.
    store::options().Idiotic = 0;
    prompter.clear();
    // Removing SELECT locks nothing out, so no question is asked and it is applied.
    editAndApply([](users::TfrmUsers* w) { w->privilegeBoxes[Select]->setChecked(false); })();
    EXPECT_EQ(prompter.prompts(), std::vector<Prompt>{});
    prompter.answerYes();
    // The queued Yes lets the grant-option removal go ahead after its one question. Both
    // privileges then read "N".
    editAndApply([](users::TfrmUsers* w) { w->privilegeBoxes[Grant]->setChecked(false); })();
    EXPECT_EQ(prompter.prompts().size(), 1u);
    const db::ResultSet row =
        admin->query("select Select_priv, Grant_priv from mysql.user where User = 'tq_me'");
    EXPECT_EQ(row.text(0, 0) + row.text(0, 1), "NN");
}

TEST_F(UserAccountsTest, PasswordSetsTheCurrentHash)
{
    createAccount("tq_acct", {}, "old");
    users::TfrmUsers* window = open();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->focusAccount("tq_acct", "%"));

    // Two answers are queued, one for the new password and one for the retype.
    prompter.answerText("new 'pw'").answerText("new 'pw'");
    window->btnPassClick();
    EXPECT_EQ(prompter.prompts(), (std::vector<Prompt>{{Kind::TextInput, "Input new password"},
                                                       {Kind::TextInput, "Retype password"}}));
    EXPECT_TRUE(canLogIn("tq_acct", "new 'pw'"));
    EXPECT_FALSE(canLogIn("tq_acct", "old"));
    // Checks only the length of the stored Password value, since its text depends on the hash.
    EXPECT_EQ(admin->query("select length(Password) from mysql.user where User = 'tq_acct'").text(0, 0),
              "41");

    prompter.clear();
    // When the two entries differ, a warning is shown and nothing is set. Cancelling the retype
    // sets nothing and shows no message, so only one message is recorded.
    prompter.answerText("first").answerText("second");
    window->btnPassClick();
    prompter.answerText("first").answerCancelInput();
    window->btnPassClick();
    EXPECT_EQ(prompter.messages(),
              QStringList{"Warning!\r\n\r\nYou have to type the same password two times!"});
    EXPECT_TRUE(canLogIn("tq_acct", "new 'pw'"));

    // A failure is reported, never passed over.
    prompter.clear();
    // With the account gone, the error must carry the server's reason after the prefix, which is
    // what the size check below tests.
    admin->execute("drop user " + account("tq_acct"));
    prompter.answerText("x").answerText("x");
    window->btnPassClick();
    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_TRUE(prompter.messages()[0].startsWith("ERROR!\r\n\r\nCan't set password!\r\n\r\n"));
    EXPECT_GT(prompter.messages()[0].size(), QString("ERROR!\r\n\r\nCan't set password!\r\n\r\n").size());
}

TEST_F(UserAccountsTest, DeleteDropsTheAccount)
{
    createAccount("tq_gone");
    createAccount("tq_kept");
    users::TfrmUsers* window = open();
    ASSERT_NE(window, nullptr);

    // With the setting at 1, each delete asks first: No keeps the account, and Yes drops it and
    // reloads the list.
    store::options().Idiotic = 1;
    ASSERT_TRUE(window->focusAccount("tq_gone", "%"));
    prompter.answerNo();
    window->btnDelClick();
    EXPECT_TRUE(exists("tq_gone"));
    prompter.answerYes();
    window->btnDelClick();
    EXPECT_FALSE(exists("tq_gone"));
    EXPECT_EQ(typeOf(window, "tq_gone"), "<none>");
    const Prompt question{Kind::YesNo, "You are going to delete the User from server!\r\n\r\nAre you sure?"};
    EXPECT_EQ(prompter.prompts(), (std::vector<Prompt>{question, question}));
    EXPECT_TRUE(exists("tq_kept"));

    // Without the confirmation setting nothing is asked; a failure says so.
    prompter.clear();
    store::options().Idiotic = 0;
    ASSERT_TRUE(window->focusAccount("tq_kept", "%"));
    // With the setting at 0, nothing is asked. The account was dropped behind the window, so the
    // only prompt is the error.
    admin->execute("drop user " + account("tq_kept"));
    window->btnDelClick();
    EXPECT_EQ(prompter.prompts(), (std::vector<Prompt>{{Kind::Error, "Can't delete user!"}}));
}

TEST_F(UserAccountsTest, LoginsWithoutRightsOrWithoutAdministration)
{
    // May read the accounts, but holds no grant privilege.
    createAccount("tq_viewer", {}, "pw");
    // SELECT on mysql.* lets tq_viewer read the list, but it holds no grant privilege.
    admin->execute("grant select on mysql.* to " + account("tq_viewer"));
    // May not even read them.
    createAccount("tq_plain", {}, "pw");

    loginAs("tq_viewer", "pw");
    users::TfrmUsers* viewer = open();
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(prompter.prompts(), std::vector<Prompt>{});
    EXPECT_EQ(typeOf(viewer, "tq_plain"), "");
    // Without the grant privilege the editing buttons are disabled, while Refresh, Apply and OK
    // stay enabled.
    for (QPushButton* button : {viewer->btnNew, viewer->btnEdit, viewer->btnDel, viewer->btnPass})
        EXPECT_FALSE(button->isEnabled()) << button->text().toStdString();
    for (QPushButton* button : {viewer->btnRefresh, viewer->btnApply, viewer->btnOk})
        EXPECT_TRUE(button->isEnabled()) << button->text().toStdString();

    const struct
    {
        const char* name;
        QString password;
        const char* reason;
    } refused[] = {
        {"no rights on mysql.user", "pw", "SELECT command denied"},
        {"wrong password", "not it", "Access denied"},
    };
    // Whether the account lacks rights or the login fails, the window still opens as the newest
    // sub-window. Its list is empty and it raises one error naming the reason.
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        prompter.clear();
        loginAs("tq_plain", c.password);
        users::TfrmUsers* window = open();
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(area.subWindowList().last()->widget(), window);
        EXPECT_EQ(window->model()->rowCount(), 0);
        ASSERT_EQ(prompter.prompts().size(), 1u);
        EXPECT_EQ(prompter.prompts()[0].kind, Kind::Error);
        EXPECT_TRUE(prompter.prompts()[0].text.startsWith(kCantRead + c.reason))
            << prompter.prompts()[0].text.toStdString();
    }
}

} // namespace
