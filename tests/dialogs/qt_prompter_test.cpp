// The program's real prompter, driven through real modal message boxes and
// input dialogs on the offscreen platform.
#include "dialogs/qt_prompter.h"

#include "dialogs/date_input_dialog.h"
#include "dialogs/text_input_dialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDateTimeEdit>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>

// Readable gtest output for Qt values (found by argument-dependent lookup).
static void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

// Milliseconds are printed so that two values differing only below the second still look different
// in a failure message.
static void PrintTo(const QDateTime& dt, std::ostream* os)
{
    *os << dt.toString(Qt::ISODateWithMs).toStdString();
}

namespace {

// Turns the answer into a QString so the yes/no and ok/cancel questions fit one
// std::function<QString(ui::Prompter&)> signature, and a mismatch prints through PrintTo.
QString shown(ui::YesNo v)
{
    return v == ui::YesNo::Yes ? QStringLiteral("Yes") : QStringLiteral("No");
}

QString shown(ui::OkCancel v)
{
    return v == ui::OkCancel::Ok ? QStringLiteral("Ok") : QStringLiteral("Cancel");
}

// Queues `action` to run on the modal dialog the next prompt opens: queued
// before the prompt is called, it fires inside the dialog's own event loop.
void onModal(std::function<void(QWidget*)> action)
{
    // A zero-delay timer on qApp runs at the next event-loop pass; the prompt blocks in its
    // dialog's own loop, so that loop is where the lambda fires.
    QTimer::singleShot(0, qApp, [action = std::move(action)] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) {
            ADD_FAILURE() << "no modal dialog is showing";
            return;
        }
        // The action runs inside the nested loop and must close the dialog; otherwise the prompt
        // never returns and only the watchdog ends it.
        action(modal);
    });
}

// A dialog under test still open after a few seconds means the action failed
// to close it; fail and close it so the test ends instead of hanging.
class ModalWatchdog
{
public:
    ModalWatchdog()
    {
        // QTimer repeats by default, so this checks every 5000 ms for as long as the watchdog
        // lives; a tick with no modal widget does nothing.
        QObject::connect(&m_timer, &QTimer::timeout, [] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal)
                return;
            ADD_FAILURE() << "modal dialog \"" << modal->windowTitle().toStdString() << "\" left open";
            // done(Rejected) makes the dialog's exec() return, so the blocked prompt call returns
            // and the test goes on.
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->done(QDialog::Rejected);
            else
                modal->close();
        });
        m_timer.start(5000);
    }

private:
    // Owned by the watchdog, so the timer stops when the watchdog goes out of scope at the end of
    // the test.
    QTimer m_timer;
};

// Sets the application display name for the length of a test.
class DisplayNameScope
{
public:
    // The previous name is saved first so the destructor restores it even when an ASSERT leaves
    // the test early.
    explicit DisplayNameScope(const QString& name) : m_saved(QGuiApplication::applicationDisplayName())
    {
        QGuiApplication::setApplicationDisplayName(name);
    }
    ~DisplayNameScope() { QGuiApplication::setApplicationDisplayName(m_saved); }

private:
    QString m_saved;
};

TEST(QtPrompter, MessageBoxesShowThePlainTextWithTheirIconAndCaption)
{
    // The message boxes are expected to take this display name as their window title.
    const DisplayNameScope name("Caption Check");
    const ModalWatchdog watchdog;
    // Holds a CRLF and HTML tags: the box must show "\n" in place of "\r\n" and must show the tags
    // literally as plain text.
    const QString text = "Line one\r\nLine <b>two</b>";
    const struct
    {
        const char* name;
        std::function<void(ui::Prompter&)> show;
        QMessageBox::Icon icon;
    } cases[] = {
        {"information", [&](ui::Prompter& p) { p.information(text); }, QMessageBox::Information},
        {"warning", [&](ui::Prompter& p) { p.warning(text); }, QMessageBox::Warning},
        {"error", [&](ui::Prompter& p) { p.error(text); }, QMessageBox::Critical},
    };
    dialogs::QtPrompter prompter;
    for (const auto& c : cases) {
        // Labels any failure below with the case name, since all three cases share the same
        // checks.
        SCOPED_TRACE(c.name);
        bool seen = false;
        // Captures by reference; this is sound because c.show blocks until the box closes, so seen
        // and c outlive the callback.
        onModal([&](QWidget* modal) {
            seen = true;
            auto* box = qobject_cast<QMessageBox*>(modal);
            // ASSERT only returns from the lambda; a box it leaves open is then closed by the
            // watchdog.
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->icon(), c.icon);
            EXPECT_EQ(box->windowTitle(), "Caption Check");
            EXPECT_EQ(box->text(), "Line one\nLine <b>two</b>");
            EXPECT_EQ(box->textFormat(), Qt::PlainText);
            EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
            QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
        });
        c.show(prompter);
        // Proves a dialog really opened and the checks above ran, not that the prompt returned
        // without showing anything.
        EXPECT_TRUE(seen);
    }
}

