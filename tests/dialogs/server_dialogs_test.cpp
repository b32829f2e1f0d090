// The server dialog and the text and date input dialogs, driven as real modal
// dialogs on the offscreen platform.
#include "dialogs/add_server_dialog.h"
#include "dialogs/date_input_dialog.h"
#include "dialogs/text_input_dialog.h"
#include "support/scripted_prompter.h"
#include "support/when_shown.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>

// Lets gtest failure messages show a QString as quoted text instead of raw bytes.
static void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

// Prints with milliseconds, so two date-times that differ only below the second do not look equal
// in a failure message.
static void PrintTo(const QDateTime& dt, std::ostream* os)
{
    *os << dt.toString(Qt::ISODateWithMs).toStdString();
}

namespace tree {
// Declared inside namespace tree so that argument-dependent lookup finds it for ServerFields; only
// the five text fields are printed, not the transport.
static void PrintTo(const ServerFields& f, std::ostream* os)
{
    *os << '{' << f.name.toStdString() << ", " << f.ip.toStdString() << ", " << f.port.toStdString() << ", "
        << f.user.toStdString() << ", " << f.password.toStdString() << '}';
}
} // namespace tree

namespace {

using dialogs::TfrmAddServer;
using dialogs::TfrmDateInput;
using dialogs::TfrmTextInput;
using test::onModal;
using tree::ServerFields;

// Collects the captions of the first QDialogButtonBox found under the dialog; an empty list comes
// back if there is none.
QStringList buttonTexts(const QWidget* dialog)
{
    QStringList texts;
    const auto* box = dialog->findChild<QDialogButtonBox*>();
    if (box) {
        for (QAbstractButton* b : box->buttons())
            texts << b->text();
    }
    // Sorted so the comparison does not depend on the order in which the platform style lays out
    // OK and Cancel.
    texts.sort();
    return texts;
}

// The next widget that Tab moves to.
QWidget* nextTabStop(QWidget* widget)
{
    // Walks the focus chain the way Tab does, skipping widgets whose policy lacks TabFocus.
    QWidget* next = widget->nextInFocusChain();
    // Stops after a full circle, so a widget with no other tab stop gets itself back instead of
    // looping forever.
    while (next != widget && !(next->focusPolicy() & Qt::TabFocus))
        next = next->nextInFocusChain();
    return next;
}

// Returns the first push button among all descendants that is marked default, or nullptr, which
// the callers assert against before using it.
QPushButton* defaultButton(const QWidget* dialog)
{
    for (QPushButton* b : dialog->findChildren<QPushButton*>()) {
        if (b->isDefault())
            return b;
    }
    return nullptr;
}

// Shows the dialog directly rather than through a helper, so that the real layout, buddies and
// focus chain can be measured once the window is exposed.
TEST(TfrmAddServer, ShowsItsFieldsInOrderWithTheirLabels)
{
    TfrmAddServer dialog;
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));

    EXPECT_EQ(dialog.windowTitle(), "Add server");
    EXPECT_TRUE(dialog.isModal());
    const struct
    {
        QString label;
        QString field;
    } rows[] = {
        {"Name:", "edName"}, {"IP:", "edIP"},         {"Port:", "edPort"},
        {"User:", "edUser"}, {"Password:", "edPass"},
    };
    // Starts below any real position, so the first field, at y 0 or more, always passes the
    // ordering check.
    int lastY = -1;
    QWidget* focus = nullptr;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.field.toStdString());
        auto* field = dialog.findChild<QLineEdit*>(row.field);
        ASSERT_NE(field, nullptr);
        QLabel* label = nullptr;
        // Finds the label by its buddy rather than by name; if several labels point at the field,
        // the last one found is checked.
        for (QLabel* l : dialog.findChildren<QLabel*>()) {
            if (l->buddy() == field)
                label = l;
        }
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), row.label);
        // One under the other, in this order, and Tab goes the same way.
        const int y = field->mapTo(&dialog, QPoint()).y();
        EXPECT_GT(y, lastY);
        lastY = y;
        // The first row has no predecessor, so the Tab check starts from the second field.
        if (focus) {
            EXPECT_EQ(nextTabStop(focus), field);
        }
        focus = field;
    }
    EXPECT_EQ(dialog.edPort()->text(), "3306");
    EXPECT_TRUE(dialog.edPort()->alignment() & Qt::AlignRight);
    EXPECT_EQ(dialog.edPass()->echoMode(), QLineEdit::Password);
    // A new server is all empty except the port, which starts at 3306.
    EXPECT_EQ(dialog.fields(), (ServerFields{"", "", "3306", "", ""}));
    EXPECT_EQ(buttonTexts(&dialog), QStringList({"Cancel", "OK"}));
    ASSERT_NE(defaultButton(&dialog), nullptr);
    EXPECT_EQ(defaultButton(&dialog)->text(), "OK");
    // Fixed size: the user cannot resize it.
    EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());
}

