#pragma once

#include <QFont>
#include <QImage>
#include <QString>
#include <QStringList>

#include <vector>

class QAbstractItemModel;
class QDateTime;
class QPrinter;
class QTableView;
class QWidget;

namespace db {
class Connection;
}

namespace grid {

// A grid as it prints: the model's rows in the view's order, the columns the
// view shows with their widths on screen, the view's font. The model is read
// while the pages are drawn, so it must outlive the print.
struct PrintGrid
{
    const QAbstractItemModel* model = nullptr;
    std::vector<int> columns;
    std::vector<int> widths; // screen pixels, one per entry of `columns`
    QFont font;
    int screenDpi = 96;
};
PrintGrid printGridOf(const QTableView& view);

// One print: the page header and footer on every page, then either a grid
// (below an optional report title) or a block of text.
//
// Pages are A4 portrait. A grid has margins of 12.7 mm left, right and
// bottom and 25 mm at the top; text has 12.7 mm all round. The header band
// runs from 6.35 mm below the paper's top edge down to the top margin: its
// picture stretched over it, its text (Tahoma 12 pt bold) at its bottom. The
// footer band runs from the bottom margin to 6.35 mm above the paper's edge.
struct PrintJob
{
    enum class Body
    {
        Grid,
        Text,
    };
    Body body = Body::Grid;
    QString documentName; // the print job's name ("Table", ...)
    QString creator;      // the document's creator; empty: the application
    QString header;       // page header, left: the printing window's caption
    QString footer;       // page footer, left
    QImage logo;          // the header band's background; null: none
    QString title;        // above the grid on the first page (Courier New 8 pt); may be empty
    PrintGrid grid;       // Body::Grid
    QStringList text;     // Body::Text: the lines, wrapped at the page's width
};

// The footer of a print from a window on `connection`: the login name,
// " @ ", the host, ",  " and the date and time in the system's short date and
// long time format. No connection: empty name and host.
QString printFooter(const QString& user, const QString& host, const QDateTime& when);
QString printFooter(const db::Connection* connection);

// The page header's picture: "LogoPrint.bmp" from the program folder when it
// is there; otherwise the picture an earlier print since the program started
// loaded, if any.
QImage printLogo();

// Paper, orientation, margins, document name and creator for `job`.
void setUpPrinter(QPrinter& printer, const PrintJob& job);
// Draws every page of `job` on `printer` with the printer's current page
// layout. False when the printer can't be painted on (an output file that
// can't be written, say).
bool renderPrint(const PrintJob& job, QPrinter& printer);
// Shows the job's preview modally; printing starts from the preview.
void previewPrint(const PrintJob& job, QWidget* parent);

} // namespace grid
