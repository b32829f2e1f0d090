/*
 * Builds the report font and Qt text flags from a text object's settings, and measures how tall a
 * text will be in the object's width, in the hundredth-of-a-millimetre units used for painting.
 * measureTextHeight makes fresh font metrics on each call, while TextMeasurer keeps them per
 * object; both measure through heightWith.
 */
#include "reports/report_text.h"

#include <QFontMetricsF>

#include <cmath>

namespace reports {

QFont reportFont(const FontSpec& spec)
{
    QFont font(spec.family);
    // 1 pt = 25.4 / 72 mm.
    font.setPixelSize(std::max(1, int(std::lround(spec.size * 25.4 / 72 * kUnitsPerMm))));
    font.setBold(spec.bold);
    font.setItalic(spec.italic);
    font.setUnderline(spec.underline);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(false);
    return font;
}

int textFlags(const ReportObject& object)
{
    int flags = Qt::TextDontClip;
    switch (object.hAlign) {
    case HAlign::Left:
        flags |= Qt::AlignLeft;
        break;
    case HAlign::Center:
        flags |= Qt::AlignHCenter;
        break;
    case HAlign::Right:
        flags |= Qt::AlignRight;
        break;
    case HAlign::Justify:
        flags |= Qt::AlignJustify;
        break;
    }
    switch (object.vAlign) {
    case VAlign::Top:
        flags |= Qt::AlignTop;
        break;
    case VAlign::Center:
        flags |= Qt::AlignVCenter;
        break;
    case VAlign::Bottom:
        flags |= Qt::AlignBottom;
        break;
    }
    if (object.wordWrap)
        flags |= Qt::TextWordWrap;
    return flags;
}

namespace {

double heightWith(const QFontMetricsF& metrics, const ReportObject& object, const QString& text)
{
    const double width = std::max(0.0, object.width - 2 * kTextPaddingX) * kUnitsPerMm;
    // One line needs no layout: most grow-to-fit cells of a long report are
    // short, and this is what keeps measuring them cheap.
    if (!text.contains(u'\n') && (!object.wordWrap || metrics.horizontalAdvance(text) <= width))
        return metrics.height() / kUnitsPerMm + 2 * kTextPaddingY;
    // Only top alignment is kept: the measuring box is 1e9 units tall, and only the height of the
    // returned box is used.
    const int flags = textFlags(object) & ~(Qt::AlignBottom | Qt::AlignVCenter);
    const QRectF box =
        metrics.boundingRect(QRectF(0, 0, width, 1e9), flags, text.isEmpty() ? QStringLiteral(" ") : text);
    return box.height() / kUnitsPerMm + 2 * kTextPaddingY;
}

} // namespace

double measureTextHeight(const ReportObject& object, const QString& text)
{
    return heightWith(QFontMetricsF(reportFont(object.font)), object, text);
}

double TextMeasurer::height(const ReportObject& object, const QString& text)
{
    // Metrics are keyed by the object's address and made once, from the font the object had at its
    // first call.
    auto found = metrics_.find(&object);
    if (found == metrics_.end())
        found = metrics_.emplace(&object, QFontMetricsF(reportFont(object.font))).first;
    return heightWith(found->second, object, text);
}

} // namespace reports
