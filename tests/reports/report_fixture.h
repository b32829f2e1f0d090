#pragma once

// A report on a real database of the sandbox server: a server node, a
// database node whose connection is open on a fresh database, its "reports"
// folder and the report's files in the test program's Reports folder.

#include "db/connection.h"
#include "reports/report_files.h"
#include "reports/report_host.h"
#include "reports/report_list.h"
#include "reports/report_params.h"
#include "sql/saved_sql.h"
#include "store/options.h"
#include "support/sandbox.h"
#include "tree/node_objects.h"
#include "tree/object_tree.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace test {

// The text of the template "myEmptyReport.fr3" in the program folder, which
// is put there first: the program's own when it provides one, else a
// stand-in that no test opens as a layout.
inline QByteArray templateLayout()
{
    QString path = reports::ReportTemplateFile();
    if (path.isEmpty()) {
        path = store::programFolder() + "myEmptyReport.fr3";
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("<template/>\n");
    }
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class ReportFixture : public ::testing::Test
{
protected:
    // Test programs that run at the same time each take a database of
    // their own. The name needs quoting in "use".
    explicit ReportFixture(const QString& database = QStringLiteral("report-run")) : Database(database) {}

    const QString Database;

    void SetUp() override
    {
        store::options() = store::defaultOptions(store::programFolder());
        QDir(reports::ReportsFolder()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(reports::ReportsFolder()));
        admin = connectSandbox();
        const QString quoted = "`" + Database + "`";
        admin->execute("drop database if exists " + quoted);
        admin->execute("create database " + quoted);
        admin->execute("create table " + quoted + ".t (id int primary key, name varchar(20), day date)");
        admin->execute("insert into " + quoted +
                       ".t values (1, 'one', '2005-01-31'), (2, 'two', '2005-02-01'), "
                       "(3, 'three', '2005-01-31')");

        TreeNode* server = tree.addNode<tree::TServerNode>(tree.root(), "Srv").first;
        auto [node, database] = tree.addNode<tree::TDatabaseNode>(server, Database);
        database->Name = Database;
        database->setDatabase(connectSandbox(Database));
        databaseNode = node;
        auto folder = std::make_unique<tree::TReportsNode>();
        folder->TreePath = "Srv." + Database + ".reports";
        reportsNode = tree.addNode(node, "reports", std::move(folder));
    }

    void TearDown() override
    {
        QDir(reports::ReportsFolder()).removeRecursively();
        QFile::remove(store::programFolder() + "myEmptyReport.fr3");
        if (admin)
            admin->execute("drop database if exists `" + Database + "`");
    }

    using TreeNode = tree::TreeNode;

    // A report named `name` with these texts and parameter rows (none: no
    // ".param" file).
    TreeNode* addReport(const QString& name, const QStringList& sql, const reports::ParamRows& params = {},
                        const QStringList& after = {})
    {
        const QString base = reports::ReportBasePath("Srv." + Database + ".reports", name);
        const reports::ReportFileNames files = reports::ReportFiles(base);
        EXPECT_TRUE(reports::WriteReportMarker(files.rpt));
        EXPECT_TRUE(sql::WriteSqlFile(files.sql, sql));
        if (!after.isEmpty()) {
            EXPECT_TRUE(sql::WriteSqlFile(files.sqlAfter, after));
        }
        if (!params.empty()) {
            EXPECT_TRUE(reports::WriteParamFile(files.param, params));
        }
        EXPECT_TRUE(reports::AddReportNode(tree, reportsNode, name, base));
        return reportsNode->child(reportsNode->childCount() - 1);
    }

    static tree::TReportNode* reportOf(TreeNode* node) { return node->objectAs<tree::TReportNode>(); }

    db::Connection& connection() const { return *databaseNode->objectAs<tree::TDatabaseNode>()->Database(); }

    // What the report's connection sent since the last call.
    QStringList sent()
    {
        const QStringList all = generalLog(connection().threadId());
        const QStringList fresh = all.mid(seen_);
        seen_ = all.size();
        return fresh;
    }

    // Puts the template "myEmptyReport.fr3" into the program folder: the one
    // the program provides when it has one, else a stand-in. Returns its text.
    static QByteArray putTemplate() { return templateLayout(); }
    // A layout of the report's own: the template's, told apart by a comment.
    static QByteArray ownLayout() { return templateLayout() + "<!-- own layout -->\n"; }

    static QByteArray contents(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    std::unique_ptr<db::Connection> admin;
    tree::ObjectTree tree;
    TreeNode* databaseNode = nullptr;
    TreeNode* reportsNode = nullptr;

private:
    qsizetype seen_ = 0;
};

} // namespace test
