/*
 * Prints a text block or a grid to a QPrinter, and shows a print preview. setUpPrinter() sets an
 * A4 portrait layout with millimetre margins in full-page mode. renderPrint() then opens a painter
 * on the printer and builds a Pager, which works out the body and the header and footer bands in
 * device pixels, draws the logo, header and footer on each page it starts, and tracks how far down
 * the body the drawing has come. drawLines() wraps text and GridPainter draws a caption row and
 * the cells; both ask the Pager for room and call nextPage() when a line or row won't fit.
 * printGridOf(), printFooter() and printLogo() gather a job's inputs from a view, a connection and
 * the program folder.
 */
#include "grid/grid_print.h"

#include "db/connection.h"
#include "grid/grid_export.h"
#include "store/options.h"
#include "ui/prompter.h"

#include <QAbstractItemModel>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QLocale>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTableView>
#include <QTextLayout>

#include <algorithm>

namespace grid {

namespace {

// Distance from the paper edge to the header band's top and to the footer band's bottom.
constexpr double kBandOffsetMm = 6.35;
constexpr double kSideMarginMm = 12.7;
// Used as the top margin for grid jobs only. The header band runs from kBandOffsetMm down to the
// body's top, so this taller margin gives a taller header band.
constexpr double kGridTopMarginMm = 25.0;
constexpr double kCellPaddingMm = 0.8;
constexpr double kTitleGapMm = 3.0;
constexpr int kHeaderPoints = 12;
constexpr int kTitlePoints = 8;
constexpr int kTextPoints = 9;
constexpr int kFooterPoints = 8;
// The number of spaces a tab becomes when text is wrapped.
constexpr int kTabWidth = 4;
const QColor kAlternateRow(0xF4, 0xF4, 0xFF);
const QColor kCaptionFill(0xE8, 0xE8, 0xE8);
const QColor kGridLine(0xB0, 0xB0, 0xB0);

QFont makeFont(const QString& family, int points, bool bold, QFont::StyleHint hint)
{
    QFont font(family);
    font.setStyleHint(hint);
    font.setPointSize(points);
    font.setBold(bold);
    return font;
}

QFont headerFont()
{
    return makeFont(QStringLiteral("Tahoma"), kHeaderPoints, true, QFont::SansSerif);
}

QFont footerFont()
{
    return makeFont(QStringLiteral("Tahoma"), kFooterPoints, false, QFont::SansSerif);
}

QFont courier(int points, bool bold)
{
    return makeFont(QStringLiteral("Courier New"), points, bold, QFont::TypeWriter);
}

// The TextAlignmentRole value may come as a plain int or as a Qt::Alignment. An invalid value
// means left-aligned and vertically centred.
Qt::Alignment alignmentOf(const QVariant& value)
{
    if (!value.isValid())
        return Qt::AlignLeft | Qt::AlignVCenter;
    if (value.typeId() == QMetaType::Int)
        return Qt::Alignment(value.toInt());
    return value.value<Qt::Alignment>();
}

// One cell's text on one line, as the grid shows it.
QString oneLine(QString text)
{
    // Each of these characters becomes one space, so \r\n becomes two spaces; nothing is removed
    // and the length stays the same.
    for (QChar& c : text) {
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char('\t'))
            c = QLatin1Char(' ');
    }
    return text;
}

// Lays out the pages: header and footer bands, the body between the
// margins and how far down the body the drawing has come.
class Pager
{
public:
    // Converts the page layout to device pixels: body_ is the paper minus the margins. The header
    // band runs from kBandOffsetMm down to the body top, and the footer band from the body bottom
    // to kBandOffsetMm above the paper's bottom. std::max gives an empty band rather than an
    // inverted one when a margin is smaller than that offset. For example, a 25 mm top margin
    // gives an 18.65 mm header band, and a 12.7 mm bottom margin gives a 6.35 mm footer band.
    Pager(const PrintJob& job, QPrinter& printer, QPainter& painter)
        : job_(job), printer_(printer), painter_(painter), resolution_(printer.resolution())
    {
        const QPageLayout layout = printer.pageLayout();
        const QRectF paper = layout.fullRectPixels(resolution_);
        const QMarginsF margins = layout.margins(QPageLayout::Millimeter);
        body_ = QRectF(QPointF(mm(margins.left()), mm(margins.top())),
                       QPointF(paper.width() - mm(margins.right()), paper.height() - mm(margins.bottom())));
        const qreal band = mm(kBandOffsetMm);
        headerBand_ =
            QRectF(QPointF(body_.left(), band), QPointF(body_.right(), std::max(body_.top(), band)));
        footerBand_ = QRectF(QPointF(body_.left(), body_.bottom()),
                             QPointF(body_.right(), std::max(body_.bottom(), paper.height() - band)));
        // Draws the first page's bands, so the painter must already be active when the Pager is
        // built.
        startPage();
    }

