// The report edit window offscreen, opened through ReportWindows as the tree
// opens it, on a report of a sandbox database: collecting marked names on the
// "Params" page, Add/Remove/Edit/Up/Down, Save by page, Run SQL! on the saved
// SQL, and the double-click by FireReport.
#include "reports/report_edit_window.h"
#include "reports/report_windows.h"

#include "grid/grid_view.h"
#include "grid/result_model.h"
#include "report_fixture.h"
#include "reports/param_table_model.h"
#include "reports/report_designer.h"
#include "reports/report_host.h"
#include "reports/result_footer.h"
#include "sql/sql_editor.h"
#include "store/binary_table.h"
#include "support/scripted_prompter.h"
#include "support/when_shown.h"
#include "tree/node_windows.h"

#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>

#include <gtest/gtest.h>

#include <ostream>

// Without this printer, googletest shows a failed QString comparison as raw bytes; with it, the
// text is shown in quotes.
static void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

using reports::ReportParam;
using reports::TfrmReportEdit;

// Each test gets a visible MDI area and a ReportWindows wired to it. Its two callbacks record
// window-menu captions and closed nodes, so the tests can check both without the rest of the
// program.
class ReportEditWindowTest : public test::ReportFixture
{
protected:
    // The name given here becomes the middle part of every window title. For example, report
    // "sales" opens as "Srv.report-edit.sales".
    ReportEditWindowTest() : ReportFixture("report-edit") {}

    void SetUp() override
    {
        test::ReportFixture::SetUp();
        // The area is shown so that its sub windows can really be shown, minimised and restored,
        // which the tests check.
        area.resize(900, 700);
        area.show();
    }

    void TearDown() override
    {
        // Every frame still open is deleted before the base fixture tears down the tree, so no
        // edit window is left behind.
        for (QMdiSubWindow* frame : area.subWindowList())
            delete frame;
        test::ReportFixture::TearDown();
    }

    // This is EXPECT rather than ASSERT because googletest's fatal assertions can only be used in
    // functions that return void. A null result is reported and still returned.
    TfrmReportEdit* open(TreeNode* node)
    {
        TfrmReportEdit* window = windows.EditReport(node);
        EXPECT_NE(window, nullptr);
        return window;
    }

    // Buttons are found by object name. A failed ASSERT here only leaves this helper, and the test
    // goes on without the click.
    static void click(TfrmReportEdit* window, const char* button)
    {
        auto* b = window->findChild<QPushButton*>(QLatin1String(button));
        ASSERT_NE(b, nullptr) << button;
        b->click();
    }

    // Setting the current tab is what triggers the window's page-change handling, such as
    // collecting names on "Params". If no tab has this caption, the current one stays and the
    // final check fails.
    static void showPage(TfrmReportEdit* window, const QString& caption)
    {
        QTabWidget* pages = window->pcReportEdit();
        for (int i = 0; i < pages->count(); ++i) {
            if (pages->tabText(i) == caption)
                pages->setCurrentIndex(i);
        }
        ASSERT_EQ(pages->tabText(pages->currentIndex()), caption);
    }

    // Names and Orders of the grid's rows, top to bottom.
    static std::vector<std::pair<QString, int>> gridRows(TfrmReportEdit* window)
    {
        std::vector<std::pair<QString, int>> rows;
        for (const ReportParam& p : window->paramModel()->rows())
            rows.emplace_back(p.name, p.order.value_or(-99));
        return rows;
    }

    // Up, Down, Remove and Edit act on the grid's current row, so the row is made current here.
    // The Name column is used.
    static void selectRow(TfrmReportEdit* window, int row)
    {
        window->paramGrid()->setCurrentIndex(
            window->paramModel()->index(row, reports::ParamTableModel::Name));
    }

