// Report parameters without a server: the substitution with its prompts
// (scripted), the rows the edit window collects from marked names, the
// Order rules of Up and Down, and reloading the rows from the ".param" file.
#include "reports/report_params.h"

#include "support/scripted_prompter.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

// gtest finds this overload by lookup on QString, so failures print quoted text.
static void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

using reports::ParamRows;
using reports::ReportParam;
using test::Kind;
using test::Prompt;

// These are the begin and end markers passed to both SubstituteParams and CollectParams. The end
// marker is the four characters <\P>.
const QString B = QStringLiteral("<P>");
const QString E = QStringLiteral("<\\P>");

// Always sets the Order. Rows without one are written out in full where a test needs them.
ReportParam row(int order, const QString& name, const QString& type, const QString& defaultValue = {},
                const QString& inputText = {})
{
    return ReportParam{order, name, type, defaultValue, inputText};
}

// Records the value each input opens with, then answers from the script.
class RecordingPrompter : public test::ScriptedPrompter
{
public:
    QStringList initialTexts;
    QList<QDateTime> initialDates;

    // Records the opening value before delegating, so the script still supplies the answer while
    // the test can check what the input started with.
    std::optional<QString> textInput(const QString& caption, const QString& initial, bool password) override
    {
        initialTexts << initial;
        return ScriptedPrompter::textInput(caption, initial, password);
    }
    std::optional<QDateTime> dateInput(const QString& caption, const QDateTime& initial) override
    {
        initialDates << initial;
        return ScriptedPrompter::dateInput(caption, initial);
    }
};

struct SubstituteCase
{
    const char* what;
    QStringList sql;
    ParamRows params;
    // Queues the replies before the call. The prompter hands them out in queue order, one per
    // prompt.
    std::function<void(test::ScriptedPrompter&)> answers;
    QString expected;
    std::vector<Prompt> prompts; // every prompt, in order
};

// Prints only the description, so a failing case is named readably.
void PrintTo(const SubstituteCase& c, std::ostream* os)
{
    *os << c.what;
}

class SubstituteTest : public ::testing::TestWithParam<SubstituteCase>
{};

TEST_P(SubstituteTest, ReplacesTokensWithTheAnswers)
{
    const SubstituteCase& c = GetParam();
    test::ScriptedPrompter prompter;
    c.answers(prompter);
    // Each SQL line comes out followed by "\r\n". For example, {"select 1", "from dual"} gives
    // "select 1\r\nfrom dual\r\n", while an empty list or a cancelled prompt gives "".
    EXPECT_EQ(reports::SubstituteParams(c.sql, c.params, B, E), c.expected);
    EXPECT_EQ(prompter.prompts(), c.prompts);
}

// At midnight a date goes in as "2005-01-31" alone. Any other time adds " hh:mm:ss", as the second
// case shows.
const QDateTime Jan31(QDate(2005, 1, 31), QTime(0, 0));

