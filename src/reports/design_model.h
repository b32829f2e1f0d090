#pragma once

#include "reports/layout_document.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace reports {

// The designer's view of a layout document, without widgets: which bands it
// shows in what order and where, grid snapping, alignment of objects and the
// objects a dropped field becomes. Positions on the design sheet are
// millimetres from the sheet's top left corner; bands are stacked from the top
// margin down, each below a title strip of its own.

enum class BandKind
{
    ReportTitle,
    PageHeader,
    GroupHeader,
    MasterData,
    GroupFooter,
    PageFooter,
    ReportSummary
};

struct BandId
{
    BandKind kind = BandKind::MasterData;
    int group = -1; // group bands: the group's index

    bool operator==(const BandId&) const = default;
};

// One object of the document: its band and its index there.
struct ObjectRef
{
    BandId band;
    int index = 0;

    bool operator==(const ObjectRef&) const = default;
};

Band* findBand(LayoutDocument& document, BandId id);
const Band* findBand(const LayoutDocument& document, BandId id);
ReportObject* findObject(LayoutDocument& document, ObjectRef ref);
const ReportObject* findObject(const LayoutDocument& document, ObjectRef ref);

// The bands present, top to bottom as the report prints them: title, page
// header, group headers (outermost first), master data, group footers
// (innermost first), page footer, summary.
std::vector<BandId> bandsInOrder(const LayoutDocument& document);
// "Master data", "Group header: customer", ...
QString bandTitle(const LayoutDocument& document, BandId id);

// Adds a band of `kind` (a group header or footer adds a group on `field`,
// innermost); false when the document has that band already.
bool addBand(LayoutDocument& document, BandKind kind, const QString& field = {});
// Removes a band; a group left without header and footer goes with it.
void removeBand(LayoutDocument& document, BandId id);

// Where the bands lie on the design sheet.
inline constexpr double kBandTitleHeight = 5; // mm above each band
struct BandPlace
{
    BandId id;
    QRectF title; // the strip with the band's name
    QRectF body;  // the band itself: objects lie from its top left corner
};
std::vector<BandPlace> placeBands(const LayoutDocument& document);
// The sheet's size: the page, or longer when the bands need more.
QSizeF designSheetSize(const LayoutDocument& document);
// The band whose body holds `point`, or whose lower edge is near it
// (`edgeOnly`: only the edge counts; the edge is within `edgeSlack` mm).
std::optional<BandPlace> bandAt(const LayoutDocument& document, QPointF point);
std::optional<BandId> bandEdgeAt(const LayoutDocument& document, QPointF point, double edgeSlack);
// An object's rectangle on the design sheet.
QRectF objectRect(const LayoutDocument& document, ObjectRef ref);
// The topmost object under `point`.
std::optional<ObjectRef> objectAt(const LayoutDocument& document, QPointF point);
// Every object whose rectangle meets `area`.
std::vector<ObjectRef> objectsIn(const LayoutDocument& document, const QRectF& area);

// The grid.
struct Grid
{
    double step = 2.5; // mm
    bool snap = true;

    double apply(double mm) const;
};

enum class Alignment
{
    Left,
    Right,
    Top,
    Bottom,
    SameWidth,
    SameHeight
};
// Aligns `refs` to the first of them (the one selected first).
void align(LayoutDocument& document, const std::vector<ObjectRef>& refs, Alignment alignment);

// A field of the dataset dropped at `point` on `band`: a text bound to it
// there and, when the document has a page header and the band is the master
// data band, a caption with the field's name at the foot of the page header,
// above the text. Returns the text's reference.
ObjectRef placeField(LayoutDocument& document, BandId band, const QString& field, QPointF pointInBand,
                     const Grid& grid);

// The text of a field in an expression: [frxDBDataset."name"].
QString fieldExpression(const QString& dataset, const QString& field);
// What the expression editor offers to insert, in order: the fields, the
// page number, page count, date and time, then each aggregate of each field.
QStringList expressionInsertions(const QString& dataset, const QStringList& fields);

// A new object of `kind` of the designer's default size at `at` in a band.
ReportObject newObject(ObjectKind kind, QPointF at);

} // namespace reports