    // For example, at 600 dpi, 12.7 mm is 12.7 * 600 / 25.4 = 300 pixels.
    qreal mm(double millimetres) const { return millimetres * resolution_ / 25.4; }
    QPainter& painter() { return painter_; }
    QPaintDevice* device() { return &printer_; }
    const QRectF& body() const { return body_; }
    qreal y() const { return y_; }
    void advance(qreal height) { y_ += height; }
    qreal room() const { return body_.bottom() - y_; }
    // True while nothing has gone into this page's body yet. Callers then draw even without room,
    // because a new page would offer no more room than this one.
    bool atPageTop() const { return y_ <= body_.top(); }

    void nextPage()
    {
        // Ends the current page and draws the next page's bands; startPage() moves y_ back to the
        // body top.
        printer_.newPage();
        startPage();
    }

private:
    void startPage()
    {
        y_ = body_.top();
        // The logo is scaled to fill the whole header band, and the header text is then drawn over
        // it at the bottom left.
        if (!job_.logo.isNull())
            painter_.drawImage(headerBand_, job_.logo);
        const QFont header = headerFont();
        painter_.setFont(header);
        painter_.setPen(Qt::black);
        const QFontMetricsF metrics(header, &printer_);
        // Both the header and footer texts are cut with an ellipsis to the band's width, measured
        // with the printer's font metrics.
        painter_.drawText(headerBand_, int(Qt::AlignLeft | Qt::AlignBottom),
                          metrics.elidedText(job_.header, Qt::ElideRight, headerBand_.width()));
        const QFont footer = footerFont();
        painter_.setFont(footer);
        painter_.drawText(
            footerBand_, int(Qt::AlignLeft | Qt::AlignVCenter),
            QFontMetricsF(footer, &printer_).elidedText(job_.footer, Qt::ElideRight, footerBand_.width()));
    }