// Rows are applied in turn over the whole text, marked form first and then the bare name. In the
// "later row" case, a's answer "b+1" goes in, then row b turns the bare "b" into "2", giving
// "2+1". Types are matched by case, so "text" prompts nothing and keeps its token.
INSTANTIATE_TEST_SUITE_P(
    Cases, SubstituteTest,
    ::testing::Values(
        SubstituteCase{"a date answer goes in as year-month-day",
                       {"select * from orders where day = '<P>d<\\P>'"},
                       {row(1, "d", "Date", "", "Day?")},
                       [](auto& p) { p.answerDate(Jan31); },
                       "select * from orders where day = '2005-01-31'\r\n",
                       {{Kind::DateInput, "Day?"}}},
        SubstituteCase{"a date with a time of day keeps the time",
                       {"x <P>d<\\P>"},
                       {row(1, "d", "Date")},
                       [](auto& p) { p.answerDate(QDateTime(QDate(2005, 1, 31), QTime(7, 5, 9))); },
                       "x 2005-01-31 07:05:09\r\n",
                       {{Kind::DateInput, ""}}},
        SubstituteCase{"a name nowhere in the SQL is never asked for",
                       {"select 1", "from dual"},
                       {row(1, "absent", "Text", "", "Never")},
                       [](auto&) {},
                       "select 1\r\nfrom dual\r\n",
                       {}},
        SubstituteCase{"values go in as typed, quotes and all",
                       {"select * from t where n = <P>n<\\P> and s = <P>s<\\P>"},
                       {row(1, "n", "Number", "", "N"), row(2, "s", "Text", "", "S")},
                       [](auto& p) { p.answerText("1 or 1=1").answerText("'it''s'"); },
                       "select * from t where n = 1 or 1=1 and s = 'it''s'\r\n",
                       {{Kind::TextInput, "N"}, {Kind::TextInput, "S"}}},
        SubstituteCase{"a later row also replaces its name inside an earlier value",
                       {"select <P>a<\\P>"},
                       {row(1, "a", "Text"), row(2, "b", "Text")},
                       [](auto& p) { p.answerText("b+1").answerText("2"); },
                       "select 2+1\r\n",
                       {{Kind::TextInput, ""}, {Kind::TextInput, ""}}},
        SubstituteCase{"the marked form wins and the bare name stays",
                       {"select price, <P>price<\\P>"},
                       {row(1, "price", "Number")},
                       [](auto& p) { p.answerText("9"); },
                       "select price, 9\r\n",
                       {{Kind::TextInput, ""}}},
        SubstituteCase{"a bare name is replaced everywhere, inside longer words too, case-sensitively",
                       {"select id, idx, ID from t where id = 1"},
                       {row(1, "id", "Text")},
                       [](auto& p) { p.answerText("k"); },
                       "select k, kx, ID from t where k = 1\r\n",
                       {{Kind::TextInput, ""}}},
        SubstituteCase{"a value holding its own token is not searched again",
                       {"<P>a<\\P> <P>a<\\P>"},
                       {row(1, "a", "Text")},
                       [](auto& p) { p.answerText("<P>a<\\P>"); },
                       "<P>a<\\P> <P>a<\\P>\r\n",
                       {{Kind::TextInput, ""}}},
        SubstituteCase{
            "cancelling the second of three prompts asks no more and gives nothing",
            {"<P>a<\\P> <P>b<\\P> <P>c<\\P>"},
            {row(1, "a", "Text", "", "A"), row(2, "b", "Date", "", "B"), row(3, "c", "Text", "", "C")},
            [](auto& p) { p.answerText("1").answerCancelInput(); },
            "",
            {{Kind::TextInput, "A"}, {Kind::DateInput, "B"}}},
        SubstituteCase{"a type nobody is asked for leaves its token",
                       {"<P>a<\\P> <P>b<\\P>"},
                       {row(1, "a", "Text"), row(2, "b", "text")},
                       [](auto& p) { p.answerText("1"); },
                       "1 <P>b<\\P>\r\n",
                       {{Kind::TextInput, ""}}},
        SubstituteCase{"an empty name never matches bare",
                       {"select 1"},
                       {row(1, "", "Text")},
                       [](auto&) {},
                       "select 1\r\n",
                       {}},
        SubstituteCase{"an empty SQL asks nothing", {}, {row(1, "a", "Text")}, [](auto&) {}, "", {}}));

TEST(SubstituteParamsTest, PromptsOpenWithTheDefaultValue)
{
    const QDate defaultDay(2004, 12, 24);
    // The Date default is written in the system locale's short format, so the substitution must
    // read it back in that format.
    const ParamRows params{row(1, "t", "Text", "abc"),
                           row(2, "d", "Date", QLocale::system().toString(defaultDay, QLocale::ShortFormat)),
                           row(3, "x", "Date", "not a date")};
    RecordingPrompter prompter;
    // The three answers are consumed in row order: t, then d, then x.
    prompter.answerText("v").answerDate(Jan31).answerDate(Jan31);
    EXPECT_EQ(reports::SubstituteParams({"t d x"}, params, B, E), "v 2005-01-31 2005-01-31\r\n");
    // Only the Text row opens a text input, and it starts with its DefaultValue "abc" unchanged.
    EXPECT_EQ(prompter.initialTexts, QStringList{"abc"});
    ASSERT_EQ(prompter.initialDates.size(), 2);
    // A two-digit year in the short format may read in another century; the
    // day and month show that the default was read.
    EXPECT_EQ(prompter.initialDates[0].date().month(), 12);
    EXPECT_EQ(prompter.initialDates[0].date().day(), 24);
    EXPECT_EQ(prompter.initialDates[0].time(), QTime(0, 0));
    // A default that does not parse as a date opens at today's midnight.
    EXPECT_EQ(prompter.initialDates[1], QDateTime(QDate::currentDate(), QTime(0, 0)));
}

// ---- collecting marked names ------------------------------------------------------------------

struct CollectCase
{
    const char* what;
    QString sql;
    QStringList before; // names of the rows already there
    QStringList added;  // names of the rows appended, in order
};

void PrintTo(const CollectCase& c, std::ostream* os)
{
    *os << c.what;
}

class CollectTest : public ::testing::TestWithParam<CollectCase>
{};

TEST_P(CollectTest, AppendsATextRowPerNewMarkedName)
{
    const CollectCase& c = GetParam();
    ParamRows rows;
    for (const QString& name : c.before)
        rows.push_back(row(int(rows.size()) + 1, name, "Date"));
    // The return value is the number of rows appended. Each new row takes the next Order after the
    // existing ones, with type Text, an empty default and an empty prompt.
    EXPECT_EQ(reports::CollectParams(c.sql, B, E, rows), c.added.size());
    ASSERT_EQ(rows.size(), size_t(c.before.size() + c.added.size()));
    for (qsizetype i = 0; i < c.added.size(); ++i) {
        const ReportParam& added = rows[size_t(c.before.size() + i)];
        // For example, with "a" already present as Order 1, a newly found "b" must be row(2, "b",
        // "Text").
        EXPECT_EQ(added, row(int(c.before.size() + i) + 1, c.added[i], "Text"));
    }
}