TEST(QtServerDialog, EnterGivesTheFieldsAndEscapeNothing)
{
    // Used both as the prefilled values and as the expected answer, so the "kept" case proves the
    // dialog returns exactly what it was given.
    const ServerFields stored{"Main", "db.example", "3307", "root", "s3cret"};
    const struct
    {
        const char* name;
        ServerFields initial;
        bool properties;
        QString caption;
        std::function<void(TfrmAddServer*)> edit;
        Qt::Key key;
        std::optional<ServerFields> expected;
    } cases[] = {
        {"new server typed in, Enter in the last field",
         {"", "", "3306", "", ""},
         false,
         "Add server",
         [](TfrmAddServer* d) {
             QTest::keyClicks(d->edName(), "Main");
             QTest::keyClicks(d->edIP(), "10.0.0.7");
             QTest::keyClicks(d->edUser(), "admin");
             QTest::keyClicks(d->edPass(), "p*ss");
             // Focus is moved to the password field so that the key lands in the last field;
             // Return in a line edit triggers the default OK button.
             d->edPass()->setFocus();
         },
         Qt::Key_Return,
         ServerFields{"Main", "10.0.0.7", "3306", "admin", "p*ss"}},
        {"properties shown and kept, Enter in the name", stored, true, "Server Properties",
         [](TfrmAddServer* d) { d->edName()->setFocus(); }, Qt::Key_Enter, stored},
        {"properties edited, then Escape", stored, true, "Server Properties",
         [](TfrmAddServer* d) {
             // keyClicks appends, so the IP becomes "db.examplex"; Escape must then discard this
             // edit and return nothing.
             QTest::keyClicks(d->edIP(), "x");
             d->edIP()->setFocus();
         },
         Qt::Key_Escape, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool seen = false;
        onModal([&](QDialog* modal) {
            seen = true;
            auto* dialog = qobject_cast<TfrmAddServer*>(modal);
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->windowTitle(), c.caption);
            EXPECT_EQ(dialog->fields(), c.initial);
            c.edit(dialog);
            // The key goes to whatever widget has focus, as a real key press would.
            QTest::keyClick(QApplication::focusWidget(), c.key);
        });
        dialogs::QtServerDialog serverDialog;
        // The properties flag selects the caption checked inside the callback; Escape yields
        // std::nullopt and Return yields the fields.
        EXPECT_EQ(serverDialog.edit(c.initial, c.properties), c.expected);
        // Confirms the callback ran at all; otherwise a dialog that never opened would pass
        // without any checks.
        EXPECT_TRUE(seen);
    }
}

