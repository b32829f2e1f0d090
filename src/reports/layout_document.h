#pragma once

#include <QString>

#include <optional>
#include <vector>

namespace reports {

// The page layout of a report, as kept in its ".fr3" file: the page, the
// bands and the objects on them. Lengths are millimetres, font sizes points.
// Plain data, no widgets; read and written by layout_xml.h.

enum class ObjectKind
{
    Text,
    Line,
    Rectangle,
    Picture
};

enum class HAlign
{
    Left,
    Center,
    Right,
    Justify
};

enum class VAlign
{
    Top,
    Center,
    Bottom
};

// Frame sides, combined as a bit set.
enum FrameSide : unsigned
{
    FrameNone = 0,
    FrameLeft = 1,
    FrameTop = 2,
    FrameRight = 4,
    FrameBottom = 8,
    FrameAll = 15
};

struct FontSpec
{
    QString family = QStringLiteral("DejaVu Sans");
    double size = 10; // points
    bool bold = false;
    bool italic = false;
    bool underline = false;

    bool operator==(const FontSpec&) const = default;
};

// One object on a band. Position and size are relative to the band's top
// left corner. A line runs from (left, top) to (left + width, top + height).
struct ReportObject
{
    ObjectKind kind = ObjectKind::Text;
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;

    // Text: literal text mixed with [frxDBDataset."field"], [Page#],
    // [TotalPages#], [Date], [Time] and SUM/COUNT/AVG/MIN/MAX (see
    // expression.h).
    QString text;
    FontSpec font;
    HAlign hAlign = HAlign::Left;
    VAlign vAlign = VAlign::Top;
    bool wordWrap = false;
    bool growToFit = false;
    // How numbers and dates are shown: "" as sent, a number pattern such as
    // "0.00" or "#,##0.00", or "date:" followed by a date/time pattern such
    // as "date:dd.MM.yyyy".
    QString format;

    unsigned frame = FrameNone;                // rectangles: the outline; text: its sides
    double lineWidth = 0.2;                    // frame, line and outline width
    QString color = QStringLiteral("#000000"); // text, line and frame colour
    QString fill;                              // background; empty: none

    // Picture: a file, or a BLOB column of the dataset.
    QString pictureFile;
    QString pictureField;

    bool operator==(const ReportObject&) const = default;
};

struct Band
{
    double height = 10;
    std::vector<ReportObject> objects;

    bool operator==(const Band&) const = default;
};

// A group: a change of `field`'s value between rows starts a new one. Groups
// nest in the order they are listed, the first outermost.
struct Group
{
    QString field;
    std::optional<Band> header;
    std::optional<Band> footer;

    bool operator==(const Group&) const = default;
};

enum class Orientation
{
    Portrait,
    Landscape
};

struct PageSpec
{
    // A name the page setup knows ("A4", "Letter", ...) or "Custom"; width and
    // height are those of the sheet held upright.
    QString paper = QStringLiteral("A4");
    double paperWidth = 210;
    double paperHeight = 297;
    Orientation orientation = Orientation::Portrait;
    double marginLeft = 10;
    double marginTop = 10;
    double marginRight = 10;
    double marginBottom = 10;

    // The sheet as printed, turned for landscape.
    double width() const { return orientation == Orientation::Portrait ? paperWidth : paperHeight; }
    double height() const { return orientation == Orientation::Portrait ? paperHeight : paperWidth; }

    bool operator==(const PageSpec&) const = default;
};

struct LayoutDocument
{
    PageSpec page;
    std::optional<Band> reportTitle;
    std::optional<Band> pageHeader;
    std::vector<Group> groups;
    // The band repeated once per row of the dataset `dataset`.
    std::optional<Band> masterData;
    QString dataset = QStringLiteral("frxDBDataset");
    std::optional<Band> pageFooter;
    std::optional<Band> reportSummary;

    bool operator==(const LayoutDocument&) const = default;
};

} // namespace reports