    QMdiArea area;
    // For example, "Srv.report-edit.sales/53" is the caption plus image number.
    QStringList menuEntries; // captions, with the image
    std::vector<TreeNode*> closedNodes;
    // The services are the tree, the MDI area, an empty third slot, the menu-entry callback and
    // the close callback.
    reports::ReportWindows windows{
        reports::ReportWindows::Services{&tree, &area, nullptr,
                                         [this](QMdiSubWindow*, const QString& caption, int image) {
                                             menuEntries << caption + "/" + QString::number(image);
                                         },
                                         [this](TreeNode* node) {
                                             // Clearing ReportShown here stands in for the tree's
                                             // own reaction to a close. The tests read ReportShown
                                             // back after a close.
                                             closedNodes.push_back(node);
                                             reportOf(node)->ReportShown = false;
                                         }}};
};

TEST_F(ReportEditWindowTest, OpensOncePerReportWithItsTextsAndAWindowMenuEntry)
{
    test::ScriptedPrompter prompter;
    TreeNode* node = addReport("sales", {"select * from t", "where id > 0"},
                               {ReportParam{1, "a", "Date", "", ""}}, {"drop table if exists tmp"});
    TfrmReportEdit* window = open(node);
    EXPECT_EQ(window->windowTitle(), "Srv.report-edit.sales");
    EXPECT_EQ(window->cxSql()->lines(), (QStringList{"select * from t", "where id > 0"}));
    EXPECT_EQ(window->cxSqlAfter()->lines(), QStringList{"drop table if exists tmp"});
    EXPECT_EQ(gridRows(window), (std::vector<std::pair<QString, int>>{{"a", 1}}));
    EXPECT_EQ(window->pcReportEdit()->tabText(window->pcReportEdit()->currentIndex()), "SQL");
    EXPECT_TRUE(reportOf(node)->ReportShown);
    // A single entry with image 53 is added when the window opens for the first time.
    EXPECT_EQ(menuEntries, QStringList{"Srv.report-edit.sales/53"});
    // The tree registers the MDI frame, not the edit widget, under the Report kind.
    EXPECT_EQ(tree.windows().find(node, tree::WindowKind::Report), window->parentWidget());
    EXPECT_FALSE(window->lblSqlAfter()->toolTip().isEmpty());

    // Again, and again while minimised: the same window, restored.
    EXPECT_EQ(open(node), window);
    window->parentWidget()->showMinimized();
    EXPECT_EQ(open(node), window);
    EXPECT_FALSE(window->parentWidget()->isMinimized());
    EXPECT_EQ(area.subWindowList().size(), 1);
    EXPECT_EQ(menuEntries.size(), 1);

    // Closing the frame reports the node through the close callback, exactly once.
    window->parentWidget()->close();
    EXPECT_EQ(closedNodes, std::vector<TreeNode*>{node});
    // Any message box the window raised would be collected by the prompter. An empty list means
    // none was shown.
    EXPECT_TRUE(prompter.messages().isEmpty()) << prompter.messages().join('|').toStdString();
}

TEST_F(ReportEditWindowTest, TheWindowClosesWhenItsNodeGoes)
{
    test::ScriptedPrompter prompter;
    TreeNode* node = addReport("gone", {"select 1"});
    open(node);
    // Deleting the parent reports node takes the report node with it, and so its window.
    tree.deleteNode(reportsNode);
    // The frame is freed by deferred deletion, so the posted DeferredDelete events are run before
    // the area is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(area.subWindowList().isEmpty());
    EXPECT_EQ(closedNodes, std::vector<TreeNode*>{node});
}

