// The preview window as the report commands open it: PreviewReport over the
// sandbox's orders shows the modal window, the pages come in the background,
// and Export to PDF writes what the pages show (asking before it replaces a
// file).
#include "reports/layout_xml.h"
#include "reports/report_engine.h"
#include "reports/report_host.h"

#include "db/connection.h"
#include "db/result_set.h"
#include "store/options.h"
#include "support/sandbox.h"
#include "support/scripted_prompter.h"
#include "support/when_shown.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include "layout_objects.h"

namespace {

using namespace reports;

using test::textObject;

QStringList texts(const LaidOutPage& page)
{
    QStringList all;
    for (const PageItem& item : page.items)
        all << item.text;
    return all;
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(ReportPreview, ShowsThePagesAndExportsThemToPdf)
{
    auto connection = test::connectSandbox(QStringLiteral("shop"));
    const db::ResultSet rows = connection->select(
        QStringLiteral("select c.name as customer, o.id, o.status from shop.orders o "
                       "join shop.customers c on c.id = o.customer_id order by c.name, o.id"));
    ASSERT_EQ(rows.rowCount(), 3000);

    LayoutDocument doc;
    doc.pageHeader = Band{10, {textObject("All orders", 0, 0, 100, 6)}};
    doc.groups.push_back({"customer", Band{7, {textObject("[frxDBDataset.\"customer\"]", 0, 0, 120, 6)}},
                          Band{7, {textObject("[COUNT()] orders", 0, 0, 120, 6)}}});
    doc.masterData = Band{5, {textObject("[frxDBDataset.\"id\"] [frxDBDataset.\"status\"]", 10, 0, 80, 5)}};
    doc.pageFooter = Band{8, {textObject("Page [Page#] of [TotalPages#]", 0, 2, 100, 5)}};
    const QString layoutFile = store::programFolder() + "orders.fr3";
    ASSERT_TRUE(saveLayoutFile(layoutFile, doc));
    const QByteArray layoutBytes = readAll(layoutFile);

    QTemporaryDir dir;
    const QString pdf = dir.filePath("orders.pdf");
    test::ScriptedPrompter prompter;
    prompter.answerFile(pdf);            // first export: a new file
    prompter.answerFile(pdf).answerNo(); // second: exists, keep it
    bool shown = false;
    int pages = 0;
    QByteArray firstExport;
    test::whenShown<ReportPreviewWindow>([&](ReportPreviewWindow* window) {
        shown = true;
        EXPECT_EQ(window->objectName(), "ReportPreview");
        EXPECT_TRUE(window->isModal());
        ASSERT_GE(window->pageCount(), 1);
        EXPECT_EQ(window->currentPage(), 1);
        EXPECT_TRUE(texts(*window->page(1)).contains("All orders"));
        // The rest of the pages arrive while the window's event loop runs.
        EXPECT_TRUE(QTest::qWaitFor([window] { return window->layoutFinished(); }, 30000));
        pages = window->pageCount();
        EXPECT_TRUE(texts(*window->page(1)).contains(QStringLiteral("Page 1 of %1").arg(pages)));
        window->showPage(pages + 5);
        EXPECT_EQ(window->currentPage(), pages);
        EXPECT_TRUE(texts(*window->page(pages)).contains(QStringLiteral("Page %1 of %1").arg(pages)));

        window->exportPdf();
        firstExport = readAll(pdf);
        window->exportPdf();

        // Page setup's dialog, accepted as it opens, gives back the sheet it
        // was shown.
        const PageSpec before = window->pageSpec();
        test::onModal([](QDialog* dialog) { dialog->accept(); });
        window->pageSetup();
        EXPECT_TRUE(window->pageSpec() == before)
            << window->pageSpec().paper.toStdString() << " " << window->pageSpec().paperWidth << "x"
            << window->pageSpec().paperHeight << " margins " << window->pageSpec().marginLeft << " "
            << window->pageSpec().marginTop << " " << window->pageSpec().marginRight << " "
            << window->pageSpec().marginBottom;
        EXPECT_EQ(window->pageCount(), 1) << "laid out again";
        window->finishLayout();
        EXPECT_EQ(window->pageCount(), pages);

        // Page setup lays the report out again: a landscape A4 holds fewer
        // rows, so more pages, each saying so; margins that leave no room
        // are refused and the pages stay.
        PageSpec landscape = doc.page;
        landscape.orientation = Orientation::Landscape;
        ASSERT_TRUE(window->setPage(landscape));
        window->finishLayout();
        const int landscapePages = window->pageCount();
        EXPECT_GT(landscapePages, pages);
        EXPECT_EQ(window->currentPage(), 1);
        EXPECT_TRUE(texts(*window->page(1)).contains(QStringLiteral("Page 1 of %1").arg(landscapePages)));
        PageSpec noRoom = landscape;
        noRoom.marginLeft = 200;
        noRoom.marginRight = 100;
        EXPECT_FALSE(window->setPage(noRoom));
        EXPECT_EQ(window->pageCount(), landscapePages);

        // Zoom: 200% draws twice as many pixels to the millimetre as 100%.
        window->setZoomPercent(100);
        const double at100 = window->pixelsPerMm();
        window->setZoomPercent(200);
        EXPECT_DOUBLE_EQ(window->pixelsPerMm(), 2 * at100);

        // The wheel: with Ctrl one zoom step, without it past the end of a
        // page the next page, past the top the one before.
        QWidget* viewport = window->findChild<QScrollArea*>()->viewport();
        QScrollBar* bar = window->findChild<QScrollArea*>()->verticalScrollBar();
        auto wheel = [viewport](int delta, Qt::KeyboardModifiers modifiers) {
            QWheelEvent event(QPointF(50, 50), viewport->mapToGlobal(QPointF(50, 50)), QPoint(),
                              QPoint(0, delta), Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
            QApplication::sendEvent(viewport, &event);
        };
        window->setZoomPercent(100);
        wheel(120, Qt::ControlModifier);
        EXPECT_DOUBLE_EQ(window->pixelsPerMm(), 1.25 * at100);
        window->showPage(1);
        bar->setValue(bar->maximum());
        wheel(-120, Qt::NoModifier);
        EXPECT_EQ(window->currentPage(), 2);
        EXPECT_EQ(bar->value(), bar->minimum());
        wheel(120, Qt::NoModifier);
        EXPECT_EQ(window->currentPage(), 1);
        window->accept();
    });
    EXPECT_TRUE(PreviewReport(nullptr, layoutFile, rows));
    ASSERT_TRUE(shown);
    EXPECT_GT(pages, 50);
    EXPECT_EQ(prompter.texts(), (QStringList{"Export to PDF", "Export to PDF",
                                             QStringLiteral("The file %1 exists.\r\n\r\nOverwrite?").arg(pdf),
                                             "The margins leave no room on the page!"}));
    EXPECT_EQ(readAll(pdf), firstExport) << "the answer No keeps the file";
    EXPECT_EQ(readAll(layoutFile), layoutBytes) << "previewing never writes the layout";

    QProcess pdftotext;
    pdftotext.start("pdftotext", {pdf, "-"});
    ASSERT_TRUE(pdftotext.waitForFinished(60000));
    const QString text = QString::fromUtf8(pdftotext.readAllStandardOutput());
    EXPECT_EQ(text.count(u'\f'), pages);
    EXPECT_TRUE(text.contains(QStringLiteral("Page %1 of %1").arg(pages)));
    EXPECT_TRUE(text.contains(rows.text(0, 0)));
}

} // namespace
