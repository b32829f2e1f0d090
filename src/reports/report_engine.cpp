/*
 * Lays a report's bands out on pages over a result set, one page per call. ReportEngine drives a
 * Pass, which queues bands from the rows (group footers, group headers, the data band, then the
 * closing footers and summary), places each band until one no longer fits above the page footer,
 * and carries that band over to the next page. Texts are parsed once into expressions, and each
 * aggregate in them gets an accumulator that is fed row by row or, on a title or group header, by
 * reading ahead. When any text shows the total page count, a second, counting Pass runs the same
 * layout without making items. Once it ends, the main Pass is built again with the known total.
 */
#include "reports/report_engine.h"

#include "db/result_set.h"
#include "reports/report_text.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <limits>

namespace reports {

namespace {

// The role decides how a band is placed: a Title or GroupHeader reads its totals ahead, a Data
// role adds its row to the running totals, and a GroupFooter resets its level's totals once it is
// placed.
enum class Role
{
    Title,
    PageHeader,
    GroupHeader,
    Data,
    GroupFooter,
    PageFooter,
    Summary
};

// One band to place: which, in what role, for which row (-1: none) and, for
// group bands, which group.
struct BandRef
{
    // Null when the group or report has no such band; the reference is still queued, so its row
    // still counts and its group's totals still reset.
    const Band* band = nullptr;
    Role role = Role::Data;
    qsizetype row = -1;
    int level = -1;
};

// SUM/COUNT/AVG/MIN/MAX of one column over a group level (-1: the report).
struct Accumulator
{
    Aggregate aggregate = Aggregate::Sum;
    // Below zero, every row is counted, whether or not it is null.
    int column = -1;
    // Report-wide totals (-1) are never reset by a group footer, so a page footer's SUM is a
    // running total of the report so far, not of its own page.
    int level = -1;
    // On a report title or group header: totals of rows still to come,
    // found by reading ahead when the band is placed, not row by row.
    bool ahead = false;
    // Non-null values for COUNT, rows when there is no column, otherwise only the values that
    // parse as numbers; AVG divides by this.
    qsizetype count = 0;
    long double sum = 0;
    double min = std::numeric_limits<double>::infinity();
    double max = -std::numeric_limits<double>::infinity();
    // MIN and MAX of values that aren't all numbers (dates, texts) compare
    // the values as the server sent them.
    QByteArray extreme;
    // Non-null values offered to MIN or MAX, so the first one always becomes the extreme.
    qsizetype seen = 0;
    qsizetype nonNumbers = 0;

    void reset()
    {
        count = 0;
        seen = 0;
        nonNumbers = 0;
        extreme.clear();
        sum = 0;
        min = std::numeric_limits<double>::infinity();
        max = -std::numeric_limits<double>::infinity();
    }

    void add(const db::ResultSet& data, qsizetype row)
    {
        if (column < 0) {
            ++count;
            return;
        }
        // Nulls count toward nothing, not even COUNT of a column.
        if (data.isNull(row, column))
            return;
        if (aggregate == Aggregate::Count) {
            ++count;
            return;
        }
        const QByteArrayView raw = data.raw(row, column);
        bool ok = false;
        // Wraps the raw bytes without copying them; `ok` tells whether they parse as a number.
        const double value = QByteArray::fromRawData(raw.data(), raw.size()).toDouble(&ok);
        if (aggregate == Aggregate::Min || aggregate == Aggregate::Max) {
            // The byte-wise extreme is kept next to the numeric one. It is only shown when some
            // value failed to parse: for values "5" and "abc", MIN shows "5" because "5" sorts
            // before "abc" byte by byte.
            if (seen++ == 0 ||
                (aggregate == Aggregate::Min ? raw < QByteArrayView(extreme) : raw > QByteArrayView(extreme)))
                extreme = raw.toByteArray();
            nonNumbers += ok ? 0 : 1;
        }
        // Values that do not parse stay out of the sum, count, min and max.
        if (!ok)
            return;
        ++count;
        sum += value;
        min = std::min(min, value);
        max = std::max(max, value);
    }