// "0", "65536" and "33o6" must be refused with the text echoed in brackets; an empty port and
// 65535 are accepted without any message.
TEST(QtServerDialog, OkWithAPortThatIsNoPortSaysSoAndKeepsTheDialogOpen)
{
    const struct
    {
        QString port;
        QStringList messages;
    } cases[] = {
        {"0", {"Port must be a number from 1 to 65535 [0]!"}},
        {"65536", {"Port must be a number from 1 to 65535 [65536]!"}},
        {"33o6", {"Port must be a number from 1 to 65535 [33o6]!"}},
        {"", {}},
        {"65535", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.port.toStdString());
        // Records the messages the dialog would show, so refusals can be checked without a real
        // message box.
        test::ScriptedPrompter prompter;
        onModal([&](QDialog* modal) {
            auto* dialog = qobject_cast<TfrmAddServer*>(modal);
            ASSERT_NE(dialog, nullptr);
            dialog->edPort()->setText(c.port);
            dialog->edName()->setFocus();
            QTest::keyClick(dialog->edName(), Qt::Key_Return);
            EXPECT_EQ(prompter.messages(), c.messages);
            // Accepted ports close the dialog on the first Return, so there is nothing more to
            // drive.
            if (c.messages.isEmpty())
                return;
            // Still open, on the port, until one is typed that is a port.
            EXPECT_TRUE(dialog->isVisible());
            EXPECT_EQ(QApplication::focusWidget(), dialog->edPort());
            // A valid port is typed so that the second Return closes the dialog and the edit call
            // returns.
            dialog->edPort()->setText("3307");
            QTest::keyClick(dialog->edPort(), Qt::Key_Return);
        });
        dialogs::QtServerDialog serverDialog;
        const std::optional<ServerFields> fields = serverDialog.edit({"Main", "db", "3306", "u", "p"}, false);
        ASSERT_TRUE(fields.has_value());
        // For an accepted port the typed text comes back unchanged, including the empty string;
        // otherwise the corrected "3307" comes back.
        EXPECT_EQ(fields->port, c.messages.isEmpty() ? c.port : "3307");
        EXPECT_EQ(prompter.messages(), c.messages);
    }
}

