// The table window's rules that need no server: the repair statement and
// caption built from a check result, which check messages count as a
// problem, and where a window's filter file lies.
#include "store/options.h"
#include "tables/table_commands.h"

#include <QString>

#include <gtest/gtest.h>

#include <ostream>

static void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

TEST(TableCommands, RepairStatementNamesEachCheckedTableQuoted)
{
    const struct
    {
        QStringList tables;
        QString statement;
    } cases[] = {
        {{"db.t1", "db.t2"}, "repair table `db`.`t1`, `db`.`t2`"},
        {{"shop.order archive"}, "repair table `shop`.`order archive`"},
        // The database ends at the first dot; backticks are doubled.
        {{"we`ird.t.x"}, "repair table `we``ird`.`t.x`"},
        {{"lonely"}, "repair table `lonely`"},
        // A check reports a table in several rows; it is repaired once.
        {{"db.t1", "db.t1", "db.t2"}, "repair table `db`.`t1`, `db`.`t2`"},
        {{}, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tables::RepairStatement(c.tables), c.statement) << c.tables.join('|').toStdString();
}

TEST(TableCommands, RepairCaptionAndCheckProblems)
{
    EXPECT_EQ(tables::RepairCaption("Check tables - srv.shop"), "Repair tables - srv.shop");
    EXPECT_EQ(tables::RepairCaption("Check table - Main.shop.orders"), "Repair table - Main.shop.orders");

    const struct
    {
        QString message;
        bool problem;
    } messages[] = {
        {"OK", false},
        {"Table is already up to date", false},
        {"ok", true},
        {"OK ", true},
        {"The storage engine for the table doesn't support check", true},
        {"", true},
    };
    for (const auto& m : messages)
        EXPECT_EQ(tables::IsCheckProblem(m.message), m.problem) << m.message.toStdString();
}

TEST(TableCommands, FilterFileLiesInTheLayoutsFolder)
{
    store::options().LayoutsFolder = "/tmp/program/Layouts/";
    EXPECT_EQ(tables::FilterFilePath("srv.shop.orders"), "/tmp/program/Layouts/srv.shop.orders.filter");
    // A caption can't make the file land in another folder.
    EXPECT_EQ(tables::FilterFilePath("a/../b processlist"), "/tmp/program/Layouts/a_.._b processlist.filter");
    store::options().LayoutsFolder.clear();
    EXPECT_EQ(tables::FilterFilePath("x"), store::programFolder() + "Layouts/x.filter");
}

} // namespace
