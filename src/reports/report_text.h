#pragma once

#include "reports/layout_document.h"

#include <QFont>
#include <QFontMetricsF>
#include <QString>

#include <unordered_map>

namespace reports {

// Text objects are drawn and measured in the same units everywhere, so the
// page measured by the engine is the page painted on screen, printer or PDF:
// one unit is a hundredth of a millimetre, whatever the device.
inline constexpr double kUnitsPerMm = 100;
// Space between a text object's edges and its text, in millimetres.
inline constexpr double kTextPaddingX = 0.5;
inline constexpr double kTextPaddingY = 0.2;

// The object's font sized in units (hinting off, so that widths scale).
QFont reportFont(const FontSpec& spec);
// Qt::AlignmentFlag and Qt::TextWordWrap for drawText().
int textFlags(const ReportObject& object);
// The height in millimetres the text needs in the object's width, padding
// included.
double measureTextHeight(const ReportObject& object, const QString& text);

// The same, keeping each object's font metrics between calls: what the
// engine uses for texts that grow, row after row.
class TextMeasurer
{
public:
    double height(const ReportObject& object, const QString& text);

private:
    std::unordered_map<const ReportObject*, QFontMetricsF> metrics_;
};

} // namespace reports
