// Reports in the real main window: Edit, Design and Execute report on the
// tree's context menu, the double-click, the edit window's Window-menu entry
// with the report image, and closing it. Needs the sandbox server and a
// keyring (the server's password is kept there).
#include "app/context_menu.h"
#include "app/main_window.h"
#include "app/window_menu.h"
#include "app/window_test_support.h"
#include "report_fixture.h"
#include "reports/report_edit_window.h"
#include "reports/report_files.h"
#include "reports/report_host.h"
#include "sql/saved_sql.h"
#include "store/options.h"
#include "support/scripted_prompter.h"
#include "support/tree_child.h"
#include "support/when_shown.h"
#include "tree/node_objects.h"
#include "tree/object_tree.h"
#include "ui/icons.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using app::TfrmMain;
using tree::TreeNode;

const QString kServerSubkey = QStringLiteral("57343");
// The edit window's title and its Window-menu caption join server, database and report with dots,
// leaving out the "reports" folder node.
const QString kCaption = QStringLiteral("Main.shop.sales");

using test::child;

// Renders the icon at 16x16 with a pixel ratio of 1, so that two icons can be compared pixel by
// pixel.
QImage picture(const QIcon& icon)
{
    return icon.pixmap(QSize(16, 16), 1.0).toImage();
}

class MainWindowReports : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // After a fatal failure here SetUp returns early, and gtest then skips the test body.
        test::startWithSandboxServer(kServerSubkey);
        if (HasFatalFailure())
            return;
        // Emptied first so that reports left by other runs don't appear in the tree.
        QDir(reports::ReportsFolder()).removeRecursively();
        QDir().mkpath(reports::ReportsFolder());
        // The base already ends with a dot, so the extensions below are appended directly.
        const QString base = reports::ReportBasePath("Main.shop.reports", "sales");
        ASSERT_TRUE(reports::WriteReportMarker(base + "rpt"));
        // The query marks one parameter, "from". The ".param" row gives it Order 1, type Number,
        // default "0" and the prompt "From id".
        ASSERT_TRUE(
            sql::WriteSqlFile(base + "sql", {"select count(*) as n from orders where id > <P>from<\\P>"}));
        ASSERT_TRUE(reports::WriteParamFile(base + "param",
                                            {reports::ReportParam{1, "from", "Number", "0", "From id"}}));
        QFile layout(base + "fr3");
        ASSERT_TRUE(layout.open(QIODevice::WriteOnly));
        // The report's layout is a copy of the template, so opening it never depends on a layout
        // of its own.
        layout.write(test::templateLayout());
    }

    void TearDown() override
    {
        // Removes the report files and any template that templateLayout wrote into the program
        // folder.
        QDir(reports::ReportsFolder()).removeRecursively();
        QFile::remove(store::programFolder() + "myEmptyReport.fr3");
    }

    // The report node, with the tree opened down to it.
    TreeNode* openToReport(TfrmMain& window)
    {
        // Double-clicking the server and then the database opens them, so their children down to
        // reports/sales exist. Callers check the result for null.
        TreeNode* server = child(window.objectTree().root(), "Main");
        test::doubleClickNode(window, server);
        TreeNode* shop = child(server, "shop");
        test::doubleClickNode(window, shop);
        return child(child(shop, "reports"), "sales");
    }

    test::ScriptedPrompter prompter;
};

TEST_F(MainWindowReports, EditReportFromTheMenuOpensOneWindowWithItsEntryUntilItCloses)
{
    TfrmMain window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    TreeNode* sales = openToReport(window);
    ASSERT_NE(sales, nullptr);
    window.objectTree().setCurrentNode(sales);
    QAction* edit = window.contextMenu().action(QLatin1StringView("acEditReport"));
    ASSERT_NE(edit, nullptr);
    edit->trigger();
    // The second trigger on the same report must not add a window: the list below stays at one.
    edit->trigger();

    ASSERT_EQ(window.mdiArea()->subWindowList().size(), 1);
    QMdiSubWindow* frame = window.mdiArea()->subWindowList().first();
    EXPECT_EQ(frame->windowTitle(), kCaption);
    EXPECT_NE(qobject_cast<reports::TfrmReportEdit*>(frame->widget()), nullptr);
    // ReportShown stays set while the edit window is open. Closing the frame clears it and also
    // removes the Window-menu entry.
    EXPECT_TRUE(sales->objectAs<tree::TReportNode>()->ReportShown);
    const QList<QAction*> entries = window.windowMenu().entries();
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(app::WindowMenu::captionOf(entries.first()), kCaption);
    EXPECT_TRUE(picture(entries.first()->icon()) == picture(ui::imageIcon(53)));

    frame->close();
    EXPECT_FALSE(sales->objectAs<tree::TReportNode>()->ReportShown);
    EXPECT_TRUE(window.windowMenu().entries().isEmpty());
    // Any message the prompter was shown is joined into the failure text.
    EXPECT_TRUE(prompter.messages().isEmpty()) << prompter.messages().join('|').toStdString();
}

TEST_F(MainWindowReports, ExecuteOnADoubleClickWithFireReport3ShowsThePreview)
{
    TfrmMain window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    TreeNode* sales = openToReport(window);
    ASSERT_NE(sales, nullptr);
    // With this FireReport setting, a double-click executes the report instead of editing it,
    // which is why the MDI area stays empty.
    store::options().FireReport = 3;
    // The only text answer, "0", fills "from". Its prompt caption is the row's InputText, "From
    // id".
    prompter.answerText("0");
    bool shown = false;
    // The preview is modal, so rejecting it inside the callback lets doubleClickNode return.
    test::whenShown<reports::ReportPreviewWindow>([&](reports::ReportPreviewWindow* preview) {
        shown = true;
        preview->reject();
    });
    test::doubleClickNode(window, sales);
    EXPECT_TRUE(shown);
    EXPECT_EQ(prompter.texts(), QStringList{"From id"});
    EXPECT_TRUE(window.mdiArea()->subWindowList().isEmpty());
}

} // namespace