    const PrintJob& job_;
    QPrinter& printer_;
    QPainter& painter_;
    int resolution_;
    QRectF body_;
    QRectF headerBand_;
    QRectF footerBand_;
    qreal y_ = 0;
};

// The lines wrapped to `width`; an empty line stays.
QStringList wrapped(const QStringList& lines, const QFont& font, qreal width, QPaintDevice* device)
{
    QStringList out;
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    for (const QString& line : lines) {
        QString text = line;
        // Before measuring, tabs become kTabWidth spaces and carriage returns are dropped. A line
        // left empty is kept as one blank line rather than being laid out.
        text.replace(QLatin1Char('\t'), QString(kTabWidth, QLatin1Char(' ')));
        text.remove(QLatin1Char('\r'));
        if (text.isEmpty()) {
            out << QString();
            continue;
        }
        QTextLayout layout(text, font, device);
        layout.setTextOption(option);
        layout.beginLayout();
        // Each QTextLine takes as much of the text as fits the width, and a word longer than the
        // width is broken anywhere. The pieces are copied out as substrings of the text.
        for (QTextLine piece = layout.createLine(); piece.isValid(); piece = layout.createLine()) {
            piece.setLineWidth(width);
            out << text.mid(piece.textStart(), piece.textLength());
        }
        layout.endLayout();
    }
    return out;
}

// Text from the top of the room left, flowing onto new pages.
void drawLines(Pager& pager, const QStringList& lines, const QFont& font)
{
    const QFontMetricsF metrics(font, pager.device());
    const qreal height = metrics.lineSpacing();
    for (const QString& line : wrapped(lines, font, pager.body().width(), pager.device())) {
        // Moves to a new page when the line won't fit. On a page whose body is still empty the
        // line is drawn anyway, so the loop always makes progress.
        if (pager.room() < height && !pager.atPageTop())
            pager.nextPage();
        QPainter& painter = pager.painter();
        painter.setFont(font);
        painter.setPen(Qt::black);
        // drawText() takes the baseline, so adding the ascent puts the line's top at y.
        painter.drawText(QPointF(pager.body().left(), pager.y() + metrics.ascent()), line);
        pager.advance(height);
    }
}

class GridPainter
{
public:
    // Row and caption heights are the font heights plus one padding. Widths are scaled from the
    // screen: a 100 px column on a 96 dpi screen, printed at 600 dpi, becomes 625 px. When the
    // columns together are wider than the body, each is narrowed by the same ratio so that
    // together they fill it exactly.
    GridPainter(Pager& pager, const PrintGrid& grid)
        : pager_(pager), grid_(grid), cellFont_(grid.font), captionFont_(grid.font)
    {
        captionFont_.setBold(true);
        const QFontMetricsF cell(cellFont_, pager.device());
        const QFontMetricsF caption(captionFont_, pager.device());
        padding_ = pager.mm(kCellPaddingMm);
        rowHeight_ = cell.height() + padding_;
        captionHeight_ = caption.height() + padding_;
        // The grid's widths on paper, narrowed to the page when wider.
        const qreal scale = pager.device()->logicalDpiX() / qreal(std::max(1, grid.screenDpi));
        qreal total = 0;
        for (size_t i = 0; i < grid.columns.size(); ++i) {
            // A column without a recorded width takes 100, and widths below 1 count as 1, so every
            // column keeps some width.
            const int width = i < grid.widths.size() ? grid.widths[i] : 100;
            widths_.push_back(std::max(1, width) * scale);
            total += widths_.back();
        }
        if (total > pager.body().width()) {
            for (qreal& w : widths_)
                w *= pager.body().width() / total;
        }
    }

    void draw()
    {
        if (!grid_.model || grid_.columns.empty())
            return;
        // Starts a new page unless the captions and at least one row fit, so a caption row never
        // ends a page on its own. On an empty page it draws anyway.
        if (pager_.room() < captionHeight_ + rowHeight_ && !pager_.atPageTop())
            pager_.nextPage();
        drawCaptions();
        const int rows = grid_.model->rowCount();
        for (int row = 0; row < rows; ++row) {
            // After each page break the caption row is drawn again.
            if (pager_.room() < rowHeight_) {
                pager_.nextPage();
                drawCaptions();
            }
            drawRow(row);
        }
    }

private:
    // The line is one tenth of a millimetre wide, but never thinner than one device pixel.
    QPen linePen() const { return QPen(kGridLine, std::max(1.0, pager_.mm(0.1))); }

