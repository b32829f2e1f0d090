#include "support/scripted_prompter.h"
#include "ui/prompter.h"
#include "ui/qt_prompter.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDateTimeEdit>
#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>

// Readable gtest output for Qt values (found by argument-dependent lookup).
static void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

static void PrintTo(const QDateTime& dt, std::ostream* os)
{
    *os << dt.toString(Qt::ISODateWithMs).toStdString();
}

namespace {

QString shown(ui::YesNo v)
{
    return v == ui::YesNo::Yes ? QStringLiteral("Yes") : QStringLiteral("No");
}

QString shown(ui::OkCancel v)
{
    return v == ui::OkCancel::Ok ? QStringLiteral("Ok") : QStringLiteral("Cancel");
}

QString shown(const std::optional<QString>& v)
{
    return v ? *v : QStringLiteral("<none>");
}

QString shown(const std::optional<QDateTime>& v)
{
    return v ? v->toString(Qt::ISODate) : QStringLiteral("<none>");
}

// Queues `action` to run on the modal dialog the next prompt opens: queued
// before the prompt is called, it fires inside the dialog's own event loop.
void onModal(std::function<void(QWidget*)> action)
{
    QTimer::singleShot(0, qApp, [action = std::move(action)] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) {
            ADD_FAILURE() << "no modal dialog is showing";
            return;
        }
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
        QObject::connect(&m_timer, &QTimer::timeout, [] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal)
                return;
            ADD_FAILURE() << "modal dialog \"" << modal->windowTitle().toStdString() << "\" left open";
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->done(QDialog::Rejected);
            else
                modal->close();
        });
        m_timer.start(5000);
    }

private:
    QTimer m_timer;
};

// Sets the application display name for the length of a test.
class DisplayNameScope
{
public:
    explicit DisplayNameScope(const QString& name) : m_saved(QGuiApplication::applicationDisplayName())
    {
        QGuiApplication::setApplicationDisplayName(name);
    }
    ~DisplayNameScope() { QGuiApplication::setApplicationDisplayName(m_saved); }

private:
    QString m_saved;
};

TEST(DisplayText, TurnsEveryCarriageReturnIntoOneLineBreak)
{
    const struct
    {
        QString in;
        QString out;
    } cases[] = {
        {"", ""},
        {"no breaks", "no breaks"},
        {"one\r\ntwo", "one\ntwo"},
        {"one\ntwo", "one\ntwo"},
        {"one\rtwo", "one\ntwo"},
        {"\r\n\r\n", "\n\n"},
        {"a\r\r\nb", "a\n\nb"},
        {"a\n\rb", "a\n\nb"},
        {"end\r", "end\n"},
        {"mixed\r\nline\nends\rhere", "mixed\nline\nends\nhere"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in.toStdString());
        EXPECT_EQ(ui::displayText(c.in), c.out);
    }
}

TEST(SetPrompter, InstallsAndRestoresAndFallsBackToTheQtPrompter)
{
    ui::Prompter& fallback = ui::prompter();
    EXPECT_NE(dynamic_cast<ui::QtPrompter*>(&fallback), nullptr);

    ui::QtPrompter mine;
    EXPECT_EQ(ui::setPrompter(&mine), nullptr);
    EXPECT_EQ(&ui::prompter(), &mine);
    EXPECT_EQ(ui::setPrompter(nullptr), &mine);
    EXPECT_EQ(&ui::prompter(), &fallback);

    {
        test::ScriptedPrompter outer;
        EXPECT_EQ(&ui::prompter(), &outer);
        {
            test::ScriptedPrompter inner;
            EXPECT_EQ(&ui::prompter(), &inner);
        }
        EXPECT_EQ(&ui::prompter(), &outer);
    }
    EXPECT_EQ(&ui::prompter(), &fallback);
}