    QString text(const db::ResultSet& data, const QString& format) const
    {
        if (aggregate == Aggregate::Count)
            return format.isEmpty() ? QString::number(count) : formatNumber(double(count), 0, format);
        // Only MIN and MAX ever count non-numbers, so this applies to them alone.
        if (nonNumbers > 0)
            return formatValue(QString::fromUtf8(extreme), format);
        // With no numeric value the result is empty, unless a format other than a date format is
        // given, in which case a formatted zero is shown.
        if (count == 0)
            return format.isEmpty() || format.startsWith(u"date:") ? QString() : formatNumber(0, 0, format);
        const int decimals = column >= 0 ? int(data.field(column).decimals) : -1;
        switch (aggregate) {
        case Aggregate::Sum:
            return formatNumber(double(sum), decimals, format);
        case Aggregate::Avg:
            // AVG gets two more decimals than its column, so a column with 2 decimals averages to
            // 4; an unknown count (-1) or one above 30 is passed on as -1.
            return formatNumber(double(sum / count), decimals < 0 || decimals > 30 ? -1 : decimals + 2,
                                format);
        case Aggregate::Min:
            return formatNumber(min, decimals, format);
        default:
            return formatNumber(max, decimals, format);
        }
    }
};

// A band's objects evaluated for one placement: its height and what to draw,
// relative to the band's top.
struct BandInstance
{
    // The band's designed height plus the growth of its grow-to-fit texts.
    double height = 0;
    // Positioned relative to the band; put() moves them by the left margin and the band's top.
    std::vector<PageItem> items;
};

} // namespace

// One walk over the rows, page by page. The counting pass makes no items; it
// evaluates only the texts whose height depends on them.
class ReportEngine::Pass
{
public:
    // The date and time texts are fixed here, so every page, and the counting pass too, shows the
    // same run time.
    Pass(const LayoutDocument& document, const db::ResultSet& data, const QDateTime& runAt, int totalPages,
         bool counting)
        : document_(document), data_(data), counting_(counting), totalPages_(totalPages),
          dateText_(QLocale().toString(runAt.date(), QLocale::ShortFormat)),
          timeText_(QLocale().toString(runAt.time(), QLocale::LongFormat))
    {
        compile();
        for (const Group& group : document_.groups)
            groupColumns_.push_back(data_.fieldIndex(group.field));
        const PageSpec& page = document_.page;
        bodyTop_ = page.marginTop;
        // The body ends where the page footer starts. For example, a page height of 297, a bottom
        // margin of 10 and a footer of 15 put it at 272.
        footerTop_ =
            page.height() - page.marginBottom - (document_.pageFooter ? document_.pageFooter->height : 0);
    }

    bool usesTotalPages() const { return usesTotalPages_; }
    bool finished() const { return done_; }