    void drawCaptions()
    {
        QPainter& painter = pager_.painter();
        painter.setFont(captionFont_);
        const QFontMetricsF metrics(captionFont_, pager_.device());
        qreal x = pager_.body().left();
        for (size_t i = 0; i < grid_.columns.size(); ++i) {
            const QRectF cell(x, pager_.y(), widths_[i], captionHeight_);
            painter.fillRect(cell, kCaptionFill);
            painter.setPen(linePen());
            painter.drawRect(cell);
            painter.setPen(Qt::black);
            const QString caption = oneLine(
                grid_.model->headerData(grid_.columns[i], Qt::Horizontal, Qt::DisplayRole).toString());
            const QRectF inside = cell.adjusted(padding_, 0, -padding_, 0);
            painter.drawText(inside, int(Qt::AlignLeft | Qt::AlignVCenter),
                             metrics.elidedText(caption, Qt::ElideRight, inside.width()));
            x += widths_[i];
        }
        pager_.advance(captionHeight_);
    }

    void drawRow(int row)
    {
        QPainter& painter = pager_.painter();
        painter.setFont(cellFont_);
        const QFontMetricsF metrics(cellFont_, pager_.device());
        qreal x = pager_.body().left();
        for (size_t i = 0; i < grid_.columns.size(); ++i) {
            const QModelIndex index = grid_.model->index(row, grid_.columns[i]);
            const QRectF cell(x, pager_.y(), widths_[i], rowHeight_);
            // A background from the model wins. Otherwise odd rows (the second, fourth, and so on)
            // get the alternate tint.
            const QVariant background = index.data(Qt::BackgroundRole);
            if (background.canConvert<QBrush>() && background.isValid())
                painter.fillRect(cell, background.value<QBrush>());
            else if (row % 2 == 1)
                painter.fillRect(cell, kAlternateRow);
            painter.setPen(linePen());
            painter.drawRect(cell);
            const QVariant foreground = index.data(Qt::ForegroundRole);
            painter.setPen(foreground.isValid() ? foreground.value<QBrush>().color() : QColor(Qt::black));
            // A cell with a check state is drawn as a box instead of text. Only Qt::Checked draws
            // the tick, so a partially checked cell shows an empty box.
            const QVariant check = index.data(Qt::CheckStateRole);
            if (check.isValid()) {
                drawCheck(cell, check.value<Qt::CheckState>() == Qt::Checked, metrics.height());
            } else {
                const QRectF inside = cell.adjusted(padding_, 0, -padding_, 0);
                const QString text = oneLine(index.data(Qt::DisplayRole).toString());
                // The text uses the model's alignment. It is put on one line and cut with an
                // ellipsis to the padded width.
                painter.drawText(inside, int(alignmentOf(index.data(Qt::TextAlignmentRole))),
                                 metrics.elidedText(text, Qt::ElideRight, inside.width()));
            }
            x += widths_[i];
        }
        pager_.advance(rowHeight_);
    }

    void drawCheck(const QRectF& cell, bool checked, qreal size)
    {
        QPainter& painter = pager_.painter();
        const qreal side = size * 0.7;
        // The box is a square 70% of the font height, centred in the cell. The tick is two strokes
        // through points at fixed fractions of the box's side.
        const QRectF box(cell.center().x() - side / 2, cell.center().y() - side / 2, side, side);
        painter.setPen(QPen(Qt::black, std::max(1.0, pager_.mm(0.15))));
        painter.drawRect(box);
        if (checked) {
            painter.drawLine(QPointF(box.left() + side * 0.2, box.top() + side * 0.55),
                             QPointF(box.left() + side * 0.42, box.bottom() - side * 0.2));
            painter.drawLine(QPointF(box.left() + side * 0.42, box.bottom() - side * 0.2),
                             QPointF(box.right() - side * 0.15, box.top() + side * 0.2));
        }
    }

    Pager& pager_;
    const PrintGrid& grid_;
    QFont cellFont_;
    QFont captionFont_;
    qreal padding_ = 0;
    qreal rowHeight_ = 0;
    qreal captionHeight_ = 0;
    std::vector<qreal> widths_;
};

} // namespace

