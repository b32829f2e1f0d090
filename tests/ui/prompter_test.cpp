/*
 * Tests ui::displayText, the process-wide prompter slot reached through ui::setPrompter and
 * ui::prompter, and the default prompter, which writes one stderr line per prompt and declines
 * everything. Also tests test::ScriptedPrompter, which installs itself when constructed and
 * restores the previous prompter when destroyed. In between it answers from a queue in order and
 * records every prompt. Mismatched, missing and leftover answers become non-fatal gtest failures.
 * A test that swaps the prompter by hand puts the saved one back, so later tests start from the
 * default.
 */
#include "support/scripted_prompter.h"
#include "ui/prompter.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>
#include <string>

// Readable gtest output for Qt values (found by argument-dependent lookup).
static void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

// Failure output keeps milliseconds, so two times that differ only there still print differently.
static void PrintTo(const QDateTime& dt, std::ostream* os)
{
    *os << dt.toString(Qt::ISODateWithMs).toStdString();
}

namespace {

// The shown overloads turn every kind of answer into a QString, so table cases with different
// prompt types can share one return type.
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
    // ISODate drops milliseconds, which is enough for comparing the queued date.
    return v ? v->toString(Qt::ISODate) : QStringLiteral("<none>");
}

// A lone \r, \r\n and a lone \n each become one \n. "a\r\r\nb" is \r followed by \r\n, so two
// breaks; "a\n\rb" is \n followed by a separate \r, not one merged break.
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