TEST(ScriptedPrompter, RecordsEveryPromptAndAnswersInOrder)
{
    test::ScriptedPrompter sp;
    const QDateTime when(QDate(2024, 2, 29), QTime(23, 59, 58));
    sp.answerYes()
        .answerCancel()
        .answerText("root")
        .answerCancelInput()
        .answerDate(when)
        .answerFile("/tmp/in.sql")
        .answerFile("/tmp/out.sql")
        .answerFolder("/tmp/dump")
        .answerCancelInput()
        .answerNo();
    EXPECT_EQ(sp.pendingAnswers(), 10);

    ui::Prompter& p = ui::prompter();
    p.information("Connected");
    EXPECT_EQ(p.askYesNo("Drop table?"), ui::YesNo::Yes);
    p.warning("Row count changed");
    EXPECT_EQ(p.askOkCancel("Continue?"), ui::OkCancel::Cancel);
    EXPECT_EQ(p.textInput("User", "guest"), std::optional<QString>("root"));
    EXPECT_EQ(p.textInput("Password", {}, true), std::nullopt);
    EXPECT_EQ(p.dateInput("Run at", QDateTime::currentDateTime()), std::optional<QDateTime>(when));
    EXPECT_EQ(p.openFile("Open script", "/tmp", "SQL files (*.sql)"), std::optional<QString>("/tmp/in.sql"));
    EXPECT_EQ(p.saveFile("Save script", "/tmp/x.sql", {}), std::optional<QString>("/tmp/out.sql"));
    EXPECT_EQ(p.chooseFolder("Dump folder", "/tmp"), std::optional<QString>("/tmp/dump"));
    EXPECT_EQ(p.openFile("Import", "/tmp", {}), std::nullopt);
    p.error("Lost connection");
    EXPECT_EQ(p.askYesNo("Reconnect?"), ui::YesNo::No);

    using K = test::Kind;
    const std::vector<test::Prompt> expected = {
        {K::Information, "Connected"},    {K::YesNo, "Drop table?"},    {K::Warning, "Row count changed"},
        {K::OkCancel, "Continue?"},       {K::TextInput, "User"},       {K::TextInput, "Password"},
        {K::DateInput, "Run at"},         {K::OpenFile, "Open script"}, {K::SaveFile, "Save script"},
        {K::ChooseFolder, "Dump folder"}, {K::OpenFile, "Import"},      {K::Error, "Lost connection"},
        {K::YesNo, "Reconnect?"},
    };
    EXPECT_EQ(sp.prompts(), expected);
    EXPECT_EQ(sp.messages(), QStringList({"Connected", "Row count changed", "Lost connection"}));
    EXPECT_EQ(sp.texts().size(), 13);
    EXPECT_EQ(sp.texts().first(), "Connected");
    EXPECT_EQ(sp.texts().last(), "Reconnect?");
    EXPECT_EQ(sp.pendingAnswers(), 0);

    sp.clear();
    EXPECT_TRUE(sp.prompts().empty());
    EXPECT_TRUE(sp.texts().isEmpty());
}

TEST(ScriptedPrompter, FlagsAnUnexpectedPromptAndGivesAHarmlessAnswer)
{
    using Ask = std::function<QString(ui::Prompter&)>;
    const struct
    {
        const char* name;
        std::function<void(test::ScriptedPrompter&)> queue;
        Ask ask;
        std::string failure;
        QString result;
        Ask takeQueued; // the prompt the queued answer really fits, or empty
        QString queuedResult;
    } cases[] = {
        {"question with nothing queued",
         [](auto&) {},
         [](ui::Prompter& p) { return shown(p.askYesNo("Drop?")); },
         "YesNo prompt \"Drop?\"",
         "No",
         {},
         {}},
        {"ok/cancel answered yes", [](auto& sp) { sp.answerYes(); },
         [](ui::Prompter& p) { return shown(p.askOkCancel("Kill query?")); },
         "OkCancel prompt \"Kill query?\"", "Cancel",
         [](ui::Prompter& p) { return shown(p.askYesNo("Drop?")); }, "Yes"},
        {"yes/no answered ok", [](auto& sp) { sp.answerOk(); },
         [](ui::Prompter& p) { return shown(p.askYesNo("Drop?")); }, "YesNo prompt \"Drop?\"", "No",
         [](ui::Prompter& p) { return shown(p.askOkCancel("Go?")); }, "Ok"},
        {"text input answered with a file", [](auto& sp) { sp.answerFile("/tmp/a"); },
         [](ui::Prompter& p) { return shown(p.textInput("Name", "old")); }, "TextInput prompt \"Name\"",
         "<none>", [](ui::Prompter& p) { return shown(p.saveFile("Save", {}, {})); }, "/tmp/a"},
        {"date input answered with text", [](auto& sp) { sp.answerText("2024-01-01"); },
         [](ui::Prompter& p) { return shown(p.dateInput("When", QDateTime::currentDateTime())); },
         "DateInput prompt \"When\"", "<none>", [](ui::Prompter& p) { return shown(p.textInput("Name")); },
         "2024-01-01"},
        {"open file answered with a folder", [](auto& sp) { sp.answerFolder("/tmp"); },
         [](ui::Prompter& p) { return shown(p.openFile("Open", {}, {})); }, "OpenFile prompt \"Open\"",
         "<none>", [](ui::Prompter& p) { return shown(p.chooseFolder("Folder", {})); }, "/tmp"},
        {"folder answered with a file", [](auto& sp) { sp.answerFile("/tmp/a"); },
         [](ui::Prompter& p) { return shown(p.chooseFolder("Folder", {})); },
         "ChooseFolder prompt \"Folder\"", "<none>",
         [](ui::Prompter& p) { return shown(p.openFile("Open", {}, {})); }, "/tmp/a"},
        {"input with nothing queued",
         [](auto&) {},
         [](ui::Prompter& p) { return shown(p.saveFile("Save", {}, {})); },
         "SaveFile prompt \"Save\"",
         "<none>",
         {},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::ScriptedPrompter sp;
        c.queue(sp);
        const int queued = sp.pendingAnswers();
        QString result;
        EXPECT_NONFATAL_FAILURE(result = c.ask(ui::prompter()), c.failure);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(sp.prompts().size(), 1u);
        // The answer that did not fit is kept for the prompt it was meant for.
        EXPECT_EQ(sp.pendingAnswers(), queued);
        if (c.takeQueued) {
            EXPECT_EQ(c.takeQueued(ui::prompter()), c.queuedResult);
        }
        EXPECT_EQ(sp.pendingAnswers(), 0);
    }
}

TEST(ScriptedPrompter, FlagsAnswersLeftUnusedAndStillRestoresThePrompter)
{
    ui::Prompter* before = &ui::prompter();
    EXPECT_NONFATAL_FAILURE(
        {
            test::ScriptedPrompter sp;
            sp.answerYes().answerText("never asked");
            EXPECT_EQ(sp.askYesNo("Save?"), ui::YesNo::Yes);
        },
        "1 queued answer(s) unused: Text \"never asked\"");
    EXPECT_EQ(&ui::prompter(), before);
}

TEST(QtPrompter, MessageBoxesShowThePlainTextWithTheirIconAndCaption)
{
    const DisplayNameScope name("Caption Check");
    const ModalWatchdog watchdog;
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
    ui::QtPrompter prompter;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool seen = false;
        onModal([&](QWidget* modal) {
            seen = true;
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->icon(), c.icon);
            EXPECT_EQ(box->windowTitle(), "Caption Check");
            EXPECT_EQ(box->text(), "Line one\nLine <b>two</b>");
            EXPECT_EQ(box->textFormat(), Qt::PlainText);
            EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
            QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
        });
        c.show(prompter);
        EXPECT_TRUE(seen);
    }
}