// Records the view's shown columns with their on-screen widths, its font and its screen DPI;
// GridPainter later scales these to the printer.
PrintGrid printGridOf(const QTableView& view)
{
    PrintGrid grid;
    grid.model = view.model();
    grid.columns = shownColumns(view);
    for (int column : grid.columns)
        grid.widths.push_back(view.columnWidth(column));
    grid.font = view.font();
    grid.screenDpi = view.logicalDpiX();
    return grid;
}

// Builds the user, then " @ ", the host, a comma and two spaces, then the date in the system
// locale's short form and the time in its long form.
QString printFooter(const QString& user, const QString& host, const QDateTime& when)
{
    const QLocale locale = QLocale::system();
    return user + QStringLiteral(" @ ") + host + QStringLiteral(",  ") +
           locale.toString(when.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
           locale.toString(when.time(), QLocale::LongFormat);
}

QString printFooter(const db::Connection* connection)
{
    // A null connection gives an empty user and host, which leaves " @ ,  " before the date.
    return printFooter(connection ? connection->user() : QString(),
                       connection ? connection->hostName() : QString(), QDateTime::currentDateTime());
}

QImage printLogo()
{
    // Kept once loaded: a later print without the file still shows it.
    static QImage loaded;
    const QString path = QDir(store::programFolder()).filePath(QStringLiteral("LogoPrint.bmp"));
    // A missing file, or one that fails to load, leaves the previously loaded image. Until one
    // loads, the result is a null image, which startPage() skips.
    if (QFileInfo::exists(path)) {
        const QImage image(path);
        if (!image.isNull())
            loaded = image;
    }
    return loaded;
}

void setUpPrinter(QPrinter& printer, const PrintJob& job)
{
    // Grid jobs get the taller top margin. Both kinds of job are A4 portrait with kSideMarginMm on
    // the other sides.
    const double top = job.body == PrintJob::Body::Grid ? kGridTopMarginMm : kSideMarginMm;
    QPageLayout layout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                       QMarginsF(kSideMarginMm, top, kSideMarginMm, kSideMarginMm), QPageLayout::Millimeter);
    // The bands lie inside the margins: the painter works on the whole paper.
    layout.setMode(QPageLayout::FullPageMode);
    printer.setPageLayout(layout);
    // Puts the painter's origin at the paper's corner, which matches Pager's use of the full paper
    // rectangle.
    printer.setFullPage(true);
    printer.setDocName(job.documentName);
    if (!job.creator.isEmpty())
        printer.setCreator(job.creator);
}

bool renderPrint(const PrintJob& job, QPrinter& printer)
{
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    // The Pager's constructor draws the first page's bands, so it must come after begin().
    Pager pager(job, printer, painter);
    if (job.body == PrintJob::Body::Text) {
        drawLines(pager, job.text, courier(kTextPoints, false));
    } else {
        // A grid title is printed line by line in small Courier, followed by a gap before the
        // grid.
        if (!job.title.isEmpty()) {
            drawLines(pager, job.title.split(QLatin1Char('\n')), courier(kTitlePoints, false));
            pager.advance(pager.mm(kTitleGapMm));
        }
        GridPainter(pager, job.grid).draw();
    }
    // end() reports whether the printer finished, and that result is what the caller receives.
    return painter.end();
}

void previewPrint(const PrintJob& job, QWidget* parent)
{
    QPrinter printer(QPrinter::HighResolution);
    setUpPrinter(printer, job);
    QPrintPreviewDialog preview(&printer, parent);
    // The preview emits this whenever it needs pages, including when printing from the dialog, and
    // each call renders the whole job onto the given printer. job is captured by reference, which
    // holds because exec() returns before this function does.
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview, [&job](QPrinter* target) {
        if (!renderPrint(job, *target)) {
            // When printing to a file, the error message names that file.
            const QString file = target->outputFileName();
            ui::prompter().error(
                file.isEmpty()
                    ? QStringLiteral("Can't print.")
                    : QStringLiteral("Can't print to the file %1.").arg(QDir::toNativeSeparators(file)));
        }
    });
    preview.exec();
}

} // namespace grid