// setPrompter returns the prompter it replaced, with nullptr meaning none was installed.
// Constructing mine already installed it, so clearing returns &mine and prompter() falls back to
// the default; reinstalling then returns nullptr.
TEST(SetPrompter, InstallsAndRestoresAndFallsBackToTheDefault)
{
    ui::Prompter& fallback = ui::prompter();

    {
        test::ScriptedPrompter mine;
        EXPECT_EQ(ui::setPrompter(nullptr), &mine);
        EXPECT_EQ(&ui::prompter(), &fallback);
        EXPECT_EQ(ui::setPrompter(&mine), nullptr);
        EXPECT_EQ(&ui::prompter(), &mine);
        // Going out of scope puts back the one it replaced: the default.
    }
    EXPECT_EQ(&ui::prompter(), &fallback);

    {
        // Nested scripted prompters stack: each one's destructor puts back the one that was active
        // when it was built.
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

// With no prompter installed nothing waits for a user: each prompt is one line
// on stderr and every question is declined.
TEST(DefaultPrompter, WritesEachPromptToStderrAsOneLineAndAnswersNothing)
{
    // Removes any installed prompter so ui::prompter() gives the default; the saved one is put
    // back after the loop.
    ui::Prompter* const saved = ui::setPrompter(nullptr);
    // line is the exact text expected on stderr. answer is what shown() makes of the result, or
    // empty for message-only prompts.
    const struct
    {
        const char* name;
        std::function<QString(ui::Prompter&)> ask;
        std::string line;
        QString answer;
    } cases[] = {
        {"information",
         [](ui::Prompter& p) {
             p.information("Connected");
             return QString();
         },
         "tornquil: Connected\n", ""},
        {"warning with line breaks",
         [](ui::Prompter& p) {
             // Both the \r\n and the lone \r become a single space, so the prompt stays on one
             // line: "Row count changed Reload? Now".
             p.warning("Row count changed\r\nReload?\rNow");
             return QString();
         },
         "tornquil: Row count changed Reload? Now\n", ""},
        {"error",
         [](ui::Prompter& p) {
             // Angle brackets pass through unchanged; no markup is stripped.
             p.error("Lost <connection>");
             return QString();
         },
         "tornquil: Lost <connection>\n", ""},
        {"yes/no", [](ui::Prompter& p) { return shown(p.askYesNo("Drop table `t`?")); },
         "tornquil: Drop table `t`?\n", "No"},
        {"ok/cancel", [](ui::Prompter& p) { return shown(p.askOkCancel("Kill query 12?")); },
         "tornquil: Kill query 12?\n", "Cancel"},
        {"text input", [](ui::Prompter& p) { return shown(p.textInput("New name", "old_table")); },
         "tornquil: New name\n", "<none>"},
        {"password input", [](ui::Prompter& p) { return shown(p.textInput("Password", "s3cret", true)); },
         "tornquil: Password\n", "<none>"},
        {"date input",
         [](ui::Prompter& p) { return shown(p.dateInput("Run at", QDateTime::currentDateTime())); },
         "tornquil: Run at\n", "<none>"},
        {"open file", [](ui::Prompter& p) { return shown(p.openFile("Open script", "/tmp", {})); },
         "tornquil: Open script\n", "<none>"},
        {"save file", [](ui::Prompter& p) { return shown(p.saveFile("Save script", "/tmp/a.sql", {})); },
         "tornquil: Save script\n", "<none>"},
        {"folder", [](ui::Prompter& p) { return shown(p.chooseFolder("Dump folder", "/tmp")); },
         "tornquil: Dump folder\n", "<none>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Capture starts anew for each case, so each case's check sees only its own line.
        testing::internal::CaptureStderr();
        const QString answer = c.ask(ui::prompter());
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line);
        EXPECT_EQ(answer, c.answer);
    }
    ui::setPrompter(saved);
}

// Ten answers serve thirteen prompts, because information, warning and error take no answer. Each
// answerCancelInput makes one input prompt return nullopt.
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
    // The default text "guest" is ignored; the queued answer is what comes back.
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
    // messages() holds only information, warning and error texts, while texts() holds all 13
    // prompt texts in call order.
    EXPECT_EQ(sp.messages(), QStringList({"Connected", "Row count changed", "Lost connection"}));
    EXPECT_EQ(sp.texts().size(), 13);
    EXPECT_EQ(sp.texts().first(), "Connected");
    EXPECT_EQ(sp.texts().last(), "Reconnect?");
    EXPECT_EQ(sp.pendingAnswers(), 0);

    // clear empties the recorded prompts and texts; the answer queue is already empty here.
    sp.clear();
    EXPECT_TRUE(sp.prompts().empty());
    EXPECT_TRUE(sp.texts().isEmpty());
}

// An answer of the wrong kind, or no answer at all, makes the prompt raise a non-fatal failure
// naming its kind and text. The prompt then returns the declining answer and is still recorded.
// The queued answer stays put, and takeQueued then uses it up with the prompt it fits.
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
        // The failure text only has to contain c.failure. The assignment sits inside the macro so
        // the declining answer is still captured.
        EXPECT_NONFATAL_FAILURE(result = c.ask(ui::prompter()), c.failure);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(sp.prompts().size(), 1u);
        // The answer that did not fit is kept for the prompt it was meant for.
        EXPECT_EQ(sp.pendingAnswers(), queued);
        // Cases with nothing queued leave takeQueued empty, and the queue is already at 0.
        if (c.takeQueued) {
            EXPECT_EQ(c.takeQueued(ui::prompter()), c.queuedResult);
        }
        EXPECT_EQ(sp.pendingAnswers(), 0);
    }
}

TEST(ScriptedPrompter, FlagsAnswersLeftUnusedAndStillRestoresThePrompter)
{
    ui::Prompter* before = &ui::prompter();
    // sp is destroyed inside the block. Its destructor reports the one unused answer, with its
    // kind and text, as a non-fatal failure and still restores the earlier prompter.
    EXPECT_NONFATAL_FAILURE(
        {
            test::ScriptedPrompter sp;
            sp.answerYes().answerText("never asked");
            EXPECT_EQ(sp.askYesNo("Save?"), ui::YesNo::Yes);
        },
        "1 queued answer(s) unused: Text \"never asked\"");
    EXPECT_EQ(&ui::prompter(), before);
}

} // namespace