TEST(TfrmAddServer, ConnectionPageShowsAndGivesBackHowTheServerIsReached)
{
    // Fills every transport setting so that the round trip through setFields() and fields() is
    // checked field by field.
    tree::ServerTransport t;
    t.tls = {db::TlsMode::VerifyIdentity, "/c/ca.pem", "/c/me.pem", "/c/me-key.pem"};
    t.sshTunnel = true;
    t.sshHost = "jump.example";
    t.sshPort = "2200";
    t.sshUser = "jumper";
    t.sshKeyFile = "/k/id";
    t.sshPassphrase = "phrase";
    const ServerFields stored{"Main", "db", "3306", "u", "p", t};

    TfrmAddServer dialog;
    dialog.setFields(stored);
    EXPECT_EQ(dialog.pages()->tabText(1), "Connection");
    EXPECT_EQ(dialog.cbTlsMode()->currentText(), "verify the CA and the host name");
    EXPECT_EQ(dialog.fields(), stored);
    // With a key file the password is not used, without one the passphrase.
    EXPECT_FALSE(dialog.edSshPass()->isEnabled());
    EXPECT_TRUE(dialog.edSshPassphrase()->isEnabled());
    EXPECT_EQ(dialog.edSshPass()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(dialog.edSshPassphrase()->echoMode(), QLineEdit::Password);

    const struct
    {
        int mode;
        db::TlsMode expected;
        bool caInUse;
    } modes[] = {
        {0, db::TlsMode::Off, false},           {1, db::TlsMode::Preferred, false},
        {2, db::TlsMode::Required, false},      {3, db::TlsMode::VerifyCa, true},
        {4, db::TlsMode::VerifyIdentity, true},
    };
    // The combo indexes 0 to 4 map to the modes in this order; the CA file field is enabled only
    // for the two verifying modes, 3 and 4.
    for (const auto& m : modes) {
        dialog.cbTlsMode()->setCurrentIndex(m.mode);
        EXPECT_EQ(dialog.fields().transport.tls.mode, m.expected) << m.mode;
        EXPECT_EQ(dialog.edTlsCa()->isEnabled(), m.caInUse) << m.mode;
    }

    // Clearing the key file switches to password login, so fields() then reports the typed
    // password and an empty passphrase.
    dialog.edSshPass()->setText("typed");
    dialog.edSshKey()->clear();
    EXPECT_EQ(dialog.fields().transport.sshPassword, "typed");
    EXPECT_EQ(dialog.fields().transport.sshPassphrase, "");
    // A local socket needs no tunnel.
    dialog.edSocket()->setText("/run/mysqld/mysqld.sock");
    EXPECT_FALSE(dialog.gbSsh()->isEnabled());
}

TEST(QtServerDialog, OkWithATunnelLackingHostOrPortSaysSoOnTheConnectionPage)
{
    const struct
    {
        QString host;
        QString port;
        QStringList messages;
    } cases[] = {
        {"jump", "0", {"SSH Port must be a number from 1 to 65535 [0]!"}},
        {"", "22", {"The SSH tunnel needs an SSH host!"}},
        {"jump", "", {}},
    };
    // The traced value is the port, so the case with the empty host shows up in the trace as "22".
    for (const auto& c : cases) {
        SCOPED_TRACE(c.port.toStdString());
        test::ScriptedPrompter prompter;
        onModal([&](QDialog* modal) {
            auto* dialog = qobject_cast<TfrmAddServer*>(modal);
            ASSERT_NE(dialog, nullptr);
            // Turning the tunnel on is what makes the host and port checked; an empty SSH port
            // with a host is accepted.
            dialog->gbSsh()->setChecked(true);
            dialog->edSshHost()->setText(c.host);
            dialog->edSshPort()->setText(c.port);
            QTest::keyClick(dialog->edName(), Qt::Key_Return);
            EXPECT_EQ(prompter.messages(), c.messages);
            if (c.messages.isEmpty())
                return;
            EXPECT_TRUE(dialog->isVisible());
            // On a refusal the dialog switches to the Connection tab, index 1, where the faulty
            // SSH fields live.
            EXPECT_EQ(dialog->pages()->currentIndex(), 1);
            dialog->edSshHost()->setText("jump");
            dialog->edSshPort()->setText("22");
            // Return is sent to the name field on the first tab even though the Connection tab is
            // showing; the default button still accepts.
            QTest::keyClick(dialog->edName(), Qt::Key_Return);
        });
        dialogs::QtServerDialog serverDialog;
        const std::optional<ServerFields> fields = serverDialog.edit({"Main", "db", "3306", "u", "p"}, false);
        ASSERT_TRUE(fields.has_value());
        EXPECT_TRUE(fields->transport.sshTunnel);
        EXPECT_EQ(fields->transport.sshHost, "jump");
    }
}

TEST(TfrmTextInput, IsAOneFieldPromptWithOkAndCancel)
{
    TfrmTextInput dialog;
    EXPECT_EQ(dialog.windowTitle(), "Text input");
    EXPECT_TRUE(dialog.isModal());
    ASSERT_NE(dialog.findChild<QLineEdit*>("edValue"), nullptr);
    EXPECT_EQ(dialog.findChild<QLineEdit*>("edValue"), dialog.edValue());
    // Exactly one line edit, so the prompt has no second field that Enter could land in.
    EXPECT_EQ(dialog.findChildren<QLineEdit*>().size(), 1);
    EXPECT_EQ(dialog.edValue()->echoMode(), QLineEdit::Normal);
    // The password flag switches only the echo mode of the same field.
    dialog.setPassword(true);
    EXPECT_EQ(dialog.edValue()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(buttonTexts(&dialog), QStringList({"Cancel", "OK"}));
    ASSERT_NE(defaultButton(&dialog), nullptr);
    EXPECT_EQ(defaultButton(&dialog)->text(), "OK");
}

TEST(TfrmTextInput, AskGivesTheTextOnEnterAndNothingOnEscape)
{
    const struct
    {
        const char* name;
        QString caption;
        QString initial;
        bool password;
        QString typed;
        Qt::Key key;
        QString expectedCaption;
        std::optional<QString> expected;
    } cases[] = {
        {"password",
         "Password for root@db1 (Main)",
         {},
         true,
         "s3cr*t",
         Qt::Key_Return,
         "Password for root@db1 (Main)",
         "s3cr*t"},
        {"prefilled text is replaced by typing", "New table name", "old_table", false, "new_table",
         Qt::Key_Return, "New table name", "new_table"},
        {"prefilled text kept",
         "New table name",
         "old_table",
         false,
         {},
         Qt::Key_Enter,
         "New table name",
         "old_table"},
        {"empty answer is an answer", "Default value", {}, false, {}, Qt::Key_Return, "Default value", ""},
        {"no caption", {}, {}, false, "x", Qt::Key_Return, "Text input", "x"},
        {"escape cancels", "Password for root@db1 (Main)", "typed before", true, "more", Qt::Key_Escape,
         "Password for root@db1 (Main)", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool seen = false;
        onModal([&](QDialog* modal) {
            seen = true;
            EXPECT_EQ(modal->windowTitle(), c.expectedCaption);
            auto* edit = modal->findChild<QLineEdit*>("edValue");
            ASSERT_NE(edit, nullptr);
            EXPECT_EQ(edit->text(), c.initial);
            EXPECT_EQ(edit->echoMode(), c.password ? QLineEdit::Password : QLineEdit::Normal);
            // The field must have focus when the dialog opens, so typing goes straight into it.
            EXPECT_EQ(QApplication::focusWidget(), edit);
            // The "replaced by typing" case expects only the typed text back, which holds only if
            // the prefilled text starts out selected.
            QTest::keyClicks(edit, c.typed);
            QTest::keyClick(edit, c.key);
        });
        // An empty caption falls back to the title "Text input"; an empty answer comes back as ""
        // and not as std::nullopt.
        EXPECT_EQ(TfrmTextInput::ask(nullptr, c.caption, c.initial, c.password), c.expected);
        EXPECT_TRUE(seen);
    }
}

TEST(TfrmDateInput, IsAOneFieldPromptWithACalendarAndOkAndCancel)
{
    TfrmDateInput dialog;
    EXPECT_EQ(dialog.windowTitle(), "Date input");
    EXPECT_TRUE(dialog.isModal());
    ASSERT_NE(dialog.findChild<QDateTimeEdit*>("edValue"), nullptr);
    EXPECT_EQ(dialog.findChild<QDateTimeEdit*>("edValue"), dialog.edValue());
    EXPECT_EQ(dialog.findChildren<QDateTimeEdit*>().size(), 1);
    EXPECT_TRUE(dialog.edValue()->calendarPopup());
    EXPECT_EQ(buttonTexts(&dialog), QStringList({"Cancel", "OK"}));
    ASSERT_NE(defaultButton(&dialog), nullptr);
    EXPECT_EQ(defaultButton(&dialog)->text(), "OK");
}

TEST(TfrmDateInput, AskGivesTheDateOnEnterAndNothingOnEscape)
{
    // A leap-day target date checks that the editor keeps a date that exists in one year only.
    const QDateTime initial(QDate(2023, 12, 31), QTime(22, 15, 0));
    const QDateTime edited(QDate(2024, 2, 29), QTime(6, 30, 45));
    const struct
    {
        const char* name;
        QString caption;
        std::optional<QDateTime> edit;
        Qt::Key key;
        QString expectedCaption;
        std::optional<QDateTime> expected;
    } cases[] = {
        {"edited, Return", "Run event at", edited, Qt::Key_Return, "Run event at", edited},
        {"prefilled date kept, Enter", "Run event at", std::nullopt, Qt::Key_Enter, "Run event at", initial},
        {"no caption", {}, edited, Qt::Key_Return, "Date input", edited},
        {"escape cancels", "Run event at", edited, Qt::Key_Escape, "Run event at", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool seen = false;
        onModal([&](QDialog* modal) {
            seen = true;
            EXPECT_EQ(modal->windowTitle(), c.expectedCaption);
            auto* edit = modal->findChild<QDateTimeEdit*>("edValue");
            ASSERT_NE(edit, nullptr);
            // The editor opens on the given start value whatever the case, before any edit is
            // made.
            EXPECT_EQ(edit->dateTime(), initial);
            EXPECT_EQ(QApplication::focusWidget(), edit);
            // With no edit in the case, Enter must return the prefilled date unchanged.
            if (c.edit)
                edit->setDateTime(*c.edit);
            QTest::keyClick(edit, c.key);
        });
        // Escape gives std::nullopt even after the date was changed.
        EXPECT_EQ(TfrmDateInput::ask(nullptr, c.caption, initial), c.expected);
        EXPECT_TRUE(seen);
    }
}

TEST(TfrmDateInput, AskWithoutAStartingDateStartsAtNow)
{
    // An invalid QDateTime makes the editor start at the current time; a second of slack on either
    // side keeps the check from depending on exact timing.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    onModal(
        [](QDialog* modal) { QTest::keyClick(modal->findChild<QDateTimeEdit*>("edValue"), Qt::Key_Return); });
    const std::optional<QDateTime> answer = TfrmDateInput::ask(nullptr, "Run event at", QDateTime());
    ASSERT_TRUE(answer.has_value());
    EXPECT_GE(*answer, before);
    EXPECT_LE(*answer, QDateTime::currentDateTime().addSecs(1));
}

} // namespace