    bool nextPage(LaidOutPage& out)
    {
        if (done_)
            return false;
        openPage();
        for (;;) {
            if (!pending_ && !fetch()) {
                closePage();
                done_ = true;
                break;
            }
            // The band stays in pending_ and is tried first on the next call, after the new page's
            // header.
            if (!place(*pending_))
                break; // the band goes to the next page
            pending_.reset();
        }
        out = std::move(page_);
        page_ = {};
        return true;
    }

private:
    // Expressions and picture columns are keyed by object address, so the document must stay alive
    // and unmoved while the pass is in use. Each aggregate in a text gets its own accumulator at
    // the band's group level, and ahead accumulators are also listed under their band for
    // readAhead.
    void compile()
    {
        auto compileBand = [this](const std::optional<Band>& band, int level, bool ahead = false) {
            if (!band)
                return;
            for (const ReportObject& object : band->objects) {
                if (object.kind == ObjectKind::Picture && !object.pictureField.isEmpty())
                    pictureColumns_[&object] = data_.fieldIndex(object.pictureField);
                if (object.kind != ObjectKind::Text)
                    continue;
                Expression expression = parseExpression(object.text, document_.dataset);
                bindColumns(expression, data_, document_.dataset);
                for (ExpressionPart& part : expression.parts) {
                    if (part.kind != ExpressionPart::AggregateOf)
                        continue;
                    part.accumulator = int(accumulators_.size());
                    Accumulator accumulator;
                    accumulator.aggregate = part.aggregate;
                    accumulator.column = part.column;
                    accumulator.level = level;
                    accumulator.ahead = ahead;
                    accumulators_.push_back(std::move(accumulator));
                    if (ahead)
                        aheadOf_[&*band].push_back(part.accumulator);
                }
                // A single use of the total page count in any text makes ReportEngine run a
                // counting pass.
                usesTotalPages_ = usesTotalPages_ || expression.uses(ExpressionPart::TotalPages);
                expressions_.emplace(&object, std::move(expression));
            }
        };
        compileBand(document_.reportTitle, -1, true);
        compileBand(document_.pageHeader, -1);
        for (size_t level = 0; level < document_.groups.size(); ++level) {
            compileBand(document_.groups[level].header, int(level), true);
            compileBand(document_.groups[level].footer, int(level));
        }
        compileBand(document_.masterData, -1);
        compileBand(document_.pageFooter, -1);
        compileBand(document_.reportSummary, -1);
    }

    // The group levels whose value differs between `row` and the row before;
    // the outermost such level, or the level count when none does.
    int firstChangedLevel(qsizetype row) const
    {
        const int levels = int(groupColumns_.size());
        // The first row opens every group.
        if (row == 0)
            return 0;
        for (int level = 0; level < levels; ++level) {
            const int column = groupColumns_[size_t(level)];
            if (column < 0)
                continue;
            // Two nulls are equal, while a null and a value are not. With groups [country, city],
            // the rows (DE, Berlin) and (DE, Bonn) return 1, so only the city group closes and
            // opens.
            if (data_.isNull(row, column) != data_.isNull(row - 1, column) ||
                data_.raw(row, column) != data_.raw(row - 1, column))
                return level;
        }
        return levels;
    }

    // Fills the queue with the bands that come next; false at the end.
    bool fetch()
    {
        while (queue_.empty()) {
            const int levels = int(document_.groups.size());
            if (row_ < data_.rowCount()) {
                const int changed = firstChangedLevel(row_);
                // Footers close the previous row's groups, innermost first, so their fields show
                // the group's last row; the headers then open outermost first.
                if (row_ > 0)
                    for (int level = levels - 1; level >= changed; --level)
                        queue_.push_back(groupEnd(level, row_ - 1));
                for (int level = changed; level < levels; ++level) {
                    const std::optional<Band>& header = document_.groups[size_t(level)].header;
                    queue_.push_back({header ? &*header : nullptr, Role::GroupHeader, row_, level});
                }
                queue_.push_back({document_.masterData ? &*document_.masterData : nullptr, Role::Data, row_});
                ++row_;
            } else if (!endQueued_) {
                endQueued_ = true;
                // With no rows, no group footer is queued, and the summary gets row -1, so its
                // field texts come out empty.
                if (data_.rowCount() > 0)
                    for (int level = levels - 1; level >= 0; --level)
                        queue_.push_back(groupEnd(level, data_.rowCount() - 1));
                if (document_.reportSummary)
                    queue_.push_back({&*document_.reportSummary, Role::Summary, data_.rowCount() - 1});
            } else {
                return false;
            }
        }
        pending_ = queue_.front();
        queue_.pop_front();
        return true;
    }

    // A footer-less group still yields a reference, so that place() can reset the group's totals.
    BandRef groupEnd(int level, qsizetype row) const
    {
        const std::optional<Band>& footer = document_.groups[size_t(level)].footer;
        return {footer ? &*footer : nullptr, Role::GroupFooter, row, level};
    }

