#pragma once

#include "reports/report_engine.h"

#include <QFont>
#include <QImage>
#include <QString>

#include <deque>
#include <unordered_map>
#include <utility>
#include <vector>

class QPainter;
class QPagedPaintDevice;
class QPageLayout;

namespace reports {

// Paints laid-out pages through a QPainter: the same code for the preview,
// the printer and PDF. Text stays text on devices that keep it (PDF).
class PagePainter
{
public:
    // Picture files named without a folder are looked for in `pictureFolder`
    // (the layout file's).
    explicit PagePainter(QString pictureFolder = {}) : pictureFolder_(std::move(pictureFolder)) {}

    // Paints `page` with its top left corner at the painter's origin,
    // `pixelsPerMm` device pixels to the millimetre.
    void paint(QPainter& painter, const LaidOutPage& page, double pixelsPerMm);

private:
    struct TextStyle
    {
        QFont font;
        double ascent = 0;
    };
    const TextStyle& style(const ReportObject& object);
    const QImage& fileImage(const QString& path);

    QString pictureFolder_;
    std::unordered_map<const ReportObject*, TextStyle> styles_;
    std::unordered_map<QString, QImage> files_;
};

// The sheet of `page` for a printer or PDF writer, without margins (the
// layout's margins are inside the drawing).
QPageLayout pageLayoutOf(const PageSpec& page);

// Writes a PDF of every page `engine` still has to make, page by page, to
// `path` (atomically). False with `error` set when it can't be written.
// `pictureFolder` as for PagePainter.
bool exportPdf(ReportEngine& engine, const QString& path, QString* error = nullptr,
               const QString& pictureFolder = {});

// The same for pages already made (the preview's).
bool exportPdf(const PageSpec& page, const std::deque<LaidOutPage>& pages, const QString& path,
               QString* error = nullptr, const QString& pictureFolder = {});

// Paints `pages` onto a printer or writer set up with pageLayoutOf(); the
// painter is begun on it here. `from` and `to` count from 1 (0: all).
bool paintPages(QPagedPaintDevice& device, const std::deque<LaidOutPage>& pages, int from = 0, int to = 0,
                const QString& pictureFolder = {});

} // namespace reports