TEST_F(ReportEditWindowTest, EnteringParamsAddsATextRowPerNewMarkedNameOnce)
{
    test::ScriptedPrompter prompter;
    TreeNode* node = addReport("collect", {"select * from t where id = <P>a<\\P>"},
                               {ReportParam{1, "a", "Number", "1", "A"}});
    TfrmReportEdit* window = open(node);
    // The new text keeps "a" and adds "x". Names are marked as <P>name<\P>.
    window->cxSql()->setText("select * from t where id = <P>a<\\P> or name = '<P>x<\\P>'");
    showPage(window, "Params");
    // The new name "x" gets the next Order, 2, and type Text. The existing "a" keeps its Number
    // row untouched.
    const std::vector<std::pair<QString, int>> expected{{"a", 1}, {"x", 2}};
    EXPECT_EQ(gridRows(window), expected);
    EXPECT_EQ(window->paramModel()->rows()[1].type, "Text");
    showPage(window, "SQL");
    // Entering the page a second time adds nothing, because "x" is already in the grid.
    showPage(window, "Params");
    EXPECT_EQ(gridRows(window), expected);
    // Nothing is on disk until Save.
    EXPECT_EQ(reports::ReadParamFile(reportOf(node)->ParamFile)->size(), 1u);
}

TEST_F(ReportEditWindowTest, UpDownAndRemoveFollowTheOrderRulesAndSaveWritesThem)
{
    test::ScriptedPrompter prompter;
    TreeNode* node = addReport("order", {"select 1"},
                               {ReportParam{1, "a", "Text", "", ""}, ReportParam{2, "b", "Text", "", ""},
                                ReportParam{3, "c", "Date", "", ""}});
    TfrmReportEdit* window = open(node);
    showPage(window, "Params");
    using Rows = std::vector<std::pair<QString, int>>;

    selectRow(window, 0);
    click(window, "btnUp"); // the first row stays
    EXPECT_EQ(gridRows(window), (Rows{{"a", 1}, {"b", 2}, {"c", 3}}));
    // Down swaps Orders with the next row: a:1 and b:2 become b:1 and a:2.
    click(window, "btnDown");
    EXPECT_EQ(gridRows(window), (Rows{{"b", 1}, {"a", 2}, {"c", 3}}));
    // The current row went with it.
    EXPECT_EQ(window->paramGrid()->currentIndex().row(), 1);
    click(window, "btnDown");
    click(window, "btnDown"); // the last row stays
    EXPECT_EQ(gridRows(window), (Rows{{"b", 1}, {"c", 2}, {"a", 3}}));

    selectRow(window, 1);
    click(window, "btnRemove"); // c goes; a keeps its Order
    // Remove leaves a gap in the Orders, here 1 and 3.
    EXPECT_EQ(gridRows(window), (Rows{{"b", 1}, {"a", 3}}));
    selectRow(window, 1);
    click(window, "btnUp"); // no row holds 2: a only takes it
    EXPECT_EQ(gridRows(window), (Rows{{"b", 1}, {"a", 2}}));
    click(window, "btnAdd");
    // Add appends a row with an empty name, Order 3 after the highest so far, and type Text.
    EXPECT_EQ(gridRows(window), (Rows{{"b", 1}, {"a", 2}, {"", 3}}));
    EXPECT_EQ(window->paramModel()->rows()[2].type, "Text");

    // The file changes on Save only, and then holds the grid's rows in the
    // program's binary table layout.
    EXPECT_EQ(reports::ReadParamFile(reportOf(node)->ParamFile)->size(), 3u);
    window->acSave()->trigger();
    QString error;
    const std::optional<store::BinaryTable> table =
        store::BinaryTable::read(reportOf(node)->ParamFile, &error);
    ASSERT_TRUE(table) << error.toStdString();
    // Each field is written as name:type:size, and the whole list is compared against the expected
    // layout.
    QStringList fields;
    for (const store::BinaryTable::Field& f : table->fields)
        fields << f.name + ":" + QString::number(f.type) + ":" + QString::number(f.size);
    EXPECT_EQ(fields,
              (QStringList{"Order:3:4", "Name:1:33", "Type:1:17", "DefaultValue:1:17", "InputText:1:33"}));
    ASSERT_EQ(table->rows.size(), 3u);
    // Column 0 of each row holds the Order and column 1 the Name, in the grid's top-to-bottom
    // order.
    const std::vector<std::pair<int, QString>> expected{{1, "b"}, {2, "a"}, {3, ""}};
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(table->rows[i][0].toInt(), expected[i].first);
        EXPECT_EQ(table->rows[i][1].toString(), expected[i].second);
    }
    EXPECT_TRUE(prompter.messages().isEmpty()) << prompter.messages().join('|').toStdString();
}