    void openPage()
    {
        page_ = {};
        // Page numbers count every page this pass has opened, from 1.
        page_.number = ++pageNumber_;
        y_ = bodyTop_;
        bodyUsed_ = false;
        // The report title opens the first page, above its page header.
        if (pageNumber_ == 1 && document_.reportTitle) {
            put(instance({&*document_.reportTitle, Role::Title, data_.rowCount() > 0 ? 0 : -1}));
            // Marks the body as used, so a band that does not fit below the title is moved to page
            // 2 instead of being cut.
            bodyUsed_ = true;
        }
        if (document_.pageHeader)
            put(instance({&*document_.pageHeader, Role::PageHeader, currentRow()}));
    }

    void closePage()
    {
        if (!document_.pageFooter)
            return;
        y_ = footerTop_;
        // The footer shows the last placed row, or no row when none was placed.
        put(instance({&*document_.pageFooter, Role::PageFooter, lastRow_}));
    }

    // The row a page header or footer shows: the page's last placed row, or
    // for a header the row about to be placed.
    qsizetype currentRow() const
    {
        // On a carried-over page this is the band that did not fit; on the first page nothing is
        // pending yet, so row 0 is used.
        if (pending_ && pending_->row >= 0)
            return pending_->row;
        return lastRow_ >= 0 ? lastRow_ : (data_.rowCount() > 0 ? 0 : -1);
    }

    // Places `ref` on the page; false when it doesn't fit and the page is
    // closed instead (a band taller than an empty page is placed all the
    // same, cut at the footer).
    bool place(const BandRef& ref)
    {
        // A row counts once it is placed: remember the totals before it, for
        // when its band moves to the next page and is placed there again.
        if (ref.role == Role::Data && ref.row >= 0) {
            // The row is added before its band is evaluated, so running totals on the data band
            // include the row itself.
            saved_ = accumulators_;
            for (Accumulator& accumulator : accumulators_)
                if (!accumulator.ahead)
                    accumulator.add(data_, ref.row);
        }
        // Nothing is drawn, so the reference always fits.
        if (!ref.band) {
            if (ref.role == Role::GroupFooter)
                resetLevel(ref.level);
            return true;
        }
        BandInstance band = instance(ref);
        double needed = band.height;
        // A group header keeps its first row with it.
        if (ref.role == Role::GroupHeader && document_.masterData)
            needed += document_.masterData->height;
        // The 1e-9 allows for rounding. A page whose body holds nothing yet takes the band
        // regardless, or a band taller than a page would open empty pages forever. Placing a page
        // header does not set bodyUsed_, so such a page counts as empty.
        if (y_ + needed > footerTop_ + 1e-9 && bodyUsed_) {
            // Undoes this row's additions; the row is added again when it is retried on the next
            // page.
            if (ref.role == Role::Data && ref.row >= 0)
                accumulators_ = saved_;
            closePage();
            return false;
        }
        put(std::move(band));
        bodyUsed_ = true;
        if (ref.row >= 0)
            lastRow_ = ref.row;
        // The footer's texts were evaluated before this reset, so they show the group's totals.
        if (ref.role == Role::GroupFooter)
            resetLevel(ref.level);
        return true;
    }

    void resetLevel(int level)
    {
        for (Accumulator& accumulator : accumulators_)
            if (accumulator.level == level)
                accumulator.reset();
    }

    void put(BandInstance band)
    {
        for (PageItem& item : band.items) {
            // Moves the item from band coordinates to page coordinates; y_ then advances past the
            // band.
            item.rect.translate(document_.page.marginLeft, y_);
            page_.items.push_back(std::move(item));
        }
        y_ += band.height;
    }