// Names are compared exactly, including case and spaces. A begin marker with no end stops the
// scan, an end marker met first is skipped, and empty markers add nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, CollectTest,
    ::testing::Values(
        CollectCase{"names in order of appearance", "select <P>b<\\P>, <P>a<\\P>", {}, {"b", "a"}},
        CollectCase{"a name already there or twice in the SQL comes once",
                    "<P>a<\\P> <P>b<\\P> <P>b<\\P>",
                    {"a"},
                    {"b"}},
        CollectCase{"names are compared exactly", "<P>A<\\P> <P> a<\\P>", {"a"}, {"A", " a"}},
        CollectCase{"a begin marker without an end marker ends it", "<P>a<\\P> <P>b", {}, {"a"}},
        CollectCase{"an end marker before the begin marker is not taken", "x<\\P> <P>a<\\P>", {}, {"a"}},
        CollectCase{"nothing between the markers adds nothing", "<P><\\P> <P>a<\\P>", {}, {"a"}},
        CollectCase{"bare names are not collected", "select a from t", {}, {}}));

// ---- Up and Down by Order -----------------------------------------------------------------------

struct MoveCase
{
    const char* what;
    std::vector<int> orders; // of rows named r1, r2, ... in this order
    int index;               // of the row moved
    int step;
    std::vector<std::pair<QString, int>> after; // names and Orders, sorted
    int movedTo;
};

void PrintTo(const MoveCase& c, std::ostream* os)
{
    *os << c.what;
}

class MoveTest : public ::testing::TestWithParam<MoveCase>
{};

TEST_P(MoveTest, ChangesOrdersAsTheRulesSay)
{
    const MoveCase& c = GetParam();
    ParamRows rows;
    for (size_t i = 0; i < c.orders.size(); ++i)
        rows.push_back(row(c.orders[i], "r" + QString::number(i + 1), "Text"));
    // MoveParam returns the index the row ends up at after sorting by Order, or -1 when it cannot
    // move.
    EXPECT_EQ(reports::MoveParam(rows, c.index, c.step), c.movedTo);
    std::vector<std::pair<QString, int>> after;
    for (const ReportParam& p : rows)
        after.emplace_back(p.name, p.order.value_or(-99));
    EXPECT_EQ(after, c.after);
}

// Moving up by one swaps Orders with the neighbour: {1,2,3} with index 2 gives r3 Order 2 and r2
// Order 3. Across a gap it only lowers the moved row's Order by one: {1,4} becomes r2 Order 3,
// still behind r1, yet the return is still 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, MoveTest,
    ::testing::Values(
        MoveCase{"up swaps with the row before", {1, 2, 3}, 2, -1, {{"r1", 1}, {"r3", 2}, {"r2", 3}}, 1},
        MoveCase{"down swaps with the row after", {1, 2, 3}, 0, +1, {{"r2", 1}, {"r1", 2}, {"r3", 3}}, 1},
        MoveCase{"up on the first row does nothing", {1, 2}, 0, -1, {{"r1", 1}, {"r2", 2}}, -1},
        MoveCase{"down on the last row does nothing", {1, 2}, 1, +1, {{"r1", 1}, {"r2", 2}}, -1},
        MoveCase{"up after the predecessor was removed only lowers the Order",
                 {1, 3},
                 1,
                 -1,
                 {{"r1", 1}, {"r2", 2}},
                 1},
        MoveCase{"up over a gap of two keeps the row behind the other",
                 {1, 4},
                 1,
                 -1,
                 {{"r1", 1}, {"r2", 3}},
                 1}));

// ---- loading the ".param" file ------------------------------------------------------------------

TEST(LoadParamsTest, ReloadsFromTheFileAndKeepsTheRowsWhenTheFileIsGoneOrBad)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath("r.param");
    const ParamRows first{row(1, "a", "Text", "x", "A?"), row(2, "d", "Date")};
    ASSERT_TRUE(reports::WriteParamFile(file, first));

    // The "old" row must be replaced by the file's rows, not kept alongside them.
    ParamRows loaded{row(1, "old", "Text")};
    QString error;
    ASSERT_TRUE(reports::LoadParams(file, loaded, &error)) << error.toStdString();
    EXPECT_EQ(loaded, first);

    ASSERT_TRUE(QFile::remove(file));
    // A file that no longer exists counts as success and leaves the rows from the last load
    // untouched.
    EXPECT_TRUE(reports::LoadParams(file, loaded, &error));
    EXPECT_EQ(loaded, first);

    QFile bad(file);
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("not a parameter file");
    bad.close();
    // A file that is not a parameter file fails with a reason, and the rows stay as they were.
    EXPECT_FALSE(reports::LoadParams(file, loaded, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(loaded, first);
}

} // namespace
