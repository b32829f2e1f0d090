// Export and Print in the table window, the SQL window and the structure
// window, against the sandbox server: the commands on their toolbars, the
// files they write and what the print preview sends to a PDF printer.
#include "export_readers.h"
#include "pdf_reader.h"

#include "admin/table_structure_window.h"
#include "grid/grid_export.h"
#include "sql/sql_editor.h"
#include "sql/sql_window.h"
#include "support/when_shown.h"
#include "tables/table_test_support.h"

#include <QMenu>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>

namespace {

// Notes what each save dialog offered besides its title.
class SaveDialogPrompter : public test::ScriptedPrompter
{
public:
    // Every path a save dialog proposed, in the order the dialogs asked; the tests compare it with
    // a one-element list, so an extra or missing dialog also fails the check.
    QStringList suggested;
    // Records the proposed path, then passes the call on so the answer scripted with answerFile is
    // still returned to the window.
    std::optional<QString> saveFile(const QString& caption, const QString& suggestedPath,
                                    const QString& filter) override
    {
        suggested << suggestedPath;
        return ScriptedPrompter::saveFile(caption, suggestedPath, filter);
    }
};

// Keeps the actions' order, so comparing with a QStringList checks the order of the formats as
// well as which formats appear.
QStringList captionsOf(const QList<QAction*>& actions)
{
    QStringList captions;
    for (const QAction* a : actions)
        captions << a->text();
    return captions;
}

// Fixture for the three windows: the base class supplies the server tree, the MDI area and the
// prompter, and this class adds a temporary folder that receives every exported or printed file.
class OutputWindowsTest : public tabletest::TableWindowTest
{
protected:
    void SetUp() override
    {
        TableWindowTest::SetUp();
        // Each output path is built from dir, so the test stops here if the folder could not be
        // made.
        ASSERT_TRUE(dir.isValid());
        // "order archive" contains a space, which is why the SQL window test quotes it with
        // backticks.
        tabletest::copySampleTables(
            {QStringLiteral("customers"), QStringLiteral("products"), QStringLiteral("order archive")});
    }

    // The database node is taken as the server node's first child; the SQL window is pointed at it
    // to run its queries.
    tree::TDatabaseNode* database() const { return serverNode->child(0)->objectAs<tree::TDatabaseNode>(); }

    // Triggers `print` and prints from its preview to a PDF file, as the
    // user's Print button in the preview would.
    QString printFromPreview(QAction* print, const QString& name)
    {
        // The caller's name becomes the file name, so each step of a loop leaves its own PDF.
        const QString path = dir.filePath(name + QStringLiteral(".pdf"));
        bool shown = false;
        // The callback is registered before print->trigger(), which opens the preview. It points
        // the preview's own printer at a PDF file, prints the pages and rejects the dialog so the
        // trigger returns.
        test::whenShown<QPrintPreviewDialog>([&](QPrintPreviewDialog* preview) {
            shown = true;
            QPrinter* printer = preview->printer();
            printer->setOutputFormat(QPrinter::PdfFormat);
            printer->setOutputFileName(path);
            // If the preview has no page widget, nothing is printed; shown still becomes true, and
            // only the later reads of the PDF fail.
            if (auto* pages = preview->findChild<QPrintPreviewWidget*>())
                pages->print();
            preview->reject();
        });
        print->trigger();
        // shown stays false when the action opened no preview; the path is still returned, and the
        // PDF reads that follow fail as well.
        EXPECT_TRUE(shown);
        return path;
    }

    QString footerStart() const
    {
        // Text expected at the start of the printed footer: the sandbox user, " @ ", the sandbox
        // host, then a comma.
        return test::sandbox().user + QStringLiteral(" @ ") + test::sandbox().host + QLatin1Char(',');
    }