    QString evaluate(const ReportObject& object, const BandRef& ref) const
    {
        const auto found = expressions_.find(&object);
        if (found == expressions_.end())
            return {};
        QString text;
        for (const ExpressionPart& part : found->second.parts) {
            switch (part.kind) {
            case ExpressionPart::Literal:
                text += part.text;
                break;
            case ExpressionPart::Field:
                // Without a row, a field adds nothing. The object's one format applies to every
                // field and aggregate in its text.
                if (ref.row >= 0)
                    text += object.format.isEmpty()
                                ? data_.text(ref.row, part.column)
                                : formatValue(data_.text(ref.row, part.column), object.format);
                break;
            case ExpressionPart::Page:
                text += QString::number(pageNumber_);
                break;
            case ExpressionPart::TotalPages:
                // While counting, the page number stands in (about as wide);
                // before the count is known, an ellipsis says so.
                if (totalPages_ > 0)
                    text += QString::number(totalPages_);
                else if (counting_)
                    text += QString::number(pageNumber_);
                else
                    text += QChar(0x2026);
                break;
            case ExpressionPart::Date:
                text += dateText_;
                break;
            case ExpressionPart::Time:
                text += timeText_;
                break;
            case ExpressionPart::AggregateOf:
                text += accumulators_[size_t(part.accumulator)].text(data_, object.format);
                break;
            }
        }
        return text;
    }

    // Totals of the rows a report title or group header stands over: from
    // its row to the end of the report or of its group.
    void readAhead(const BandRef& ref)
    {
        const auto found = aheadOf_.find(ref.band);
        if (found == aheadOf_.end() || ref.row < 0)
            return;
        qsizetype end = ref.row + 1;
        if (ref.role == Role::GroupHeader)
            while (end < data_.rowCount() && firstChangedLevel(end) > ref.level)
                ++end;
        else
            end = data_.rowCount();
        for (int index : found->second) {
            Accumulator& accumulator = accumulators_[size_t(index)];
            accumulator.reset();
            for (qsizetype row = ref.row; row < end; ++row)
                accumulator.add(data_, row);
        }
    }

    BandInstance instance(const BandRef& ref)
    {
        if (ref.role == Role::Title || ref.role == Role::GroupHeader)
            readAhead(ref);
        BandInstance band;
        band.height = ref.band->height;
        // A grown text pushes the objects that lie below it (grown texts
        // among them, which push further), and the band's bottom with them.
        struct Grown
        {
            const ReportObject* object;
            QString text;
            double needed; // its height
            double push;   // how far it moves what lies below it
        };
        std::vector<Grown> grown;
        for (const ReportObject& object : ref.band->objects) {
            if (object.kind == ObjectKind::Text && object.growToFit) {
                QString text = evaluate(object, ref);
                const double needed = measurer_.height(object, text);
                grown.push_back({&object, std::move(text), needed, std::max(0.0, needed - object.height)});
            }
        }
        // Sorting by top makes every text lying wholly above another come first, so its push
        // already includes its own shift when later texts add it.
        std::sort(grown.begin(), grown.end(),
                  [](const Grown& a, const Grown& b) { return a.object->top < b.object->top; });
        auto shiftOf = [&grown](const ReportObject& object) {
            double shift = 0;
            for (const Grown& g : grown)
                if (g.object != &object && g.object->top + g.object->height <= object.top + 1e-9)
                    shift = std::max(shift, g.push);
            return shift;
        };
        double growth = 0;
        for (Grown& g : grown) {
            // For example, text A (top 0, height 10) needs 25 and pushes 15, while text B (top 20,
            // height 10) needs 14 and pushes 4 + 15 = 19. The band grows by 19, and objects below
            // B move down 19.
            g.push += shiftOf(*g.object);
            growth = std::max(growth, g.push);
        }
        band.height += growth;
        // The counting pass needs only heights to break the pages at the same places.
        if (counting_)
            return band;
        band.items.reserve(ref.band->objects.size());
        for (const ReportObject& object : ref.band->objects) {
            PageItem item;
            item.object = &object;
            item.rect = QRectF(object.left, object.top + shiftOf(object), object.width, object.height);
            if (object.kind == ObjectKind::Text) {
                const auto g = std::find_if(grown.begin(), grown.end(),
                                            [&object](const Grown& x) { return x.object == &object; });
                if (g != grown.end()) {
                    item.text = std::move(g->text);
                    // A grow-to-fit text never shrinks below its designed height.
                    item.rect.setHeight(std::max(object.height, g->needed));
                } else {
                    item.text = evaluate(object, ref);
                }
            } else if (object.kind == ObjectKind::Picture && !object.pictureField.isEmpty()) {
                const auto column = pictureColumns_.find(&object);
                if (ref.row >= 0 && column != pictureColumns_.end() && column->second >= 0)
                    item.picture = data_.bytes(ref.row, column->second);
            }
            band.items.push_back(std::move(item));
        }
        return band;
    }