TEST(QtPrompter, QuestionsReturnTheButtonChosenOnARealMessageBox)
{
    const ModalWatchdog watchdog;
    // Builds an action that clicks the given standard button, failing if the box lacks that
    // button.
    auto click = [](QMessageBox::StandardButton which) {
        return [which](QMessageBox* box) {
            QAbstractButton* button = box->button(which);
            ASSERT_NE(button, nullptr);
            QTest::mouseClick(button, Qt::LeftButton);
        };
    };
    // Sends a key to the box itself: Return triggers its default button and Escape its escape
    // button.
    auto press = [](Qt::Key key) { return [key](QMessageBox* box) { QTest::keyClick(box, key); }; };
    auto yesNo = [](ui::Prompter& p) { return shown(p.askYesNo("Drop table `t`?")); };
    auto okCancel = [](ui::Prompter& p) { return shown(p.askOkCancel("Kill query 12?")); };
    const struct
    {
        const char* name;
        std::function<QString(ui::Prompter&)> ask;
        QMessageBox::StandardButtons buttons;
        std::function<void(QMessageBox*)> act;
        QString expected;
    } cases[] = {
        {"yes/no: click No", yesNo, QMessageBox::Yes | QMessageBox::No, click(QMessageBox::No), "No"},
        {"yes/no: click Yes", yesNo, QMessageBox::Yes | QMessageBox::No, click(QMessageBox::Yes), "Yes"},
        {"yes/no: Enter takes the default", yesNo, QMessageBox::Yes | QMessageBox::No, press(Qt::Key_Return),
         "Yes"},
        {"yes/no: Escape is No", yesNo, QMessageBox::Yes | QMessageBox::No, press(Qt::Key_Escape), "No"},
        {"ok/cancel: click Cancel", okCancel, QMessageBox::Ok | QMessageBox::Cancel,
         click(QMessageBox::Cancel), "Cancel"},
        {"ok/cancel: click Ok", okCancel, QMessageBox::Ok | QMessageBox::Cancel, click(QMessageBox::Ok),
         "Ok"},
        {"ok/cancel: Escape is Cancel", okCancel, QMessageBox::Ok | QMessageBox::Cancel,
         press(Qt::Key_Escape), "Cancel"},
    };
    dialogs::QtPrompter prompter;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool seen = false;
        onModal([&](QWidget* modal) {
            seen = true;
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->icon(), QMessageBox::Question);
            EXPECT_EQ(box->standardButtons(), c.buttons);
            c.act(box);
        });
        // ask() stays inside the box's exec() until act closes it, then the chosen button comes
        // back as text; "Enter takes the default" expects "Yes", so Yes must be the default.
        EXPECT_EQ(c.ask(prompter), c.expected);
        EXPECT_TRUE(seen);
    }
}