TEST_F(ReportEditWindowTest, EditModeMakesTheGridEditableAndPostingSaves)
{
    test::ScriptedPrompter prompter;
    TreeNode* node = addReport("edit", {"select 1"}, {ReportParam{1, "a", "Text", "", ""}});
    TfrmReportEdit* window = open(node);
    showPage(window, "Params");
    reports::ParamTableModel* model = window->paramModel();
    const QModelIndex name = model->index(0, reports::ParamTableModel::Name);

    // Outside edit mode the model refuses edits both through its flags and through setData.
    EXPECT_FALSE(model->flags(name) & Qt::ItemIsEditable);
    EXPECT_FALSE(model->setData(name, "changed"));
    click(window, "btnEdit");
    // A bold button font is how the window marks that edit mode is on.
    EXPECT_TRUE(window->btnEdit()->font().bold());
    EXPECT_TRUE(model->flags(name) & Qt::ItemIsEditable);

    // Switching off with nothing changed writes nothing.
    click(window, "btnEdit");
    EXPECT_FALSE(window->btnEdit()->font().bold());
    EXPECT_EQ(reports::ReadParamFile(reportOf(node)->ParamFile)->front().name, "a");

    // A row being edited is posted and saved when edit mode goes off.
    window->paramGrid()->setCurrentIndex(name);
    click(window, "btnEdit");
    // An open editor holds the new text, but the model doesn't have it until the edit is
    // committed.
    window->paramGrid()->edit(name);
    auto* editor = window->paramGrid()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->setText("renamed");
    // Turning edit mode off commits the open editor and writes the file. So "renamed" is on disk
    // without a separate Save.
    click(window, "btnEdit");
    EXPECT_FALSE(model->flags(name) & Qt::ItemIsEditable);
    EXPECT_EQ(reports::ReadParamFile(reportOf(node)->ParamFile)->front().name, "renamed");
    EXPECT_TRUE(prompter.messages().isEmpty()) << prompter.messages().join('|').toStdString();
}

// ---- Save by page -------------------------------------------------------------------------------------

struct SaveCase
{
    // This is the tab that is active when Save is triggered.
    const char* page;
    // This says whether both SQL files and the report's SqlList should change.
    bool sqlWritten;
    bool paramWritten;
};

// The instance is named by its page, so a failure names the page that misbehaved.
void PrintTo(const SaveCase& c, std::ostream* os)
{
    *os << c.page;
}

class ReportEditSaveTest : public ReportEditWindowTest, public ::testing::WithParamInterface<SaveCase>
{};