    const LayoutDocument& document_;
    const db::ResultSet& data_;
    const bool counting_;
    // Zero while the total page count is still unknown.
    const int totalPages_;
    const QString dateText_;
    const QString timeText_;

    std::unordered_map<const ReportObject*, Expression> expressions_;
    std::unordered_map<const ReportObject*, int> pictureColumns_;
    // Maps each title or group-header band to the accumulators it reads ahead.
    std::unordered_map<const Band*, std::vector<int>> aheadOf_;
    TextMeasurer measurer_;
    std::vector<Accumulator> accumulators_;
    // The totals as they stood before the last data row was added, for undoing it.
    std::vector<Accumulator> saved_;
    std::vector<int> groupColumns_;
    bool usesTotalPages_ = false;

    double bodyTop_ = 0;
    double footerTop_ = 0;
    // Bands fetched but not yet placed; pending_ is the one being placed or carried to the next
    // page.
    std::deque<BandRef> queue_;
    std::optional<BandRef> pending_;
    // The next row to queue bands for; lastRow_ is the last row whose band was placed.
    qsizetype row_ = 0;
    qsizetype lastRow_ = -1;
    bool endQueued_ = false;
    bool done_ = false;

    LaidOutPage page_;
    int pageNumber_ = 0;
    // Where the next band's top goes, in page coordinates.
    double y_ = 0;
    bool bodyUsed_ = false;
};

ReportEngine::ReportEngine(const LayoutDocument& document, const db::ResultSet& data, QDateTime runAt,
                           Counting counting)
    : document_(document), data_(data), runAt_(std::move(runAt))
{
    // Built first because its compile step tells whether the total page count is used at all.
    // Until the count is known, that total shows as an ellipsis.
    pass_ = std::make_unique<Pass>(document_, data_, runAt_, 0, false);
    if (!pass_->usesTotalPages())
        return;
    counting_ = std::make_unique<Pass>(document_, data_, runAt_, 0, true);
    if (counting == Counting::First)
        continueCounting(std::numeric_limits<int>::max());
}

ReportEngine::~ReportEngine() = default;

// Counts up to `pages` more pages and returns true only in the call that finishes the count. For a
// 12-page report, continueCounting(5) returns false, false, then true. The main pass is then
// replaced, so nextPage starts again from page 1, and any pages taken before are made again with
// the total. When there is nothing left to count, it returns false.
bool ReportEngine::continueCounting(int pages)
{
    if (!counting_)
        return false;
    LaidOutPage page;
    for (int i = 0; i < pages; ++i) {
        if (!counting_->nextPage(page)) {
            totalPages_ = countedPages_;
            counting_.reset();
            // The pages made before the count was known are made again.
            pass_ = std::make_unique<Pass>(document_, data_, runAt_, totalPages_, false);
            return true;
        }
        ++countedPages_;
    }
    return false;
}

bool ReportEngine::nextPage(LaidOutPage& page)
{
    if (!pass_->nextPage(page))
        return false;
    // While a count is still running, the total is left to continueCounting.
    if (pass_->finished() && !counting_)
        totalPages_ = page.number;
    return true;
}

bool ReportEngine::finished() const
{
    // Becomes false again if a count finishes later, because the main pass then starts over.
    return !counting_ && pass_->finished();
}

} // namespace reports
