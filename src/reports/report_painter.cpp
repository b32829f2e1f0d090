/*
 * Draws laid-out report pages, given in millimetres, through a QPainter onto the preview, a PDF
 * file or any paged device. PagePainter::paint scales the painter so that kUnitsPerMm painter
 * units make one millimetre, then draws each PageItem by its object's kind. Across pages it caches
 * a font and ascent per object and a decoded image per picture file. writePdf wraps a QSaveFile
 * and a QPdfWriter around a painting callback, so the file is only committed after painting has
 * run. One exportPdf pulls pages from the engine one at a time; the other exportPdf and paintPages
 * draw pages already held in a deque.
 */
#include "reports/report_painter.h"

#include "reports/report_text.h"

#include <QDir>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

namespace reports {

namespace {

QColor colorOf(const QString& name)
{
    // An empty colour name means no colour: transparent, so a pen or fill made from it leaves
    // nothing visible.
    return name.isEmpty() ? QColor(Qt::transparent) : QColor::fromString(name);
}

QRectF units(const QRectF& mm)
{
    // Every rectangle goes through here before drawing, so items keep their size at any
    // pixelsPerMm.
    return QRectF(mm.x() * kUnitsPerMm, mm.y() * kUnitsPerMm, mm.width() * kUnitsPerMm,
                  mm.height() * kUnitsPerMm);
}

void drawFrame(QPainter& painter, const ReportObject& object, const QRectF& r)
{
    if (object.frame == FrameNone)
        return;
    // The line width is given in millimetres and converted to painter units like the rectangle.
    painter.setPen(QPen(colorOf(object.color), object.lineWidth * kUnitsPerMm));
    // A full frame is one rectangle with no brush, so a fill painted before it stays; partial
    // frames draw each chosen side as its own line.
    if (object.frame == FrameAll) {
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(r);
        return;
    }
    if (object.frame & FrameLeft)
        painter.drawLine(r.topLeft(), r.bottomLeft());
    if (object.frame & FrameTop)
        painter.drawLine(r.topLeft(), r.topRight());
    if (object.frame & FrameRight)
        painter.drawLine(r.topRight(), r.bottomRight());
    if (object.frame & FrameBottom)
        painter.drawLine(r.bottomLeft(), r.bottomRight());
}

void drawPicture(QPainter& painter, const QImage& image, const QRectF& r)
{
    if (image.isNull() || r.width() <= 0 || r.height() <= 0)
        return;
    QSizeF size = image.size();
    // Example: a 200x100 image in a 50x50 box scales to 50x25 and is centred with 12.5 above and
    // below.
    size.scale(r.size(), Qt::KeepAspectRatio);
    const QRectF target(r.x() + (r.width() - size.width()) / 2, r.y() + (r.height() - size.height()) / 2,
                        size.width(), size.height());
    painter.drawImage(target, image);
}

} // namespace

const PagePainter::TextStyle& PagePainter::style(const ReportObject& object)
{
    // Keyed by object address, which holds while the document the items point into stays alive;
    // each style is computed once for this painter's lifetime.
    auto found = styles_.find(&object);
    if (found == styles_.end()) {
        TextStyle style;
        style.font = reportFont(object.font);
        style.ascent = QFontMetricsF(style.font).ascent();
        found = styles_.emplace(&object, std::move(style)).first;
    }
    return found->second;
}

const QImage& PagePainter::fileImage(const QString& path)
{
    auto found = files_.find(path);
    if (found == files_.end()) {
        // Relative names resolve against the picture folder, while the cache keeps the name as
        // written. A file that can't be read is cached as a null image, which drawPicture skips on
        // every later page.
        const QString file = pictureFolder_.isEmpty() || QFileInfo(path).isAbsolute()
                                 ? path
                                 : QDir(pictureFolder_).filePath(path);
        found = files_.emplace(path, QImage(file)).first;
    }
    return found->second;
}

void PagePainter::paint(QPainter& painter, const LaidOutPage& page, double pixelsPerMm)
{
    painter.save();
    // From here on coordinates are in units: pixels per millimetre divided by units per millimetre
    // gives pixels per unit.
    painter.scale(pixelsPerMm / kUnitsPerMm, pixelsPerMm / kUnitsPerMm);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // lastText and lastColor remember the font and pen colour set last, so they are not set again
    // for each item. Any drawing that changes the pen clears lastColor.
    const ReportObject* lastText = nullptr;
    QString lastColor;
    for (const PageItem& item : page.items) {
        const ReportObject& object = *item.object;
        const QRectF r = units(item.rect);
        switch (object.kind) {
        case ObjectKind::Text: {
            if (!object.fill.isEmpty())
                painter.fillRect(r, colorOf(object.fill));
            if (!item.text.isEmpty()) {
                const TextStyle& textStyle = style(object);
                if (lastText != &object) {
                    if (!lastText || lastText->font != object.font)
                        painter.setFont(textStyle.font);
                    lastText = &object;
                }
                // The pen is also checked directly, because a pen left with another style or
                // colour must be replaced even when lastColor matches.
                if (lastColor != object.color || painter.pen().style() != Qt::SolidLine ||
                    painter.pen().color() != colorOf(object.color)) {
                    painter.setPen(colorOf(object.color));
                    lastColor = object.color;
                }
                const double padX = kTextPaddingX * kUnitsPerMm;
                const double padY = kTextPaddingY * kUnitsPerMm;
                // The plain case draws at a point on the baseline, found from the top padding plus
                // the font's ascent. Aligned, wrapped or multi-line text goes through the
                // rectangle form with textFlags.
                if (object.hAlign == HAlign::Left && object.vAlign == VAlign::Top && !object.wordWrap &&
                    !item.text.contains(u'\n'))
                    painter.drawText(QPointF(r.x() + padX, r.y() + padY + textStyle.ascent), item.text);
                else
                    painter.drawText(r.adjusted(padX, padY, -padX, -padY), textFlags(object), item.text);
            }
            if (object.frame != FrameNone) {
                drawFrame(painter, object, r);
                // drawFrame changed the pen, so the next text must set its colour again.
                lastColor.clear();
            }
            break;
        }
        case ObjectKind::Line:
            painter.setPen(QPen(colorOf(object.color), object.lineWidth * kUnitsPerMm));
            painter.drawLine(r.topLeft(), r.bottomRight());
            lastColor.clear();
            break;
        case ObjectKind::Rectangle:
            if (!object.fill.isEmpty())
                painter.fillRect(r, colorOf(object.fill));
            drawFrame(painter, object, r);
            lastColor.clear();
            break;
        case ObjectKind::Picture:
            // A named picture file wins over the bytes from a field; field bytes are decoded again
            // on every paint.
            if (!object.pictureFile.isEmpty())
                drawPicture(painter, fileImage(object.pictureFile), r);
            else if (!item.picture.isEmpty())
                drawPicture(painter, QImage::fromData(item.picture), r);
            drawFrame(painter, object, r);
            lastColor.clear();
            break;
        }
    }
    painter.restore();
}

QPageLayout pageLayoutOf(const PageSpec& page)
{
    // FuzzyMatch lets a size close to a standard paper take that paper's id; the margins are zero
    // because the layout's margins are part of the drawing.
    const QPageSize size(QSizeF(page.paperWidth, page.paperHeight), QPageSize::Millimeter, page.paper,
                         QPageSize::FuzzyMatch);
    return QPageLayout(
        size, page.orientation == Orientation::Portrait ? QPageLayout::Portrait : QPageLayout::Landscape,
        QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

namespace {

// Runs `paintAll` on a PDF writer over a QSaveFile at `path`.
template <class F> bool writePdf(const PageSpec& spec, const QString& path, QString* error, F paintAll)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    {
        // The writer and painter live in this block, so the painter ends and the writer finishes
        // before commit().
        QPdfWriter writer(&file);
        writer.setCreator(QStringLiteral("Tornquil"));
        writer.setTitle(QFileInfo(path).completeBaseName());
        writer.setPageLayout(pageLayoutOf(spec));
        QPainter painter;
        if (!painter.begin(&writer)) {
            if (error)
                *error = QStringLiteral("the PDF writer could not start");
            // After cancelWriting, the QSaveFile leaves any file already at the path untouched.
            file.cancelWriting();
            return false;
        }
        paintAll(painter, writer);
        painter.end();
    }
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace

bool exportPdf(ReportEngine& engine, const QString& path, QString* error, const QString& pictureFolder)
{
    return writePdf(engine.document().page, path, error, [&](QPainter& painter, QPdfWriter& writer) {
        PagePainter pages(pictureFolder);
        // resolution() is in dots per inch, and 25.4 millimetres make an inch, so this gives
        // pixels per millimetre.
        const double pixelsPerMm = writer.resolution() / 25.4;
        LaidOutPage page;
        bool first = true;
        while (engine.nextPage(page)) {
            // The writer starts with one page open, so a new page is started only before the
            // second page and each one after it.
            if (!first)
                writer.newPage();
            first = false;
            pages.paint(painter, page, pixelsPerMm);
        }
    });
}

bool exportPdf(const PageSpec& spec, const std::deque<LaidOutPage>& pages, const QString& path,
               QString* error, const QString& pictureFolder)
{
    return writePdf(spec, path, error, [&](QPainter& painter, QPdfWriter& writer) {
        PagePainter painterOfPages(pictureFolder);
        const double pixelsPerMm = writer.resolution() / 25.4;
        for (size_t i = 0; i < pages.size(); ++i) {
            if (i > 0)
                writer.newPage();
            painterOfPages.paint(painter, pages[i], pixelsPerMm);
        }
    });
}

bool paintPages(QPagedPaintDevice& device, const std::deque<LaidOutPage>& pages, int from, int to,
                const QString& pictureFolder)
{
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    PagePainter pagePainter(pictureFolder);
    // logicalDpiX over 25.4 millimetres per inch gives pixels per millimetre for this device.
    const double pixelsPerMm = device.logicalDpiX() / 25.4;
    const int first = from > 0 ? from : 1;
    // Example: from 3 and to 10 with 6 pages draws pages 3 to 6. A from of 0 or less starts at 1,
    // and a from past the last page draws nothing.
    const int last = to > 0 ? std::min<int>(to, int(pages.size())) : int(pages.size());
    for (int number = first; number <= last; ++number) {
        if (number > first)
            device.newPage();
        pagePainter.paint(painter, pages[size_t(number - 1)], pixelsPerMm);
    }
    // True even when no page was drawn; false only when the painter could not begin.
    painter.end();
    return true;
}

} // namespace reports