TEST_P(ReportEditSaveTest, WritesWhatTheActivePageShows)
{
    const SaveCase& c = GetParam();
    test::ScriptedPrompter prompter;
    TreeNode* node = addReport("save", {"select 1"}, {ReportParam{1, "a", "Text", "", ""}}, {"set @z = 0"});
    tree::TReportNode* report = reportOf(node);
    // These byte snapshots let the unwritten files be checked as unchanged exactly.
    const QByteArray sqlBefore = contents(report->SqlFile);
    const QByteArray afterBefore = contents(report->SqlAfterFile);
    const QByteArray paramBefore = contents(report->ParamFile);

    TfrmReportEdit* window = open(node);
    // All three parts are changed before saving: both SQL texts and, through btnAdd, a second
    // param row. Only the part belonging to the active page may reach disk.
    window->cxSql()->setText("select 2\nfrom t");
    window->cxSqlAfter()->setText("set @z = 1");
    showPage(window, "Params");
    click(window, "btnAdd");
    showPage(window, c.page);
    window->acSave()->trigger();

    // The SQL files are written with CRLF line ends and a final CRLF. For example, "select 2\nfrom
    // t" becomes "select 2\r\nfrom t\r\n".
    EXPECT_EQ(contents(report->SqlFile), c.sqlWritten ? QByteArray("select 2\r\nfrom t\r\n") : sqlBefore);
    EXPECT_EQ(contents(report->SqlAfterFile), c.sqlWritten ? QByteArray("set @z = 1\r\n") : afterBefore);
    EXPECT_EQ(report->SqlList, c.sqlWritten ? QStringList({"select 2", "from t"}) : QStringList{"select 1"});
    if (c.paramWritten)
        EXPECT_EQ(reports::ReadParamFile(report->ParamFile)->size(), 2u);
    else
        EXPECT_EQ(contents(report->ParamFile), paramBefore);
    EXPECT_TRUE(prompter.messages().isEmpty()) << prompter.messages().join('|').toStdString();
}

// The Data page has nothing to save, so in that case all three files stay byte for byte as they
// were.
INSTANTIATE_TEST_SUITE_P(Pages, ReportEditSaveTest,
                         ::testing::Values(SaveCase{"SQL", true, false}, SaveCase{"Params", false, true},
                                           SaveCase{"Data", false, false}));