TEST(QtPrompter, TextInputReturnsTheTypedTextOnEnterAndNothingOnEscape)
{
    const ModalWatchdog watchdog;
    const struct
    {
        const char* name;
        QString caption;
        QString initial;
        bool password;
        QString typed;
        Qt::Key key;
        // std::nullopt is the result expected when the dialog is cancelled.
        std::optional<QString> expected;
    } cases[] = {
        {"password", "Password for root@db1", {}, true, "s3cr*t", Qt::Key_Return, "s3cr*t"},
        {"prefilled text is replaced by typing", "New table name", "old_table", false, "new_table",
         Qt::Key_Return, "new_table"},
        {"prefilled text kept", "New table name", "old_table", false, {}, Qt::Key_Enter, "old_table"},
        {"escape cancels", "Password for root@db1", "typed before", true, "more", Qt::Key_Escape,
         std::nullopt},
    };
    dialogs::QtPrompter prompter;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool seen = false;
        onModal([&](QWidget* modal) {
            seen = true;
            EXPECT_NE(qobject_cast<dialogs::TfrmTextInput*>(modal), nullptr);
            EXPECT_EQ(modal->windowTitle(), c.caption);
            // Looks the editor up by its object name "edValue".
            auto* edit = modal->findChild<QLineEdit*>("edValue");
            ASSERT_NE(edit, nullptr);
            EXPECT_EQ(edit->text(), c.initial);
            EXPECT_EQ(edit->echoMode(), c.password ? QLineEdit::Password : QLineEdit::Normal);
            // An empty typed string sends no keys; in the replace case the expected "new_table",
            // not "old_tablenew_table", requires the prefilled text to be selected when the dialog
            // opens.
            QTest::keyClicks(edit, c.typed);
            // Both Qt::Key_Return and Qt::Key_Enter are expected to accept.
            QTest::keyClick(edit, c.key);
        });
        // The prompt gets the same caption, initial text and password flag the callback checks
        // against.
        EXPECT_EQ(prompter.textInput(c.caption, c.initial, c.password), c.expected);
        EXPECT_TRUE(seen);
    }
}

TEST(QtPrompter, DateInputReturnsTheEditedValueOnEnterAndNothingOnEscape)
{
    const ModalWatchdog watchdog;
    const QDateTime initial(QDate(2023, 12, 31), QTime(22, 15, 0));
    // Differs from initial in every field, including seconds and a leap day, so a partly kept
    // value cannot pass.
    const QDateTime edited(QDate(2024, 2, 29), QTime(6, 30, 45));
    const struct
    {
        const char* name;
        Qt::Key key;
        std::optional<QDateTime> expected;
    } cases[] = {
        {"enter accepts", Qt::Key_Return, edited},
        {"escape cancels", Qt::Key_Escape, std::nullopt},
    };
    dialogs::QtPrompter prompter;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool seen = false;
        onModal([&](QWidget* modal) {
            seen = true;
            EXPECT_NE(qobject_cast<dialogs::TfrmDateInput*>(modal), nullptr);
            EXPECT_EQ(modal->windowTitle(), "Run event at");
            auto* edit = modal->findChild<QDateTimeEdit*>("edValue");
            ASSERT_NE(edit, nullptr);
            EXPECT_EQ(edit->dateTime(), initial);
            EXPECT_TRUE(edit->calendarPopup());
            // Sets the value directly instead of typing; in the escape case the value is changed
            // too, so nullopt shows the edit is discarded.
            edit->setDateTime(edited);
            QTest::keyClick(edit, c.key);
        });
        EXPECT_EQ(prompter.dateInput("Run event at", initial), c.expected);
        EXPECT_TRUE(seen);
    }
}

TEST(QtPrompter, SavingOverAnExistingFileLeavesTheQuestionToTheCaller)
{
    // The commands that save ask their own question about an existing file
    // (or none); the file dialog must not add one of its own.
    const ModalWatchdog watchdog;
    // The folder and everything in it are removed when it goes out of scope.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString existing = folder.filePath("saved.lay");
    {
        // The file closes at the end of the block, so it exists on disk with content before the
        // save dialog opens.
        QFile file(existing);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Window0]\n");
    }
    dialogs::QtPrompter prompter;
    QStringList questions;
    bool seen = false;
    onModal([&](QWidget* modal) {
        seen = true;
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), "Save layout");
        // A question the dialog raises on accepting shows inside accept().
        QTimer::singleShot(0, qApp, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                questions << box->text();
                if (QAbstractButton* yes = box->button(QMessageBox::Yes))
                    yes->click();
                else
                    box->done(QMessageBox::Yes);
            }
        });
        // The call goes through the QDialog interface, and virtual dispatch still runs
        // QFileDialog's own accept.
        static_cast<QDialog*>(dialog)->accept(); // as the Save button does
    });
    // The chosen path comes back unchanged, existing file and all.
    EXPECT_EQ(prompter.saveFile("Save layout", existing, "Tornquil Layout (*.lay)"), existing);
    EXPECT_TRUE(seen);
    // An empty list means the file dialog raised no question about the existing file.
    EXPECT_EQ(questions, QStringList());
}

} // namespace
