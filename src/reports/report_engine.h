#pragma once

#include "reports/expression.h"
#include "reports/layout_document.h"

#include <QByteArray>
#include <QDateTime>
#include <QRectF>
#include <QString>

#include <deque>
#include <memory>
#include <unordered_map>
#include <vector>

namespace db {
class ResultSet;
}

namespace reports {

// One thing to draw on a laid-out page, in millimetres from the sheet's top
// left corner. `object` gives the style (and for pictures the file); it
// points into the engine's document.
struct PageItem
{
    const ReportObject* object = nullptr;
    QRectF rect;
    QString text;       // text objects: the evaluated text
    QByteArray picture; // pictures of a field: the cell's bytes
};

struct LaidOutPage
{
    int number = 0; // from 1
    std::vector<PageItem> items;
};

// Lays the rows of a result out into pages with a layout document. Pages come
// one at a time from nextPage(), so a preview can show the first before the
// rest are made, and a PDF export never holds more than one. When the layout
// shows [TotalPages#], a first pass over the rows counts the pages (heights
// only, no texts but those that grow); the second pass makes them. A
// preview may ask for the count to be taken later, a slice at a time
// (Counting::Later): pages made before it is known show an ellipsis for it
// and must be made again once continueCounting() says it is done.
//
// Rows are read from the result as the pages need them; the engine keeps the
// document and the result by reference, both must outlive it.
class ReportEngine
{
public:
    enum class Counting
    {
        First,
        Later
    };

    ReportEngine(const LayoutDocument& document, const db::ResultSet& data,
                 QDateTime runAt = QDateTime::currentDateTime(), Counting counting = Counting::First);
    ~ReportEngine();
    ReportEngine(const ReportEngine&) = delete;
    ReportEngine& operator=(const ReportEngine&) = delete;

    // The next page, or false when all are made.
    bool nextPage(LaidOutPage& page);
    // All pages made and counted.
    bool finished() const;
    // Whether the page count is still to be taken (Counting::Later).
    bool counting() const { return counting_ != nullptr; }
    // Counts up to `pages` more pages; true when that finished the count:
    // nextPage() then starts again from the first page, now with the count.
    bool continueCounting(int pages);
    // The page count: known from the start when the layout shows it,
    // otherwise once every page is made; 0 until then.
    int totalPages() const { return totalPages_; }
    const LayoutDocument& document() const { return document_; }

private:
    class Pass;

    const LayoutDocument& document_;
    const db::ResultSet& data_;
    QDateTime runAt_;
    int totalPages_ = 0;
    int countedPages_ = 0;
    std::unique_ptr<Pass> pass_;
    std::unique_ptr<Pass> counting_;
};

} // namespace reports
