/*
 * Lays a layout document out for the designer and edits it, keeping no state of its own. Lookups
 * map a BandId to one of the document's optional bands through `slot`, with group bands indexed
 * into the groups list, and an ObjectRef to an object inside that band. `bandsInOrder` gives the
 * print order, `placeBands` stacks the bands down the sheet, and hit tests and object rectangles
 * recompute that placement on every call. The editing helpers change the document in place;
 * expression helpers build the field and aggregate texts the designer inserts.
 */
#include "reports/design_model.h"

#include <QSizeF>

#include <algorithm>
#include <cmath>

namespace reports {

namespace {

std::optional<Band>* groupSlot(LayoutDocument& document, BandId id)
{
    // A group index outside the list yields null; any group kind other than a header gets the
    // footer slot.
    if (id.group < 0 || id.group >= int(document.groups.size()))
        return nullptr;
    Group& group = document.groups[size_t(id.group)];
    return id.kind == BandKind::GroupHeader ? &group.header : &group.footer;
}

// Returns the slot even when its band is absent, which `addBand` needs in order to fill it. For
// bands that are not group bands, the group index is ignored.
std::optional<Band>* slot(LayoutDocument& document, BandId id)
{
    switch (id.kind) {
    case BandKind::ReportTitle:
        return &document.reportTitle;
    case BandKind::PageHeader:
        return &document.pageHeader;
    case BandKind::MasterData:
        return &document.masterData;
    case BandKind::PageFooter:
        return &document.pageFooter;
    case BandKind::ReportSummary:
        return &document.reportSummary;
    case BandKind::GroupHeader:
    case BandKind::GroupFooter:
        return groupSlot(document, id);
    }
    return nullptr;
}

constexpr double kMinObjectSize = 1; // mm

} // namespace

Band* findBand(LayoutDocument& document, BandId id)
{
    std::optional<Band>* band = slot(document, id);
    // Null when the kind has no slot or its band is absent.
    return band && *band ? &**band : nullptr;
}

const Band* findBand(const LayoutDocument& document, BandId id)
{
    // Shares the mutable lookup; that overload changes nothing in the document.
    return findBand(const_cast<LayoutDocument&>(document), id);
}

ReportObject* findObject(LayoutDocument& document, ObjectRef ref)
{
    Band* band = findBand(document, ref.band);
    // Null for a missing band or an index outside its objects.
    if (!band || ref.index < 0 || ref.index >= int(band->objects.size()))
        return nullptr;
    return &band->objects[size_t(ref.index)];
}

const ReportObject* findObject(const LayoutDocument& document, ObjectRef ref)
{
    return findObject(const_cast<LayoutDocument&>(document), ref);
}

// Example with groups 0 and 1 holding both bands: header 0, header 1, master data, footer 1,
// footer 0. Group bands carry their group's index; all others carry -1.
std::vector<BandId> bandsInOrder(const LayoutDocument& document)
{
    std::vector<BandId> ids;
    auto add = [&](const std::optional<Band>& band, BandKind kind, int group = -1) {
        if (band)
            ids.push_back({kind, group});
    };
    add(document.reportTitle, BandKind::ReportTitle);
    add(document.pageHeader, BandKind::PageHeader);
    for (int i = 0; i < int(document.groups.size()); ++i)
        add(document.groups[size_t(i)].header, BandKind::GroupHeader, i);
    add(document.masterData, BandKind::MasterData);
    for (int i = int(document.groups.size()) - 1; i >= 0; --i)
        add(document.groups[size_t(i)].footer, BandKind::GroupFooter, i);
    add(document.pageFooter, BandKind::PageFooter);
    add(document.reportSummary, BandKind::ReportSummary);
    return ids;
}

QString bandTitle(const LayoutDocument& document, BandId id)
{
    // An out-of-range group index gives an empty field name in the title.
    const auto groupField = [&] {
        return id.group >= 0 && id.group < int(document.groups.size())
                   ? document.groups[size_t(id.group)].field
                   : QString();
    };
    switch (id.kind) {
    case BandKind::ReportTitle:
        return QStringLiteral("Report title");
    case BandKind::PageHeader:
        return QStringLiteral("Page header");
    case BandKind::GroupHeader:
        return QStringLiteral("Group header: %1").arg(groupField());
    case BandKind::MasterData:
        return QStringLiteral("Master data: %1").arg(document.dataset);
    case BandKind::GroupFooter:
        return QStringLiteral("Group footer: %1").arg(groupField());
    case BandKind::PageFooter:
        return QStringLiteral("Page footer");
    case BandKind::ReportSummary:
        return QStringLiteral("Report summary");
    }
    return {};
}

bool addBand(LayoutDocument& document, BandKind kind, const QString& field)
{
    // For group kinds this never returns false. The first group on `field` still lacking that band
    // gets it; otherwise a new group is appended last, as the innermost.
    if (kind == BandKind::GroupHeader || kind == BandKind::GroupFooter) {
        // A header joins the innermost group on the field that lacks one,
        // otherwise a new innermost group is made.
        for (Group& group : document.groups) {
            std::optional<Band>& band = kind == BandKind::GroupHeader ? group.header : group.footer;
            if (group.field == field && !band) {
                band = Band{};
                return true;
            }
        }
        Group group;
        group.field = field;
        (kind == BandKind::GroupHeader ? group.header : group.footer) = Band{};
        document.groups.push_back(std::move(group));
        return true;
    }
    // Any other kind is added only when absent; an existing band returns false.
    std::optional<Band>* band = slot(document, {kind, -1});
    if (!band || *band)
        return false;
    *band = Band{};
    return true;
}

void removeBand(LayoutDocument& document, BandId id)
{
    std::optional<Band>* band = slot(document, id);
    if (!band)
        return;
    // Emptying the slot removes the band and its objects.
    band->reset();
    if (id.kind == BandKind::GroupHeader || id.kind == BandKind::GroupFooter) {
        const Group& group = document.groups[size_t(id.group)];
        // Erasing a group shifts the index of every group after it, so refs and BandIds into later
        // groups change meaning.
        if (!group.header && !group.footer)
            document.groups.erase(document.groups.begin() + id.group);
    }
}

std::vector<BandPlace> placeBands(const LayoutDocument& document)
{
    std::vector<BandPlace> places;
    const double left = document.page.marginLeft;
    // The usable width between the side margins, never less than 1 mm.
    const double width =
        std::max(1.0, document.page.width() - document.page.marginLeft - document.page.marginRight);
    // Each band takes a title strip of kBandTitleHeight, then a body as tall as the band. Example:
    // top margin 10 and a first band of height 20 give a title from 10 to 15, a body from 15 to
    // 35, and the next title at 35.
    double y = document.page.marginTop;
    for (const BandId& id : bandsInOrder(document)) {
        BandPlace place;
        place.id = id;
        place.title = QRectF(left, y, width, kBandTitleHeight);
        y += kBandTitleHeight;
        place.body = QRectF(left, y, width, findBand(document, id)->height);
        y += place.body.height();
        places.push_back(place);
    }
    return places;
}

QSizeF designSheetSize(const LayoutDocument& document)
{
    const std::vector<BandPlace> places = placeBands(document);
    double height = document.page.height();
    // The sheet is the page's height, or the last band's bottom plus the bottom margin when that
    // is larger.
    if (!places.empty())
        height = std::max(height, places.back().body.bottom() + document.page.marginBottom);
    return {document.page.width(), height};
}

std::optional<BandPlace> bandAt(const LayoutDocument& document, QPointF point)
{
    for (const BandPlace& place : placeBands(document)) {
        // Only band bodies count; title strips hit no band. The first band in order that contains
        // the point wins.
        if (place.body.contains(point))
            return place;
    }
    return std::nullopt;
}

std::optional<BandId> bandEdgeAt(const LayoutDocument& document, QPointF point, double edgeSlack)
{
    for (const BandPlace& place : placeBands(document)) {
        // The point must lie across the body horizontally and within `edgeSlack` of its bottom
        // edge; where edges are close, the band placed higher wins.
        if (point.x() >= place.body.left() && point.x() <= place.body.right() &&
            std::abs(point.y() - place.body.bottom()) <= edgeSlack)
            return place.id;
    }
    return std::nullopt;
}

QRectF objectRect(const LayoutDocument& document, ObjectRef ref)
{
    const ReportObject* object = findObject(document, ref);
    if (!object)
        return {};
    for (const BandPlace& place : placeBands(document)) {
        // Normalized, so an object with negative width or height still gives a rectangle of
        // positive size. A missing object or unplaced band yields an empty rectangle.
        if (place.id == ref.band)
            return QRectF(place.body.left() + object->left, place.body.top() + object->top, object->width,
                          object->height)
                .normalized();
    }
    return {};
}

std::optional<ObjectRef> objectAt(const LayoutDocument& document, QPointF point)
{
    for (const BandPlace& place : placeBands(document)) {
        const Band* band = findBand(document, place.id);
        // Bands go top to bottom, but objects go from last to first, so the one added later, drawn
        // over the others, is found first. The rectangle grows 0.5 mm on each side.
        for (int i = int(band->objects.size()) - 1; i >= 0; --i) {
            // A line of no width or height is hit within a millimetre of it.
            const ObjectRef ref{place.id, i};
            if (objectRect(document, ref).adjusted(-0.5, -0.5, 0.5, 0.5).contains(point))
                return ref;
        }
    }
    return std::nullopt;
}

std::vector<ObjectRef> objectsIn(const LayoutDocument& document, const QRectF& area)
{
    std::vector<ObjectRef> refs;
    const QRectF normal = area.normalized();
    for (const BandId& id : bandsInOrder(document)) {
        const Band* band = findBand(document, id);
        for (int i = 0; i < int(band->objects.size()); ++i) {
            // The 0.1 mm margin lets zero-extent lines meet the area. Results come in band order,
            // then index order.
            if (objectRect(document, {id, i}).adjusted(-0.1, -0.1, 0.1, 0.1).intersects(normal))
                refs.push_back({id, i});
        }
    }
    return refs;
}

double Grid::apply(double mm) const
{
    // With snapping off or a step of zero or less, values pass unchanged.
    if (!snap || step <= 0)
        return mm;
    // Rounds to the nearest multiple of the step, halves away from zero. Example: step 2.5, 3.7
    // gives 1.48 steps, so 2.5; 3.75 gives 1.5, so 5.
    return std::round(mm / step) * step;
}

void align(LayoutDocument& document, const std::vector<ObjectRef>& refs, Alignment alignment)
{
    // Fewer than two refs, or a first ref that names no object, changes nothing.
    if (refs.size() < 2)
        return;
    const ReportObject* first = findObject(document, refs.front());
    if (!first)
        return;
    // A copy of the anchor's values, so they stay fixed while the others change.
    const ReportObject anchor = *first;
    for (size_t i = 1; i < refs.size(); ++i) {
        ReportObject* object = findObject(document, refs[i]);
        if (!object)
            continue;
        switch (alignment) {
        case Alignment::Left:
            object->left = anchor.left;
            break;
        case Alignment::Right:
            // Right edges meet. Example: anchor left 10 and width 30, object width 20 gives left
            // 20.
            object->left = anchor.left + anchor.width - object->width;
            break;
        case Alignment::Top:
            object->top = anchor.top;
            break;
        case Alignment::Bottom:
            object->top = anchor.top + anchor.height - object->height;
            break;
        case Alignment::SameWidth:
            object->width = anchor.width;
            break;
        case Alignment::SameHeight:
            object->height = anchor.height;
            break;
        }
        // Positions never go below 0, so an object wider or taller than the anchor may not line up
        // after Right or Bottom.
        object->left = std::max(0.0, object->left);
        object->top = std::max(0.0, object->top);
    }
}

QString fieldExpression(const QString& dataset, const QString& field)
{
    // Example: dataset ds and field name give [ds."name"].
    return QStringLiteral("[%1.\"%2\"]").arg(dataset, field);
}

QStringList expressionInsertions(const QString& dataset, const QStringList& fields)
{
    QStringList all;
    for (const QString& field : fields)
        all << fieldExpression(dataset, field);
    all << QStringLiteral("[Page#]") << QStringLiteral("[TotalPages#]") << QStringLiteral("[Date]")
        << QStringLiteral("[Time]") << QStringLiteral("[COUNT()]");
    // Grouped by aggregate: SUM of every field, then AVG of every field, then MIN, then MAX.
    for (const char* aggregate : {"SUM", "AVG", "MIN", "MAX"}) {
        for (const QString& field : fields)
            all << QStringLiteral("[%1(%2.\"%3\")]").arg(QLatin1String(aggregate), dataset, field);
    }
    return all;
}

ReportObject newObject(ObjectKind kind, QPointF at)
{
    ReportObject object;
    object.kind = kind;
    // Negative coordinates become 0.
    object.left = std::max(0.0, at.x());
    object.top = std::max(0.0, at.y());
    switch (kind) {
    case ObjectKind::Text:
        object.width = 30;
        object.height = 5;
        object.text = QStringLiteral("Text");
        break;
    case ObjectKind::Line:
        object.width = 30;
        // A line starts horizontal: zero height.
        object.height = 0;
        break;
    case ObjectKind::Rectangle:
        object.width = 30;
        object.height = 10;
        object.frame = FrameAll;
        break;
    case ObjectKind::Picture:
        object.width = 20;
        object.height = 20;
        break;
    }
    return object;
}

ObjectRef placeField(LayoutDocument& document, BandId bandId, const QString& field, QPointF pointInBand,
                     const Grid& grid)
{
    Band* band = findBand(document, bandId);
    ReportObject text =
        newObject(ObjectKind::Text, {grid.apply(pointInBand.x()), grid.apply(pointInBand.y())});
    text.text = fieldExpression(document.dataset, field);
    // Lifted like an inserted object so the text fits inside an existing band.
    if (band && text.top + text.height > band->height)
        text.top = std::max(0.0, band->height - text.height);
    // The caption takes the text's left and width. Its height is the text's, limited to the
    // header's height but at least 1 mm, and it sits on the header's bottom. Example: header
    // height 20 gives height 5 at top 15; header height 3 gives height 3 at top 0.
    if (bandId.kind == BandKind::MasterData && document.pageHeader) {
        Band& header = *document.pageHeader;
        ReportObject caption = newObject(ObjectKind::Text, {text.left, 0});
        caption.text = field;
        caption.font.bold = true;
        caption.width = text.width;
        caption.height = std::min(text.height, std::max(kMinObjectSize, header.height));
        caption.top = std::max(0.0, header.height - caption.height);
        header.objects.push_back(caption);
    }
    band = findBand(document, bandId); // the page header's push may not move it, but stay safe
    band->objects.push_back(text);
    // The text is appended last, so its index is the band's size minus one.
    return {bandId, int(band->objects.size()) - 1};
}

} // namespace reports