TEST_F(ReportEditWindowTest, SaveThatFailsSaysSoAndAnUnreadableParamFileIsNeverSavedOver)
{
    TreeNode* node = addReport("bad", {"select 1"});
    tree::TReportNode* report = reportOf(node);
    {
        QFile file(report->ParamFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // "damaged" can't be read as a param table, which the open below must report.
        file.write("damaged");
    }
    test::ScriptedPrompter prompter;
    TfrmReportEdit* window = open(node);
    // Opening reports the unreadable file once, in a message that names its path.
    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_TRUE(prompter.messages()[0].contains(report->ParamFile));
    prompter.clear();
    showPage(window, "Params");
    window->acSave()->trigger();
    // The Params page refuses to save over the file it couldn't read, and the damaged bytes stay.
    EXPECT_EQ(prompter.messages(), QStringList{"Can't save report!"});
    EXPECT_EQ(contents(report->ParamFile), "damaged");

    // The SQL page into a file that can't be written.
    prompter.clear();
    report->SqlFile = reports::ReportsFolder(); // a folder, no file
    showPage(window, "SQL");
    window->acSave()->trigger();
    EXPECT_EQ(prompter.messages(), QStringList{"Can't save report!"});
}

// ---- the Data page --------------------------------------------------------------------------------------

TEST_F(ReportEditWindowTest, RunSqlRunsTheSavedSqlAndShowsItsColumnsWithAFooter)
{
    test::ScriptedPrompter prompter;
    TreeNode* node = addReport("data", {"select id, name from t where id <= <P>lim<\\P> order by id"},
                               {ReportParam{1, "lim", "Number", "2", "Up to"}});
    TfrmReportEdit* window = open(node);
    // This unsaved text is ignored by Run SQL!, which runs the report's saved SQL.
    window->cxSql()->setText("select name from t where id = 3");
    showPage(window, "Data");
    // The saved SQL has one parameter, "lim". Answering 2 gives the rows with id 1 and 2.
    prompter.answerText("2");
    click(window, "btnRunSql");
    grid::ResultModel* result = window->resultModel();
    ASSERT_EQ(result->columnCount(), 2);
    EXPECT_EQ(result->headerData(1, Qt::Horizontal).toString(), "name");
    ASSERT_EQ(result->rowCount(), 2);
    EXPECT_EQ(result->data(result->index(1, 1)).toString(), "two");

    // Summing column 0 over ids 1 and 2 gives "SUM=3".
    window->resultFooter()->setSummary(0, reports::ResultFooter::Summary::Sum);
    EXPECT_EQ(window->resultFooter()->text(0), "SUM=3");

    // Saved, the new text runs, its one column replaces the two, and the
    // footer keeps the summaries of columns by their caption.
    showPage(window, "SQL");
    window->acSave()->trigger();
    showPage(window, "Data");
    // The saved query has no marked names, so it runs without a prompt. The one scripted answer
    // has already been used.
    click(window, "btnRunSql");
    ASSERT_EQ(result->columnCount(), 1);
    EXPECT_EQ(result->data(result->index(0, 0)).toString(), "three");
    // Column 0 is now "name", not "id", so the Sum kept for the "id" caption doesn't apply and the
    // footer is empty.
    EXPECT_EQ(window->resultFooter()->text(0), "");
    EXPECT_EQ(prompter.messages(), QStringList{});
}

// ---- the double-click -----------------------------------------------------------------------------------

struct FireCase
{
    // This value is written into options().FireReport before the double-click.
    int fireReport;
    bool editWindow;
    // This says whether the designer should open and leave a layout file behind.
    bool layoutMade;
    // This says whether a layout file is written beforehand and the preview should open.
    bool preview;
};

void PrintTo(const FireCase& c, std::ostream* os)
{
    *os << "FireReport " << c.fireReport;
}

class ReportFireTest : public ReportEditWindowTest, public ::testing::WithParamInterface<FireCase>
{};

TEST_P(ReportFireTest, DoubleClickDoesWhatTheSettingSays)
{
    const FireCase& c = GetParam();
    putTemplate();
    TreeNode* node = addReport("fire", {"select * from t where id = <P>id<\\P>"},
                               {ReportParam{1, "id", "Number", "", "Id"}});
    tree::TReportNode* report = reportOf(node);
    // The preview case needs a layout on disk before the double-click.
    if (c.preview) {
        QFile file(report->FrfFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(ownLayout());
    }
    store::options().FireReport = c.fireReport;
    test::ScriptedPrompter prompter;
    // Both the designer and the preview run the report, which asks once for the "Id" parameter.
    const bool runs = c.layoutMade || c.preview;
    if (runs)
        prompter.answerText("1");
    bool previewShown = false;
    if (c.preview)
        test::whenShown<reports::ReportPreviewWindow>([&](reports::ReportPreviewWindow* preview) {
            previewShown = true;
            preview->reject();
        });
    bool designerShown = false;
    if (c.layoutMade)
        test::whenShown<reports::ReportDesignerWindow>([&](reports::ReportDesignerWindow* designer) {
            designerShown = true;
            designer->reject();
        });
    sent();
    windows.OpenReportNode(node);
    EXPECT_EQ(designerShown, c.layoutMade);

    EXPECT_EQ(area.subWindowList().size(), c.editWindow ? 1 : 0);
    EXPECT_EQ(report->ReportShown, c.editWindow);
    // A layout file exists afterwards only if the designer made one or the preview case wrote one.
    EXPECT_EQ(QFileInfo::exists(report->FrfFile), c.layoutMade || c.preview);
    EXPECT_EQ(previewShown, c.preview);
    EXPECT_EQ(prompter.texts(), runs ? QStringList{"Id"} : QStringList{});
    EXPECT_EQ(sent().size() > 0, runs);
}

// Setting 1 opens the edit window, 2 makes a layout in the designer and 3 previews an existing
// layout. Settings 0 and 4 do none of these.
INSTANTIATE_TEST_SUITE_P(Settings, ReportFireTest,
                         ::testing::Values(FireCase{1, true, false, false}, FireCase{2, false, true, false},
                                           FireCase{3, false, false, true}, FireCase{0, false, false, false},
                                           FireCase{4, false, false, false}));

} // namespace