    // Removed with the fixture, which deletes every export and PDF the test wrote.
    QTemporaryDir dir;
};

TEST_F(OutputWindowsTest, TheTableWindowExportsAndPrintsItsRowsInTheGridsOrder)
{
    tables::TfrmTable* window = openTable(QStringLiteral("order archive"));
    ASSERT_NE(window, nullptr);
    auto* btnExport = window->toolBar()->findChild<QToolButton*>(QStringLiteral("btnExport"));
    ASSERT_NE(btnExport, nullptr);
    EXPECT_TRUE(btnExport->isVisible());
    // The export menu offers four formats in this exact order.
    EXPECT_EQ(captionsOf(btnExport->menu()->actions()),
              (QStringList{QStringLiteral("Excel"), QStringLiteral("HTML"), QStringLiteral("XML"),
                           QStringLiteral("Text")}));
    QWidget* btnPrint = window->toolBar()->widgetForAction(window->acPrint);
    ASSERT_NE(btnPrint, nullptr);
    EXPECT_TRUE(btnPrint->isVisible() && window->acPrint->isEnabled());

    // Sorting by the first column (id) in descending order makes grid order differ from stored
    // order, so both the export and the printout must follow the grid.
    window->model()->sort(0, Qt::DescendingOrder);
    {
        SaveDialogPrompter save;
        // The answer has no extension, yet the file read back is archive.txt, so the text export
        // adds ".txt" to the chosen name.
        save.answerFile(dir.filePath(QStringLiteral("archive")));
        window->acExportText->trigger();
        EXPECT_EQ(save.texts(), QStringList{QStringLiteral("Export table to Text file")});
        // The table's own name is proposed as the file name.
        EXPECT_EQ(save.suggested, QStringList{QStringLiteral("order archive")});
    }
    const exporttest::Sheet sheet = exporttest::readText(dir.filePath(QStringLiteral("archive.txt")));
    EXPECT_EQ(sheet.captions,
              (QStringList{QStringLiteral("id"), QStringLiteral("archived_on"), QStringLiteral("total")}));
    // All 25 sample rows are exported; because of the descending sort the first row is id 25.
    ASSERT_EQ(sheet.rows.size(), 25u);
    EXPECT_EQ(sheet.rows.front(),
              (QStringList{QStringLiteral("25"), QStringLiteral("2023-01-26"), QStringLiteral("312.50")}));

    const QString pdf = printFromPreview(window->acPrint, QStringLiteral("table"));
    EXPECT_TRUE(printtest::pdfInfo(pdf, QStringLiteral("Page size")).contains(QStringLiteral("(A4)")));
    const QString text = printtest::pdfText(pdf).simplified();
    EXPECT_TRUE(text.contains(window->windowTitle())) << text.left(300).toStdString();
    EXPECT_TRUE(text.contains(footerStart()));
    // In the grid's order: id 25 first.
    const qsizetype last = text.indexOf(QStringLiteral("id archived_on total 25 2023-01-26 312.50"));
    // The leading space stops this from matching inside a row such as "21 …". last is the position
    // of id 25, first that of id 1, named by their stored order.
    const qsizetype first = text.indexOf(QStringLiteral(" 1 2023-01-02 12.50"));
    EXPECT_TRUE(last >= 0 && first > last) << text.toStdString();
}

TEST_F(OutputWindowsTest, TheSqlWindowPrintsItsTextUntilItsGridHoldsRows)
{
    // The SQL window is built with default services and handed to the MDI area, which then owns
    // it.
    auto* window = new sql::TfrmSql(sql::SqlWindowServices{});
    window->setWindowTitle(QStringLiteral("SQL - totals"));
    window->setDatabaseNode(database());
    area.addSubWindow(window)->show();
    // The SQL window's actions are looked up by object name.
    auto* print = window->findChild<QAction*>(QStringLiteral("acPrint"));
    ASSERT_NE(print, nullptr);
    auto* btnExport = window->findChild<QToolButton*>(QStringLiteral("btnExport"));
    ASSERT_NE(btnExport, nullptr);
    EXPECT_EQ(captionsOf(btnExport->menu()->actions()),
              (QStringList{QStringLiteral("Excel"), QStringLiteral("HTML"), QStringLiteral("XML"),
                           QStringLiteral("Text")}));
    auto* execute = window->findChild<QAction*>(QStringLiteral("acExecuteSql"));

    // A step's name is used both as the trace label and as the PDF file name.
    struct Step
    {
        const char* name;
        QStringList sql;
        bool run;
        bool grid; // the grid prints, with the SQL as its title
    };
    const QString select = QStringLiteral("select id, total from `order archive`");
    // The steps run in order on one window, so state carries over. "never run" prints only the
    // text. "rows" runs the query and prints the grid. "no rows" runs a query with an empty
    // result, and printing falls back to the text even though the grid held rows in the step
    // before.
    const Step steps[] = {
        {"never run",
         {QStringLiteral("# archive totals"), select + QStringLiteral(" where id <= 3;")},
         false,
         false},
        {"rows",
         {QStringLiteral("# archive totals"), select + QStringLiteral(" where id <= 3;")},
         true,
         true},
        {"no rows",
         {QStringLiteral("# archive totals"), select + QStringLiteral(" where id > 1000;")},
         true,
         false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        window->editor()->setLines(step.sql);
        if (step.run)
            execute->trigger();
        // The fixture's prompter showed no message, so running the SQL reported no error.
        EXPECT_TRUE(prompter.messages().isEmpty()) << prompter.messages().join('|').toStdString();
        const QString text =
            printtest::pdfText(printFromPreview(print, QLatin1String(step.name))).simplified();
        EXPECT_TRUE(text.contains(QStringLiteral("SQL - totals")));
        EXPECT_TRUE(text.contains(footerStart()));
        EXPECT_TRUE(text.contains(QStringLiteral("# archive totals")));
        // The last SQL line is printed in every step, including when the grid prints, because the
        // SQL becomes the grid's title.
        EXPECT_TRUE(text.contains(step.sql.last())) << text.toStdString();
        // Ids 1 to 3 with totals 12.50, 25.00 and 37.50, preceded by the column headers, on one
        // simplified line; this text appears exactly when the grid prints.
        EXPECT_EQ(text.contains(QStringLiteral("id total 1 12.50 2 25.00 3 37.50")), step.grid)
            << text.toStdString();
    }

    // Export: the dataset's titles; a window never saved offers no name.
    window->editor()->setLines({select + QStringLiteral(" where id <= 2;")});
    // The query runs first so that the dataset holds the two rows the XML export must contain.
    execute->trigger();
    SaveDialogPrompter save;
    save.answerFile(dir.filePath(QStringLiteral("totals.xml")));
    window->findChild<QAction*>(QStringLiteral("acExportXML"))->trigger();
    EXPECT_EQ(save.texts(), QStringList{QStringLiteral("Export dataset to XML")});
    // A window that was never saved proposes an empty file name.
    EXPECT_EQ(save.suggested, QStringList{QString()});
    EXPECT_EQ(exporttest::readXml(dir.filePath(QStringLiteral("totals.xml"))).rows,
              (std::vector<QStringList>{{QStringLiteral("1"), QStringLiteral("12.50")},
                                        {QStringLiteral("2"), QStringLiteral("25.00")}}));
}

TEST_F(OutputWindowsTest, TwoStructureWindowsEachPrintTheirOwnGrid)
{
    // Each window shows a different table, so a print taken from the wrong window's grid can be
    // detected.
    admin::TfrmTableStruct* customers =
        admin::OpenTableStructure(services, addTableNode(QStringLiteral("customers")));
    admin::TfrmTableStruct* products =
        admin::OpenTableStructure(services, addTableNode(QStringLiteral("products")));
    ASSERT_TRUE(customers && products);
    // Print follows the field commands after a separator.
    const QList<QAction*> bar = customers->toolBar()->actions();
    ASSERT_GE(bar.size(), 2);
    // The separator sits directly before the last toolbar action.
    EXPECT_TRUE(bar[bar.size() - 2]->isSeparator());
    EXPECT_EQ(bar.last(), customers->acPrint);
    EXPECT_EQ(customers->acPrint->text(), QStringLiteral("Print"));

    struct Expect
    {
        admin::TfrmTableStruct* window;
        const char* own;
        const char* other;
    };
    // Each entry pairs a field only its own table has (email in customers, sku in products) with
    // the other table's field, which must not appear in the printout.
    for (const Expect& e : {Expect{customers, "email", "sku"}, Expect{products, "sku", "email"}}) {
        SCOPED_TRACE(e.own);
        const QString pdf = printFromPreview(e.window->acPrint, QLatin1String(e.own));
        const QString text = printtest::pdfText(pdf).simplified();
        EXPECT_TRUE(text.contains(e.window->windowTitle())) << text.toStdString();
        EXPECT_TRUE(text.contains(footerStart()));
        EXPECT_TRUE(text.contains(QLatin1String(e.own)));
        EXPECT_FALSE(text.contains(QLatin1String(e.other)));
        // The PDF's metadata title and creator are fixed and do not depend on the table.
        EXPECT_EQ(printtest::pdfInfo(pdf, QStringLiteral("Title")), QStringLiteral("Table structure"));
        EXPECT_EQ(printtest::pdfInfo(pdf, QStringLiteral("Creator")), QStringLiteral("Penwick"));
    }
}

} // namespace