TEST(QtPrompter, QuestionsReturnTheButtonChosenOnARealMessageBox)
{
    const ModalWatchdog watchdog;
    auto click = [](QMessageBox::StandardButton which) {
        return [which](QMessageBox* box) {
            QAbstractButton* button = box->button(which);
            ASSERT_NE(button, nullptr);
            QTest::mouseClick(button, Qt::LeftButton);
        };
    };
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
    ui::QtPrompter prompter;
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
        std::optional<QString> expected;
    } cases[] = {
        {"password", "Password for root@db1", {}, true, "s3cr*t", Qt::Key_Return, "s3cr*t"},
        {"prefilled text is replaced by typing", "New table name", "old_table", false, "new_table",
         Qt::Key_Return, "new_table"},
        {"prefilled text kept", "New table name", "old_table", false, {}, Qt::Key_Enter, "old_table"},
        {"escape cancels", "Password for root@db1", "typed before", true, "more", Qt::Key_Escape,
         std::nullopt},
    };
    ui::QtPrompter prompter;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool seen = false;
        onModal([&](QWidget* modal) {
            seen = true;
            EXPECT_EQ(modal->windowTitle(), c.caption);
            auto* edit = modal->findChild<QLineEdit*>("edValue");
            ASSERT_NE(edit, nullptr);
            EXPECT_EQ(edit->text(), c.initial);
            EXPECT_EQ(edit->echoMode(), c.password ? QLineEdit::Password : QLineEdit::Normal);
            QTest::keyClicks(edit, c.typed);
            QTest::keyClick(edit, c.key);
        });
        EXPECT_EQ(prompter.textInput(c.caption, c.initial, c.password), c.expected);
        EXPECT_TRUE(seen);
    }
}

TEST(QtPrompter, DateInputReturnsTheEditedValueOnEnterAndNothingOnEscape)
{
    const ModalWatchdog watchdog;
    const QDateTime initial(QDate(2023, 12, 31), QTime(22, 15, 0));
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
    ui::QtPrompter prompter;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool seen = false;
        onModal([&](QWidget* modal) {
            seen = true;
            EXPECT_EQ(modal->windowTitle(), "Run event at");
            auto* edit = modal->findChild<QDateTimeEdit*>("edValue");
            ASSERT_NE(edit, nullptr);
            EXPECT_EQ(edit->dateTime(), initial);
            EXPECT_TRUE(edit->calendarPopup());
            edit->setDateTime(edited);
            QTest::keyClick(edit, c.key);
        });
        EXPECT_EQ(prompter.dateInput("Run event at", initial), c.expected);
        EXPECT_TRUE(seen);
    }
}

} // namespace
